#include "platform/parallel.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_for_each.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vorbel {

namespace {

thread_local TJob* tJob = nullptr;

int MachineCount() {
  if (const char* env = std::getenv("VORBEL_THREADS")) {
    char* rest = nullptr;
    long n = std::strtol(env, &rest, 10);
    if (rest != env && *rest == '\0' && n >= 1) return static_cast<int>(std::min(n, 1024L));
  }
  return std::max(1, tbb::info::default_concurrency());
}

std::atomic<int> gOverride{0};

#if !defined(__SANITIZE_THREAD__)
// One arena per thread count ever asked for (the program uses one; tests switch between a few).
// Arenas live until the process ends so that a band never runs in a destroyed one.
tbb::task_arena& ArenaFor(int n) {
  static std::mutex lock;
  static std::map<int, std::unique_ptr<tbb::task_arena>> arenas;
  static std::unique_ptr<tbb::global_control> allowance;
  static int allowed = tbb::info::default_concurrency();
  std::lock_guard<std::mutex> hold(lock);
  auto& arena = arenas[n];
  if (!arena) {
    // More threads than cores only when asked for (VORBEL_THREADS above the core count).
    if (n > allowed) {
      allowance = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, n);
      allowed = n;
    }
    arena = std::make_unique<tbb::task_arena>(n);
  }
  return *arena;
}
#endif

}  // namespace

int ThreadCount() {
  static const int machine = MachineCount();
  int n = gOverride.load(std::memory_order_relaxed);
  return n >= 1 ? n : machine;
}

void SetThreadCount(int n) { gOverride.store(std::max(0, n), std::memory_order_relaxed); }

TJob* CurrentJob() { return tJob; }

TJobScope::TJobScope(TJob* job) : Previous(tJob) { tJob = job; }
TJobScope::~TJobScope() { tJob = Previous; }

bool JobCancelled() { return tJob && tJob->cancelled.load(std::memory_order_relaxed); }

void CheckCancelled() {
  if (JobCancelled()) throw ECancelled();
}

void ReportProgress(int64_t done, int64_t total) {
  if (!tJob) return;
  tJob->total.store(total, std::memory_order_relaxed);
  tJob->done.store(done, std::memory_order_relaxed);
}

