#include "toolwindows/BackgroundJob.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "platform/random.h"

namespace vorbel {

struct TBackgroundJobs::TRun {
  TJob job;
  const std::function<void()>* work = nullptr;
  TWorkKind kind = TWorkKind::Preview;
  bool inRequest = false;    // started by a RunLatest handler
  std::exception_ptr error;  // what the work threw
  bool finished = false;     // under lock_
  QEventLoop* loop = nullptr;
};

TBackgroundJobs& TBackgroundJobs::Instance() {
  static TBackgroundJobs* instance = new TBackgroundJobs;  // lives as long as the program
  // The input filter once the application exists.
  static bool filtering = false;
  if (!filtering && qApp) {
    qApp->installEventFilter(instance);
    filtering = true;
  }
  return *instance;
}

TBackgroundJobs::TBackgroundJobs() {
  worker_ = std::thread([this] { WorkerLoop(); });
}

TBackgroundJobs::~TBackgroundJobs() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void TBackgroundJobs::WorkerLoop() {
  for (;;) {
    std::shared_ptr<TRun> r;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      r = std::move(queue_.front());
      queue_.pop_front();
    }
    {
      TJobScope scope(&r->job);
      // A cancelled computation takes no draws from the random generator.
      const uint32_t seed = RandSeed();
      try {
        if (BeforeWork) BeforeWork(r->job);
        CheckCancelled();
        (*r->work)();
      } catch (...) {
        r->error = std::current_exception();
      }
      if (r->job.cancelled.load()) SetRandSeed(seed);
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      r->finished = true;
    }
    wake_.notify_all();
    QMetaObject::invokeMethod(
        this,
        [r] {
          if (r->loop) r->loop->quit();
        },
        Qt::QueuedConnection);
  }
}

bool TBackgroundJobs::OffThread(const TWork& what) const {
  return what.Pixels >= InlineBelowPixels && !gesture_ && QThread::currentThread() == thread();
}

bool TBackgroundJobs::MayCancel(const TWork& what) const { return OffThread(what); }

bool TBackgroundJobs::Superseded(TWorkKind kind) const {
  const TKindState& k = kinds_[static_cast<int>(kind)];
  return !k.requests.empty() && k.requests.back() <= k.supersededUpTo;
}

bool TBackgroundJobs::Busy(TWorkKind kind) const {
  return std::any_of(running_.begin(), running_.end(), [&](const auto& r) { return r->kind == kind; });
}

bool TBackgroundJobs::Progress(int64_t& done, int64_t& total) const {
  if (running_.empty()) return false;
  // A cancelled computation still stopping counts for nothing: the newest request starts at 0.
  done = 0;
  total = 1;
  for (auto r = running_.rbegin(); r != running_.rend(); ++r) {
    const TJob& j = (*r)->job;
    if (j.cancelled.load(std::memory_order_relaxed)) continue;
    done = j.done.load(std::memory_order_relaxed);
    total = j.total.load(std::memory_order_relaxed);
    break;
  }
  return true;
}

void TBackgroundJobs::Compute(const TWork& what, const std::function<void()>& work) {
  if (Superseded(what.Kind)) throw ECancelled();
  if (!OffThread(what)) {
    work();
    return;
  }
  auto r = std::make_shared<TRun>();
  r->work = &work;
  r->kind = what.Kind;
  r->inRequest = !kinds_[static_cast<int>(what.Kind)].requests.empty();
  running_.push_back(r);
  if (what.Kind == TWorkKind::Picture) ++modal_;
  if (what.OnPicture) ++onPicture_;
  {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.push_back(r);
  }
  wake_.notify_all();
  emit Started();

  QEventLoop loop;
  r->loop = &loop;
  bool finished;
  {
    std::lock_guard<std::mutex> hold(lock_);
    finished = r->finished;
  }
  if (!finished) loop.exec();
  r->loop = nullptr;
  {
    // The loop also ends when the program quits: the work is then cancelled and waited for,
    // since it refers to its caller's bitmaps.
    std::unique_lock<std::mutex> hold(lock_);
    if (!r->finished) {
      r->job.cancelled = true;
      wake_.wait(hold, [&] { return r->finished; });
    }
  }
  if (what.Kind == TWorkKind::Picture) --modal_;
  if (what.OnPicture && --onPicture_ == 0 && view_) view_->update();
  running_.erase(std::find(running_.begin(), running_.end(), r));
  emit Finished();
  if (r->error) std::rethrow_exception(r->error);
  if (r->job.cancelled.load() || Superseded(what.Kind)) throw ECancelled();
}

void TBackgroundJobs::RunLatest(TWorkKind kind, std::function<void()> handler) {
  TKindState& k = kinds_[static_cast<int>(kind)];
  const bool waiting =
      std::any_of(running_.begin(), running_.end(), [&](const auto& r) { return r->kind == kind && r->inRequest; });
  if (waiting) {
    k.pending = std::move(handler);
    k.supersededUpTo = lastTicket_;
    for (const auto& r : running_)
      if (r->kind == kind) r->job.cancelled = true;
    emit Restarted();
    return;
  }
  for (;;) {
    k.requests.push_back(++lastTicket_);
    try {
      handler();
    } catch (const ECancelled&) {
    } catch (...) {
      k.requests.pop_back();
      throw;
    }
    k.requests.pop_back();
    if (!k.pending) return;
    handler = std::move(k.pending);
    k.pending = nullptr;
  }
}

