#include "app/Autosave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <vector>

#include "app/DravioU.h"
#include "app/Preferences.h"
#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/host.h"
#include "surface/selection.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/BackgroundJob.h"

namespace vorbel {

namespace {

// With autosave off, the setting is looked at again this often.
constexpr int kRecheckMs = 60 * 1000;
constexpr int64_t kKeepSeconds = int64_t{30} * 24 * 60 * 60;
const QString kSuffix = ".vorbel-recovery";

QString& FolderOverride() {
  static QString folder;
  return folder;
}

// The lock beside a recovery file: <id>.lock for <id>.vorbel-recovery.
QString LockPathOf(const QString& recoveryPath) { return recoveryPath.chopped(kSuffix.size()) + ".lock"; }

// An flock on path (created when missing), or -1 when another process holds it.
int TryLock(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void Unlink(const QString& path) { ::unlink(QFile::encodeName(path).constData()); }

// Removes the lock file and lets it go.
void DropLock(int fd, const QString& lockPath) {
  Unlink(lockPath);
  ::close(fd);
}

}  // namespace

QString TAutosave::Folder() {
  if (!FolderOverride().isEmpty()) return FolderOverride();
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/recovery";
}

void TAutosave::SetFolder(const QString& folder) { FolderOverride() = folder; }

TAutosave::TAutosave(TDravioF& window) : QObject(&window), window_(window) {
  // Unique across processes and windows: the start time, the process and a count.
  static std::atomic<int> windows{0};
  const QString id = QString("%1-%2-%3")
                         .arg(QDateTime::currentMSecsSinceEpoch())
                         .arg(QCoreApplication::applicationPid())
                         .arg(windows++);
  path_ = Folder() + "/" + id + kSuffix;
  lockPath_ = LockPathOf(path_);

  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &TAutosave::Tick);
  ReadSettings();

  TBackgroundJobs& jobs = TBackgroundJobs::Instance();
  connect(&jobs, &TBackgroundJobs::Started, this, [this] {
    if (!workClock_.isValid()) workClock_.start();
  });
  connect(&jobs, &TBackgroundJobs::Finished, this, [this] {
    if (TBackgroundJobs::Instance().Busy() || !workClock_.isValid()) return;
    workMs_ += workClock_.elapsed();
    workClock_.invalidate();
  });
  writer_ = std::thread([this] { WriterLoop(); });
}

TAutosave::~TAutosave() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    pending_ = TTask{};
    pending_->Remove = true;
    stop_ = true;
  }
  wake_.notify_all();
  writer_.join();
}

void TAutosave::SetIntervalMs(int ms) {
  intervalMs_ = ms;
  timer_->start(ms > 0 ? ms : kRecheckMs);
}

int TAutosave::IntervalMs() const {
  if (!enabled_) return 0;
  if (intervalMs_ >= 0) return intervalMs_;
  return timer_->interval() == kRecheckMs && prefs::AutosaveIntervalMinutes() == 0 ? 0 : timer_->interval();
}

void TAutosave::ReadSettings() {
  if (intervalMs_ >= 0 || !enabled_) return;
  const int minutes = prefs::AutosaveIntervalMinutes();
  const int ms = minutes > 0 ? minutes * 60 * 1000 : kRecheckMs;
  if (!timer_->isActive() || timer_->interval() != ms) timer_->start(ms);
}

void TAutosave::Tick() {
  if (intervalMs_ < 0) {
    // The setting may also have changed in the configuration file.
    ReadSettings();
    if (prefs::AutosaveIntervalMinutes() == 0) return;
  } else if (intervalMs_ == 0) {
    return;
  }
  SaveNow();
}

void TAutosave::HistoryChanged() {
  ++version_;
  TzelDrawImage& art = window_.Art();
  if (!art.History().Modified()) {
    // Saved, opened, new, or undone back to the saved picture: nothing to recover.
    if (fileExists_) Queue(TTask{true, {}, {}, {}});
    fileExists_ = false;
    copied_ = version_;
    workMs_ = 0;
    return;
  }
  const bool longWork = workMs_ > LongStepMs;
  workMs_ = 0;
  if (longWork) SaveNow();
}

void TAutosave::Discarded() {
  if (fileExists_) Queue(TTask{true, {}, {}, {}});
  fileExists_ = false;
  copied_ = 0;  // should the picture stay (an open that failed), the next tick copies it again
}