namespace detail {

void RunBands(int begin, int end, TBandFn fn, void* context, bool quiet) {
  TJob* job = quiet ? nullptr : tJob;
  const int threads = ThreadCount();
  const int rows = end - begin;
  if (job) job->total.fetch_add(rows, std::memory_order_relaxed);
  auto runBand = [&](int b, int e) {
    TJobScope scope(job);
    CheckCancelled();
    fn(context, b, e);
    if (job) job->done.fetch_add(e - b, std::memory_order_relaxed);
  };
  // A few bands per thread, so that a stolen band evens out rows of unequal cost; four times as
  // many under a job, so that a cancel (a newer bar position in the window) is seen sooner.
  const int perThread = job ? 16 : 4;
  const int bands = threads == 1 ? std::min(rows, perThread * 4) : threads * perThread;
  const int grain = std::max(1, (rows + bands - 1) / bands);
  if (threads == 1) {
    for (int b = begin; b < end; b += grain) runBand(b, std::min(end, b + grain));
    return;
  }
#if defined(__SANITIZE_THREAD__)
  // The packaged oneTBB library is built without ThreadSanitizer, which then cannot see the
  // pool's own hand-offs and reports them as races. Under ThreadSanitizer the same bands run on
  // threads of their own, so that what it checks is the bands' use of memory.
  // Band i goes to thread i mod n, so that bands next to each other always run on different
  // threads, whatever the timing, and every conflict between neighbours shows.
  const int count = (rows + grain - 1) / grain, n = std::min(threads, count);
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorLock;
  auto worker = [&](int t) {
    for (int i = t; !failed.load() && i < count; i += n) {
      try {
        const int b = begin + i * grain;
        runBand(b, std::min(end, b + grain));
      } catch (...) {
        std::lock_guard<std::mutex> hold(errorLock);
        if (!error) error = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < n; ++t) pool.emplace_back(worker, t);
  worker(0);
  for (auto& t : pool) t.join();
  if (error) std::rethrow_exception(error);
#else
  auto run = [&] {
    tbb::parallel_for(
        tbb::blocked_range<int>(begin, end, grain),
        [&](const tbb::blocked_range<int>& r) { runBand(r.begin(), r.end()); }, tbb::simple_partitioner());
  };
  // A quiet pass is called from anywhere, also from inside a band that holds per-thread state:
  // while this thread waits for its bands it takes none of other loops.
  ArenaFor(threads).execute([&] {
    if (quiet) tbb::this_task_arena::isolate(run);
    else run();
  });
#endif
}

}  // namespace detail

struct TPoolTask::TState {
#if defined(__SANITIZE_THREAD__)
  std::thread thread;  // as in RunBands: plain threads under ThreadSanitizer
#else
  tbb::task_arena* arena = nullptr;
  tbb::task_group group;
#endif
  bool pending = false;
};

TPoolTask::TPoolTask() : state_(std::make_unique<TState>()) {}
TPoolTask::~TPoolTask() { Wait(); }

void TPoolTask::Run(std::function<void()> fn) {
  Wait();
  const int threads = ThreadCount();
  if (threads == 1) {
    TJobScope noJob(nullptr);
    fn();
    return;
  }
  state_->pending = true;
#if defined(__SANITIZE_THREAD__)
  state_->thread = std::thread([fn = std::move(fn)] { fn(); });
#else
  state_->arena = &ArenaFor(threads);
  state_->arena->execute([&] { state_->group.run([fn = std::move(fn)] { fn(); }); });
#endif
}

void TPoolTask::Wait() {
  if (!state_->pending) return;
  state_->pending = false;
#if defined(__SANITIZE_THREAD__)
  state_->thread.join();
#else
  state_->arena->execute([&] { state_->group.wait(); });
#endif
}

namespace detail {

void RunTaskGraph(const std::vector<int>& waits, TTaskFn fn, void* context) {
  const int count = static_cast<int>(waits.size());
  if (count == 0) return;
  TJob* job = tJob;
  if (job) job->total.fetch_add(count, std::memory_order_relaxed);
  const std::unique_ptr<std::atomic<int>[]> left(new std::atomic<int>[count]);
  std::vector<int> ready;
  for (int i = 0; i < count; ++i) {
    left[i].store(waits[i], std::memory_order_relaxed);
    if (waits[i] == 0) ready.push_back(i);
  }
  auto runTask = [&](int t, TTaskRelease& release) {
    TJobScope scope(job);
    CheckCancelled();
    fn(context, t, release);
    if (job) job->done.fetch_add(1, std::memory_order_relaxed);
  };
  const int threads = ThreadCount();
  if (threads == 1) {
    // On this thread, the task released last first.
    std::vector<int> stack(ready.rbegin(), ready.rend());
    TTaskRelease release(
        left.get(), [](void* s, int j) { static_cast<std::vector<int>*>(s)->push_back(j); }, &stack);
    while (!stack.empty()) {
      const int t = stack.back();
      stack.pop_back();
      runTask(t, release);
    }
    return;
  }
#if defined(__SANITIZE_THREAD__)
  // Plain threads, as in RunBands, taking ready tasks from one queue.
  struct TQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<int> tasks;
    int done = 0;
    std::exception_ptr error;
  } queue;
  queue.tasks.assign(ready.begin(), ready.end());
  TTaskRelease release(
      left.get(),
      [](void* q, int j) {
        auto& queue = *static_cast<TQueue*>(q);
        std::lock_guard<std::mutex> hold(queue.lock);
        queue.tasks.push_back(j);
        queue.changed.notify_one();
      },
      &queue);
  auto worker = [&] {
    for (;;) {
      int t;
      {
        std::unique_lock<std::mutex> hold(queue.lock);
        queue.changed.wait(hold, [&] { return !queue.tasks.empty() || queue.done == count || queue.error; });
        if (queue.error || queue.tasks.empty()) return;
        t = queue.tasks.front();
        queue.tasks.pop_front();
      }
      try {
        runTask(t, release);
      } catch (...) {
        std::lock_guard<std::mutex> hold(queue.lock);
        if (!queue.error) queue.error = std::current_exception();
        queue.changed.notify_all();
        return;
      }
      std::lock_guard<std::mutex> hold(queue.lock);
      if (++queue.done == count) queue.changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
  if (queue.error) std::rethrow_exception(queue.error);
#else
  // oneTBB's feeder puts a released task on this worker's own queue; idle workers steal.
  ArenaFor(threads).execute([&] {
    tbb::parallel_for_each(ready.begin(), ready.end(), [&](int t, tbb::feeder<int>& feeder) {
      TTaskRelease release(
          left.get(), [](void* f, int j) { static_cast<tbb::feeder<int>*>(f)->add(j); }, &feeder);
      runTask(t, release);
    });
  });
#endif
}

}  // namespace detail

}  // namespace vorbel