void TBackgroundJobs::Cancel() {
  for (const auto& r : running_) r->job.cancelled = true;
  for (TKindState& k : kinds_) {
    k.supersededUpTo = lastTicket_;
    k.pending = nullptr;
  }
}

void TBackgroundJobs::WatchPicture(QWidget* view) { view_ = view; }

bool TBackgroundJobs::InsideProgress(QObject* o) const {
  for (QObject* p = o; p; p = p->parent())
    for (const auto& w : progress_)
      if (w && p == w) return true;
  return false;
}

// A dialog that asks something meanwhile (a message, a question on closing) gets its input.
bool TBackgroundJobs::InsideModalDialog(QObject* o) const {
  auto* w = qobject_cast<QWidget*>(o);
  return w && w->window()->isModal();
}

bool TBackgroundJobs::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (view_ && watched == view_) {
    // Work drawing on the picture: the view keeps what it showed (nothing reads the picture).
    if (t == QEvent::Paint && onPicture_ > 0) return true;
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) {
      auto* m = static_cast<QMouseEvent*>(event);
      if (Busy()) {
        heldBack_ |= m->button();
        return true;
      }
      gesture_ = true;
    } else if (t == QEvent::MouseButtonRelease) {
      auto* m = static_cast<QMouseEvent*>(event);
      if (heldBack_ & m->button()) {
        heldBack_ &= ~m->button();
        return true;
      }
      // The gesture ends before its release runs: work of the release may go off-thread.
      if (m->buttons() == Qt::NoButton) gesture_ = false;
    } else if (t == QEvent::MouseMove && (heldBack_ || modal_ > 0)) {
      return true;
    }
  }
  if (modal_ > 0) {
    switch (t) {
      case QEvent::KeyPress:
        // Escape cancels, as the progress's button does.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
          Cancel();
          return true;
        }
        [[fallthrough]];
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
        // The window system's events come to the window first, which hands them to the widget
        // under the pointer: they are held back there, so that the progress's Cancel gets its own.
        if (!watched->isWidgetType()) break;
        [[fallthrough]];
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
        if (!InsideProgress(watched) && !InsideModalDialog(watched)) return true;
        break;
      default: break;
    }
  }
  return QObject::eventFilter(watched, event);
}

// ---- Progress ----

TJobProgress::TJobProgress(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  Bar = new QProgressBar(this);
  Bar->setFixedWidth(160);
  Bar->setRange(0, 1000);
  Bar->setTextVisible(true);
  Bar->setFormat("%p%");
  row->addWidget(Bar);
  CancelButton = new QToolButton(this);
  CancelButton->setText("Cancel");
  row->addWidget(CancelButton);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  hide();

  TBackgroundJobs& jobs = TBackgroundJobs::Instance();
  jobs.progress_.push_back(this);
  appear_ = new QTimer(this);
  appear_->setSingleShot(true);
  appear_->setInterval(300);
  poll_ = new QTimer(this);
  poll_->setInterval(30);
  vanish_ = new QTimer(this);
  vanish_->setSingleShot(true);
  vanish_->setInterval(150);
  connect(CancelButton, &QToolButton::clicked, this, [] { TBackgroundJobs::Instance().Cancel(); });
  connect(appear_, &QTimer::timeout, this, [this] {
    if (!TBackgroundJobs::Instance().Busy()) return;
    Poll();
    show();
  });
  connect(poll_, &QTimer::timeout, this, [this] { Poll(); });
  connect(vanish_, &QTimer::timeout, this, [this] {
    if (TBackgroundJobs::Instance().Busy()) return;
    hide();
    poll_->stop();
  });
  connect(&jobs, &TBackgroundJobs::Started, this, [this] {
    vanish_->stop();
    if (!poll_->isActive()) poll_->start();
    if (isVisible()) Poll();
    else if (!appear_->isActive()) appear_->start();
  });
  connect(&jobs, &TBackgroundJobs::Finished, this, [this] {
    if (TBackgroundJobs::Instance().Busy()) return;
    appear_->stop();
    vanish_->start();
  });
  // The newest request shows at once, as a fresh start.
  connect(&jobs, &TBackgroundJobs::Restarted, this, [this] {
    Bar->setRange(0, 1000);
    Bar->setValue(0);
    Bar->update();  // repainted for the new request even when the old one was still at 0
  });
}

void TJobProgress::Poll() {
  int64_t done = 0, total = 0;
  if (!TBackgroundJobs::Instance().Progress(done, total)) return;
  if (total <= 0) {
    Bar->setRange(0, 0);  // no figures: the busy indicator
    return;
  }
  Bar->setRange(0, 1000);
  Bar->setValue(static_cast<int>(std::clamp<int64_t>(done * 1000 / total, 0, 1000)));
}

}  // namespace vorbel
