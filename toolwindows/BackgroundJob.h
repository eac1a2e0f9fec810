// Long work of the windows, off the window's thread.
//
// The surface hands its pixel work to THost::Compute; the program's host passes it here. One
// worker thread runs it (the engine spreads it over the shared pool), while the window's
// thread waits in a local event loop and so keeps repainting and answering. To its caller a
// computation stays one synchronous call: it returns when the work has finished, or throws
// ECancelled when it was cancelled, and the caller writes nothing then. Everything but the
// pixel work (reading the bars, deciding what to compute, taking copies, showing the result,
// changing the picture) stays on the window's thread, in the order the handlers run.
//
// Latest wins: a handler run through RunLatest while a computation of its kind is under way
// does not start a second one behind it; the running one is cancelled and the newest handler
// runs as soon as it has stopped (positions passed meanwhile are skipped). Handlers fired from
// code inside a handler (a bar set from code) run at once, nested, as before.
//
// While any computation runs, presses on the picture are held back (no gesture starts while
// work is under way). Work that changes the picture (an Edit command, a texture's blur after
// its release) runs modally: the windows repaint and the progress answers, but their other
// input (Escape and dialogs aside) waits until it ends, since the picture and its open undo
// step are about to be replaced and nothing else may change them meanwhile. Work that draws on
// the picture itself (a texture tool's release) also keeps the view from painting meanwhile:
// it goes on showing the picture as it was. Work started
// while a gesture is under way, and work on small pictures, runs at once on this thread.
#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "platform/parallel.h"

class QProgressBar;
class QTimer;
class QToolButton;

namespace vorbel {

class TBackgroundJobs : public QObject {
  Q_OBJECT
 public:
  // The program's one instance, made on first use (on the window's thread).
  static TBackgroundJobs& Instance();
  ~TBackgroundJobs() override;

  // THost::Compute and THost::MayCancel of the program.
  void Compute(const TWork& what, const std::function<void()>& work);
  bool MayCancel(const TWork& what) const;

  // Runs handler now, or, while a computation of this kind started by a RunLatest handler is
  // under way, cancels it and runs handler once it has stopped. A cancel inside the handler
  // ends it quietly.
  void RunLatest(TWorkKind kind, std::function<void()> handler);

  // The picture's view: presses on it are held back while work runs.
  void WatchPicture(QWidget* view);

  // Cancels every running computation and the handlers waiting to run after them.
  void Cancel();
  bool Busy() const { return !running_.empty(); }
  // A mouse button is held on the picture (work asked for now runs at once, on this thread).
  bool GestureUnderWay() const { return gesture_; }
  bool Busy(TWorkKind kind) const;
  // The figures of the newest running computation; false when none runs.
  bool Progress(int64_t& done, int64_t& total) const;

  // Work over fewer pixels runs at once on the window's thread.
  int64_t InlineBelowPixels = int64_t{1} << 18;
  // For tests: runs on the worker, under the job, before each computation.
  std::function<void(TJob&)> BeforeWork;

 signals:
  // A computation started or ended.
  void Started();
  void Finished();
  // A newer handler superseded the running computation (it restarts once that has stopped).
  void Restarted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TRun;
  TBackgroundJobs();
  bool OffThread(const TWork& what) const;
  bool Superseded(TWorkKind kind) const;
  bool InsideProgress(QObject* o) const;
  bool InsideModalDialog(QObject* o) const;
  void WorkerLoop();

  // Window's thread only.
  std::vector<std::shared_ptr<TRun>> running_;  // oldest first
  struct TKindState {
    std::vector<uint64_t> requests;  // tickets of the RunLatest handlers under way, innermost last
    uint64_t supersededUpTo = 0;     // handlers with a ticket up to this one are cancelled
    std::function<void()> pending;   // the newest handler, to run once the running work stopped
  };
  TKindState kinds_[3];
  uint64_t lastTicket_ = 0;
  int modal_ = 0;
  int onPicture_ = 0;  // computations drawing on the picture itself
  QPointer<QWidget> view_;
  bool gesture_ = false;       // a mouse button is held on the picture
  Qt::MouseButtons heldBack_;  // presses on the picture not handed on
  friend class TJobProgress;
  std::vector<QPointer<QWidget>> progress_;

  // Shared with the worker.
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<TRun>> queue_;
  bool stop_ = false;
  std::thread worker_;
};

// The progress of the running work: a bar and a Cancel button. It appears 0.3 s after work
// started (when the work still runs), follows the newest computation, restarts at once when a
// newer one supersedes it, and hides shortly after the last one ended.
class TJobProgress : public QWidget {
 public:
  explicit TJobProgress(QWidget* parent = nullptr);
  QProgressBar* Bar = nullptr;
  QToolButton* CancelButton = nullptr;

 private:
  void Poll();
  QTimer* appear_ = nullptr;
  QTimer* poll_ = nullptr;
  QTimer* vanish_ = nullptr;
};

}  // namespace vorbel