void TAutosave::SaveNow() {
  if (!enabled_ || copied_ == version_) return;
  const TzelDrawImage& art = window_.Art();
  if (!art.History().Modified() || !art.History().Recording()) return;
  QElapsedTimer clock;
  clock.start();
  TTask task;
  task.Picture = art.History().Snapshot();
  task.Info.OriginalPath = window_.FileName();
  task.Info.FileName = QFileInfo(QString::fromStdString(window_.FileName())).fileName().toStdString();
  task.Info.Time = QDateTime::currentSecsSinceEpoch();
  Queue(std::move(task));
  copied_ = version_;
  fileExists_ = true;
  lastBlockNs_ = clock.nsecsElapsed();
}

void TAutosave::Adopt(const QString& recovered) {
  TTask task;
  task.AdoptFrom = recovered;
  Queue(std::move(task));
  copied_ = version_;
  fileExists_ = true;
}

void TAutosave::Queue(TTask task) {
  {
    // Only the newest task matters: a removal or a newer copy supersedes a copy not yet begun.
    std::lock_guard<std::mutex> hold(lock_);
    pending_ = std::move(task);
  }
  wake_.notify_all();
}

void TAutosave::WaitIdle() {
  std::unique_lock<std::mutex> hold(lock_);
  wake_.wait(hold, [&] { return !pending_ && !busy_; });
}

bool TAutosave::LockOwnFile() {
  if (lockFd_ >= 0) return true;
  lockFd_ = TryLock(lockPath_);
  return lockFd_ >= 0;
}

void TAutosave::WriterLoop() {
  for (;;) {
    TTask task;
    bool last;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [&] { return stop_ || pending_; });
      if (!pending_) break;
      task = std::move(*pending_);
      pending_.reset();
      busy_ = true;
      last = stop_;
    }
    QString error;
    try {
      const std::string path = QFile::encodeName(path_).toStdString();
      if (task.Remove) {
        ::unlink(path.c_str());
      } else {
        if (!QDir().mkpath(Folder())) throw EFileError("Cannot make the folder " + Folder().toStdString());
        if (!LockOwnFile()) throw EFileError("Cannot lock " + lockPath_.toStdString());
        if (!task.AdoptFrom.isEmpty()) {
          if (std::rename(QFile::encodeName(task.AdoptFrom).constData(), path.c_str()) != 0)
            throw EFileError("Cannot keep the recovered copy " + task.AdoptFrom.toStdString());
        } else {
          WriteRecoveryFile(path, task.Picture, task.Info);
        }
      }
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    } catch (...) {
      error = "unknown error";
    }
    const bool wrote = !task.Remove && task.AdoptFrom.isEmpty();
    task = TTask{};  // lets go of the snapshot's tiles
    if (last) {
      if (lockFd_ >= 0) DropLock(lockFd_, lockPath_);
      lockFd_ = -1;
    } else {
      QMetaObject::invokeMethod(
          this,
          [this, error, wrote] {
            if (!error.isEmpty()) Failed(error);
            else if (wrote) ++written_;
          },
          Qt::QueuedConnection);
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      busy_ = false;
    }
    wake_.notify_all();
    if (last) break;
  }
}

void TAutosave::Failed(const QString& why) {
  if (!enabled_) return;
  // One message in the status bar, and no more attempts: a full disk or a folder that refuses
  // files would fail every time.
  enabled_ = false;
  timer_->stop();
  window_.statusBar()->showMessage("Autosave is off for this session: " + why);
}

// ---- At start ----

void TDravioF::RecoverPicture(TBitmap&& picture, const std::string& originalPath) {
  LeaveSelectionTool();
  SelectNone(*art_);
  art_->SetAutoSize(true);
  art_->Picture().Assign(std::move(picture));
  art_->NotifyChanges();
  // The history starts at the recovered picture, which has never been saved as it is.
  art_->ClearHistory();
  art_->History().MarkUnsaved();
  art_->History().SetFileName(originalPath);
  qualityAskedFor_.clear();
  UpdateHistoryState();
  ShowNewPicture();
}

