#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/parallel.h"

using namespace vorbel;

namespace {
// Restores the default thread count when a test ends.
struct TCountScope {
  explicit TCountScope(int n) { SetThreadCount(n); }
  ~TCountScope() { SetThreadCount(0); }
};
}  // namespace

TEST(Parallel, BandsCoverEveryRowOnceAtEveryCount) {
  for (int threads : {1, 4, 16}) {
    TCountScope count(threads);
    for (const auto& range : {std::pair{0, 1}, {0, 7}, {3, 1000}, {-5, 5}, {4, 4}}) {
      const int begin = range.first, end = range.second;  // plain names: the band function reads them
      std::vector<std::atomic<int>> seen(end > begin ? end - begin : 0);
      std::atomic<int> calls{0};
      ParallelRows(begin, end, [&](int b, int e) {
        ASSERT_LT(b, e);
        ASSERT_GE(b, begin);
        ASSERT_LE(e, end);
        for (int y = b; y < e; ++y) seen[y - begin].fetch_add(1);
        calls.fetch_add(1);
      });
      for (auto& s : seen) EXPECT_EQ(s.load(), 1) << threads << " " << begin << ".." << end;
      if (threads == 1) {
        EXPECT_LE(calls.load(), 1);  // one inline call, no bands, without a job
      }
    }
  }
}

TEST(Parallel, NestedCallsAndJobsReachEveryBand) {
  TCountScope count(4);
  TJob job;
  TJobScope scope(&job);
  std::atomic<int> cells{0}, withJob{0};
  ParallelRows(0, 40, [&](int b, int e) {
    for (int y = b; y < e; ++y)
      ParallelRows(0, 50, [&](int c, int d) {
        cells.fetch_add(d - c);
        if (CurrentJob() == &job) withJob.fetch_add(d - c);
      });
  });
  EXPECT_EQ(cells.load(), 2000);
  EXPECT_EQ(withJob.load(), 2000);
  EXPECT_EQ(job.total.load(), 40 + 40 * 50);
  EXPECT_EQ(job.done.load(), job.total.load());
  EXPECT_EQ(CurrentJob(), &job);
}

TEST(Parallel, CancelStopsTheBandsAndReachesTheCaller) {
  for (int threads : {1, 4}) {
    TCountScope count(threads);
    TJob job;
    job.cancelled = true;
    TJobScope scope(&job);
    std::atomic<int> ran{0};
    EXPECT_THROW(ParallelRows(0, 100, [&](int, int) { ran.fetch_add(1); }), ECancelled);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_THROW(CheckCancelled(), EVorbelError);
  }
  // Cancelled half way: the bands not yet begun never start, the error arrives once.
  TCountScope count(4);
  TJob job;
  TJobScope scope(&job);
  std::atomic<int> ran{0};
  EXPECT_THROW(ParallelRows(0, 1000,
                            [&](int, int) {
                              if (ran.fetch_add(1) == 2) job.cancelled = true;
                            }),
               ECancelled);
  EXPECT_LT(ran.load(), 16);
}

TEST(Parallel, ErrorsFromBandsKeepTheirType) {
  TCountScope count(4);
  EXPECT_THROW(ParallelRows(0, 64,
                            [](int b, int) {
                              if (b > 0) throw ELimitError("too big");
                            }),
               ELimitError);
}

TEST(Parallel, JobsBelongToTheirThread) {
  TJob job;
  ReportProgress(5, 10);  // no job: nothing happens
  {
    TJobScope scope(&job);
    ReportProgress(3, 9);
    std::thread other([] { EXPECT_EQ(CurrentJob(), nullptr); });
    other.join();
  }
  EXPECT_EQ(CurrentJob(), nullptr);
  EXPECT_EQ(job.done.load(), 3);
  EXPECT_EQ(job.total.load(), 9);
  EXPECT_NO_THROW(CheckCancelled());
}

