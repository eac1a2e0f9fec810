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
#include <exception>
#include <memory>
#include <thread>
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

namespace detail {
// One step of a wait for work another thread is finishing.
inline void Pause(int& spins) {
  if (++spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  } else {
    spins = 0;
    std::this_thread::yield();
  }
}
}  // namespace detail

// Runs tasks 0 .. waits.size() - 1 on the pool, each once, task i only after waits[i] others:
// run(i, release) runs task i and calls release(j) once for every task j that waits for i. For
// work whose parts depend on a few neighbours each, where a barrier between whole phases would
// leave threads idle.
// Ready tasks go to one queue in the order they became ready; a worker runs the first task that
// its own task released itself, next, so that it finds its neighbour's rows in its cache. A task
// runs whole once taken, so the tasks finish whatever number of workers the pool gives.
template <class F>
void RunTaskGraph(const std::vector<int>& waits, F&& run) {
  const int count = static_cast<int>(waits.size());
  if (count == 0) return;
  const std::unique_ptr<std::atomic<int>[]> left(new std::atomic<int>[count]);
  // Each task enters the queue at most once: `count` slots, filled in the order of `tail`.
  const std::unique_ptr<std::atomic<int>[]> slot(new std::atomic<int>[count]);
  std::atomic<int> head{0}, tail{0}, done{0};
  std::atomic<bool> failed{false};
  for (int i = 0; i < count; ++i) {
    left[i].store(waits[i], std::memory_order_relaxed);
    slot[i].store(-1, std::memory_order_relaxed);
  }
  auto push = [&](int t) { slot[tail.fetch_add(1, std::memory_order_relaxed)].store(t, std::memory_order_release); };
  for (int i = 0; i < count; ++i)
    if (waits[i] == 0) push(i);
  auto pop = [&]() -> int {
    int h = head.load(std::memory_order_relaxed);
    while (h < count) {
      const int t = slot[h].load(std::memory_order_acquire);
      if (t < 0) return -1;  // not ready yet, or being pushed
      if (head.compare_exchange_weak(h, h + 1, std::memory_order_relaxed)) return t;
    }
    return -1;
  };
  ParallelRows(0, ThreadCount(), [&](int, int) {
    int next = -1, spins = 0;
    for (;;) {
      if (next < 0) next = pop();
      if (next < 0) {
        if (failed.load(std::memory_order_relaxed) || done.load(std::memory_order_acquire) == count) return;
        detail::Pause(spins);
        continue;
      }
      int keep = -1;
      auto release = [&](int j) {
        if (left[j].fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        if (keep < 0) keep = j;
        else push(j);
      };
      try {
        run(next, release);
      } catch (...) {
        failed.store(true, std::memory_order_relaxed);
        throw;
      }
      done.fetch_add(1, std::memory_order_release);
      next = keep;
      spins = 0;
    }
  });
}

}  // namespace vorbel
