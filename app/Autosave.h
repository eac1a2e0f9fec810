// Autosave and recovery: while the picture has unsaved changes, a copy of it goes to a
// recovery file now and then, so that a kill, a power cut or a logout loses at most the last
// few minutes of work; the next start offers what such an end left behind.
//
// The window's thread only takes a snapshot of the history's tiles (a reference per tile); a
// writer thread of the window's own encodes and writes it (surface/recovery_file.h), atomically,
// to <user data folder>/recovery/<id>.vorbel-recovery. While its window lives, the writer also
// holds an flock on <id>.lock beside it, so a second running Vorbel leaves the file alone and
// a file whose process died is known at once (the kernel drops the lock with the process).
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "surface/history.h"
#include "surface/recovery_file.h"

class QTimer;

namespace vorbel {

class TDravioF;

class TAutosave : public QObject {
  Q_OBJECT
 public:
  // Where the recovery files are: QStandardPaths::AppDataLocation + "/recovery", unless set.
  static QString Folder();
  static void SetFolder(const QString& folder);

  explicit TAutosave(TDravioF& window);
  // A clean end of the window: its recovery file is removed (after a write under way).
  ~TAutosave() override;

  // Hooks of the window: after every step, undo, redo, save, open and new; and Discard in the
  // unsaved-changes question.
  void HistoryChanged();
  void Discarded();

  // Copies the picture now, when it has unsaved changes the last copy lacks.
  void SaveNow();
  // Waits until the writer has done what it was given (tests, figures).
  void WaitIdle();

  // This window's recovery file.
  const QString& Path() const { return path_; }
  // False once a write failed: autosave is off for the rest of the session.
  bool Enabled() const { return enabled_; }
  // The timer's period: the minutes of prefs::AutosaveIntervalMinutes ("autosave/intervalMinutes",
  // 0 = off), read again at every tick and by ReadSettings; tests set milliseconds instead.
  void ReadSettings();
  void SetIntervalMs(int ms);
  // The period in force, in milliseconds; 0 while autosave is off.
  int IntervalMs() const;
  // Work longer than this in the background during a step copies the picture when the step ends.
  int64_t LongStepMs = 10000;
  // Copies written so far; the time the last copy blocked the window's thread.
  int Written() const { return written_; }
  int64_t LastBlockNs() const { return lastBlockNs_; }

  // The window takes over a recovered file: it becomes this window's copy of the picture now
  // shown (renamed to Path()).
  void Adopt(const QString& recovered);

 private:
  struct TTask {
    bool Remove = false;
    TTileSnapshot Picture;
    TRecoveryInfo Info;
    QString AdoptFrom;  // a recovered file to take over instead of writing
  };
  void Tick();
  void Queue(TTask task);
  void WriterLoop();
  void Failed(const QString& why);
  void Wrote();
  bool LockOwnFile();

  TDravioF& window_;
  QString path_, lockPath_;
  QTimer* timer_ = nullptr;
  int intervalMs_ = -1;  // set by tests; -1: the setting
  bool enabled_ = true;
  uint64_t version_ = 1;     // counts the picture's changes
  uint64_t copied_ = 0;      // the version the last queued copy holds
  bool fileExists_ = false;  // a copy was queued since the last removal
  int written_ = 0;
  int64_t lastBlockNs_ = 0;
  // Background work: its running time since the last step.
  QElapsedTimer workClock_;
  int64_t workMs_ = 0;

  // Shared with the writer.
  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<TTask> pending_;
  bool busy_ = false;
  bool stop_ = false;
  int lockFd_ = -1;  // writer only
  std::thread writer_;
};

// At start: removes recovery files older than 30 days and those of pictures saved since, and
// temporaries of cut-short writes; sets
// damaged ones aside (renamed, with a message), and asks for each one left, newest first,
// "Vorbel was not closed properly. Recover the picture '...' from HH:MM?" — Recover opens it
// in the window (an unsaved picture under its original name), Discard removes it, Later keeps
// it (and every other one) for the next start.
void OfferRecovery(TDravioF& window);

}  // namespace vorbel
