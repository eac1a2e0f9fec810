// The program's one thread pool (oneTBB underneath), with cancel and progress for long work.
//
// Whole-picture operations whose result does not depend on the visiting order split their rows
// into bands with ParallelRows; the result is byte for byte the same for any thread count, so a
// band must write only its own rows and read only what no band writes.
// VORBEL_THREADS=N sets the count; 1 runs every operation on the calling thread, unsplit.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/errors.h"

namespace vorbel {

// Raised by CheckCancelled when the current job was cancelled.
class ECancelled : public EVorbelError {
 public:
  ECancelled() : EVorbelError("Cancelled") {}
};

// VORBEL_THREADS=N (N >= 1) or the cores this process may use.
int ThreadCount();
// Overrides ThreadCount for the whole process (tests compare counts); 0 goes back to the default.
void SetThreadCount(int n);

// A long operation's shared state: the window sets `cancelled`, the engine counts `done` of `total`.
struct TJob {
  std::atomic<bool> cancelled{false};
  std::atomic<int64_t> done{0}, total{0};
};

// The job of this thread (bands on the pool inherit their caller's), or null.
TJob* CurrentJob();

// Makes `job` this thread's job until the scope ends (then the previous one again).
class TJobScope {
 public:
  explicit TJobScope(TJob* job);
  ~TJobScope();
  TJobScope(const TJobScope&) = delete;
  TJobScope& operator=(const TJobScope&) = delete;

 private:
  TJob* Previous;
};

// Throws ECancelled when this thread's job was cancelled.
void CheckCancelled();
// Whether this thread's job was cancelled, for loops around C libraries that cannot be unwound.
bool JobCancelled();
// Sets the job's figures (for work that is not split by ParallelRows); no-op without a job.
void ReportProgress(int64_t done, int64_t total);

namespace detail {
using TBandFn = void (*)(void* context, int begin, int end);
// quiet: no cancel checks, no progress, and the bands run without a job.
void RunBands(int begin, int end, TBandFn fn, void* context, bool quiet = false);
}  // namespace detail

// Calls band(b, e) over [begin, end) in bands b < e that cover it once, in parallel on the pool.
// With a job, every band first checks for a cancel and adds its rows to the job's progress (the
// call adds end - begin to `total` when it starts). ThreadCount() == 1 without a job runs
// band(begin, end) inline; with a job it runs the bands one after the other on this thread.
// An exception from a band (ECancelled included) reaches the caller once all bands stopped.
template <class F>
void ParallelRows(int begin, int end, F&& band) {
  if (begin >= end) return;
  if (ThreadCount() == 1 && !CurrentJob()) {
    band(begin, end);
    return;
  }
  using TF = std::remove_reference_t<F>;
  detail::RunBands(
      begin, end, [](void* c, int b, int e) { (*static_cast<TF*>(c))(b, e); },
      const_cast<void*>(static_cast<const void*>(&band)));
}

// The same bands on the pool, but never cancelled and not counted in a job's progress, also
// when the calling thread has a job: for work that must complete once begun and is no step of
// the job's own (bitmap memory being filled or copied, which a cancel would leave half made).
// The bands run with no job, so that nothing they call checks for a cancel either.
// ThreadCount() == 1 runs band(begin, end) inline. Callable from inside a band: while the caller
// waits for its bands it runs no band of another loop, so per-thread state stays its own.
template <class F>
void ParallelRowsQuiet(int begin, int end, F&& band) {
  if (begin >= end) return;
  if (ThreadCount() == 1) {
    TJobScope noJob(nullptr);
    band(begin, end);
    return;
  }
  using TF = std::remove_reference_t<F>;
  detail::RunBands(
      begin, end, [](void* c, int b, int e) { (*static_cast<TF*>(c))(b, e); },
      const_cast<void*>(static_cast<const void*>(&band)), true);
}

// One piece of work on the pool while the calling thread goes on: for two stages that overlap,
// such as a decoder and what turns its rows. Run first waits for the previous piece, then starts
// fn (ThreadCount() == 1 runs it inline); Wait returns once the piece finished, and so does the
// destructor. fn runs without a job and must not throw.
class TPoolTask {
 public:
  TPoolTask();
  ~TPoolTask();
  TPoolTask(const TPoolTask&) = delete;
  TPoolTask& operator=(const TPoolTask&) = delete;
  void Run(std::function<void()> fn);
  void Wait();

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

namespace detail {
// What a task of RunTaskGraph calls for each task that waits for it: the last call for a task
// hands it to the graph's runner.
class TTaskRelease {
 public:
  using TPush = void (*)(void* runner, int task);
  TTaskRelease(std::atomic<int>* left, TPush push, void* runner) : left_(left), push_(push), runner_(runner) {}
  void operator()(int task) const {
    if (left_[task].fetch_sub(1, std::memory_order_acq_rel) == 1) push_(runner_, task);
  }

 private:
  std::atomic<int>* left_;
  TPush push_;
  void* runner_;
};
using TTaskFn = void (*)(void* context, int task, TTaskRelease& release);
void RunTaskGraph(const std::vector<int>& waits, TTaskFn fn, void* context);
}  // namespace detail

// Runs tasks 0 .. waits.size() - 1 on the pool, each once, task i only after waits[i] others:
// run(i, release) runs task i and calls release(j) once for every task j that waits for i. For
// work whose parts depend on a few neighbours each, where a barrier between whole phases would
// leave threads idle. A released task goes first to the releasing thread's own queue, so that it
// mostly runs next where its neighbour's rows are in the cache. With a job, every task first
// checks for a cancel and counts as one step of progress. An exception from a task stops the
// graph (tasks already running finish) and reaches the caller.
template <class F>
void RunTaskGraph(const std::vector<int>& waits, F&& run) {
  using TF = std::remove_reference_t<F>;
  detail::RunTaskGraph(
      waits, [](void* c, int t, detail::TTaskRelease& r) { (*static_cast<TF*>(c))(t, r); },
      const_cast<void*>(static_cast<const void*>(&run)));
}

}  // namespace vorbel