TEST(Parallel, QuietBandsIgnoreTheJobAlsoWhenNested) {
  for (int threads : {1, 4}) {
    TCountScope count(threads);
    TJob job;
    job.cancelled = true;
    TJobScope scope(&job);
    std::vector<std::atomic<int>> seen(300);
    std::atomic<int> withJob{0};
    EXPECT_NO_THROW(ParallelRowsQuiet(0, 300, [&](int b, int e) {
      if (CurrentJob()) withJob.fetch_add(1);
      for (int y = b; y < e; ++y) seen[y].fetch_add(1);
    }));
    for (auto& s : seen) EXPECT_EQ(s.load(), 1) << threads;
    EXPECT_EQ(withJob.load(), 0);
    EXPECT_EQ(job.total.load(), 0);
    EXPECT_EQ(job.done.load(), 0);
    EXPECT_EQ(CurrentJob(), &job);
  }
  // Inside the bands of a job's ParallelRows: the job's own figures count its rows only.
  TCountScope count(4);
  TJob job;
  TJobScope scope(&job);
  std::atomic<int> cells{0};
  ParallelRows(0, 20, [&](int b, int e) {
    for (int y = b; y < e; ++y)
      ParallelRowsQuiet(0, 50, [&](int c, int d) {
        EXPECT_EQ(CurrentJob(), nullptr);
        cells.fetch_add(d - c);
      });
  });
  EXPECT_EQ(cells.load(), 1000);
  EXPECT_EQ(job.total.load(), 20);
  EXPECT_EQ(job.done.load(), 20);
}

// A grid of tasks where each waits for the two above it (and the first row for nothing): every
// task runs once, after all it waits for, at every thread count; a task's error reaches the
// caller, and the other workers stop instead of waiting for tasks that will never be released.
TEST(Parallel, TaskGraphRunsEachTaskOnceAfterThoseItWaitsFor) {
  constexpr int kCols = 9, kRows = 40;
  for (int threads : {1, 4, 16}) {
    TCountScope count(threads);
    std::vector<int> waits(kCols * kRows);
    for (int i = kCols; i < kCols * kRows; ++i) waits[i] = i % kCols == 0 || i % kCols == kCols - 1 ? 1 : 2;
    std::vector<std::atomic<int>> runs(waits.size());
    std::atomic<int> early{0};
    RunTaskGraph(waits, [&](int t, auto& release) {
      const int r = t / kCols, c = t % kCols;
      if (r > 0)
        for (int d : {-1, 1})
          if (c + d >= 0 && c + d < kCols && runs[t - kCols + d].load() == 0) early.fetch_add(1);
      runs[t].fetch_add(1);
      if (r + 1 < kRows)
        for (int d : {-1, 1})
          if (c + d >= 0 && c + d < kCols) release(t + kCols + d);
    });
    EXPECT_EQ(early.load(), 0) << threads;
    for (auto& n : runs) ASSERT_EQ(n.load(), 1) << threads;
    std::vector<int> chain(50, 1);
    chain[0] = 0;
    EXPECT_THROW(RunTaskGraph(chain,
                              [&](int t, auto& release) {
                                if (t == 20) throw EVorbelError("task 20");
                                release(t + 1);
                              }),
                 EVorbelError)
        << threads;
    // Under a job every task is a step of progress, and a cancel stops the graph at the next task.
    TJob job;
    {
      TJobScope scope(&job);
      RunTaskGraph(chain, [&](int t, auto& release) {
        if (t + 1 < 50) release(t + 1);
      });
    }
    EXPECT_EQ(job.total.load(), 50) << threads;
    EXPECT_EQ(job.done.load(), 50) << threads;
    TJob cancelled;
    int ran = 0;
    {
      TJobScope scope(&cancelled);
      EXPECT_THROW(RunTaskGraph(chain,
                                [&](int t, auto& release) {
                                  ++ran;
                                  if (t == 10) cancelled.cancelled = true;
                                  release(t + 1);
                                }),
                   ECancelled)
          << threads;
    }
    EXPECT_EQ(ran, 11) << threads;
  }
}