namespace {

struct TFound {
  QString Path;
  int LockFd = -1;
  TRecoveryInfo Info;
};

// A file that cannot be recovered is kept under another name, for whoever wants to look at it.
void SetAside(const QString& path, const QString& why) {
  QString aside = path + ".damaged";
  for (int n = 2; QFileInfo::exists(aside); ++n) aside = path + ".damaged" + QString::number(n);
  const bool kept = std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0;
  Host().ShowError((why + (kept ? " It was kept as " + QFileInfo(aside).fileName() + "." : QString())).toStdString());
}

enum class TAnswer { Recover, Discard, Later };

TAnswer Ask(TDravioF& window, const TRecoveryInfo& info) {
  const QDateTime when = QDateTime::fromSecsSinceEpoch(info.Time);
  const QString time = when.toString(when.date() == QDate::currentDate() ? "HH:mm" : "yyyy-MM-dd HH:mm");
  const QString picture = info.FileName.empty() ? QString("the new picture")
                                                : "the picture '" + QString::fromStdString(info.FileName) + "'";
  QMessageBox box(QMessageBox::Question, "Vorbel",
                  "Vorbel was not closed properly. Recover " + picture + " from " + time + "?", QMessageBox::NoButton,
                  &window);
  box.setObjectName("RecoverPicture");
  QPushButton* recover = box.addButton("Recover", QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QMessageBox::Discard);
  QPushButton* later = box.addButton("Later", QMessageBox::RejectRole);
  box.setDefaultButton(recover);
  box.setEscapeButton(later);
  box.exec();
  if (box.clickedButton() == recover) return TAnswer::Recover;
  if (box.clickedButton() == discard) return TAnswer::Discard;
  return TAnswer::Later;
}

}  // namespace

void OfferRecovery(TDravioF& window) {
  const QDir dir(TAutosave::Folder());
  if (!dir.exists()) return;
  const int64_t now = QDateTime::currentSecsSinceEpoch();
  std::vector<TFound> found;
  for (const QString& name : dir.entryList({"*" + kSuffix}, QDir::Files)) {
    TFound f;
    f.Path = dir.filePath(name);
    const QString lockPath = LockPathOf(f.Path);
    f.LockFd = TryLock(lockPath);
    if (f.LockFd < 0) continue;  // a running Vorbel's window
    try {
      f.Info = ReadRecoveryInfo(QFile::encodeName(f.Path).toStdString());
    } catch (const std::exception& e) {
      SetAside(f.Path, QString::fromUtf8(e.what()));
      DropLock(f.LockFd, lockPath);
      continue;
    }
    // Too old, or its picture was saved after the copy was taken: nothing to recover.
    bool stale = now - f.Info.Time > kKeepSeconds;
    struct stat st {};
    if (!f.Info.OriginalPath.empty() && ::stat(f.Info.OriginalPath.c_str(), &st) == 0 &&
        static_cast<int64_t>(st.st_mtime) > f.Info.Time)
      stale = true;
    if (stale) {
      Unlink(f.Path);
      DropLock(f.LockFd, lockPath);
      continue;
    }
    found.push_back(std::move(f));
  }
  // Temporaries of writes a kill cut short (a write takes seconds, these are an hour old).
  for (const QFileInfo& t : dir.entryInfoList({".*"}, QDir::Files | QDir::Hidden))
    if (t.lastModified().toSecsSinceEpoch() < now - 3600) Unlink(t.filePath());
  // Locks whose file is gone.
  for (const QString& name : dir.entryList({"*.lock"}, QDir::Files)) {
    const QString lockPath = dir.filePath(name);
    if (QFileInfo::exists(lockPath.chopped(5) + kSuffix)) continue;
    const int fd = TryLock(lockPath);
    if (fd >= 0) DropLock(fd, lockPath);
  }

  std::sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) { return a.Info.Time > b.Info.Time; });
  size_t i = 0;
  for (; i < found.size(); ++i) {
    TFound& f = found[i];
    const QString lockPath = LockPathOf(f.Path);
    TBitmap picture;
    try {
      ReadRecoveryFile(QFile::encodeName(f.Path).toStdString(), picture);
    } catch (const std::exception& e) {
      SetAside(f.Path, QString::fromUtf8(e.what()));
      DropLock(f.LockFd, lockPath);
      continue;
    }
    const TAnswer answer = Ask(window, f.Info);
    if (answer == TAnswer::Later) break;
    if (answer == TAnswer::Discard) {
      Unlink(f.Path);
      DropLock(f.LockFd, lockPath);
      continue;
    }
    window.RecoverPicture(std::move(picture), f.Info.OriginalPath);
    // The file becomes the window's own copy, so a second end before the next copy loses nothing.
    if (window.Autosave) {
      window.Autosave->Adopt(f.Path);
      window.Autosave->WaitIdle();
    }
    DropLock(f.LockFd, lockPath);
    ++i;
    break;
  }
  // The others stay for the next start.
  for (; i < found.size(); ++i) ::close(found[i].LockFd);
}

}  // namespace vorbel
