// The thumbnails of the tool palette and the Effects menu: how long all of them take on one
// thread and on every core, and the longest time the window's thread is kept from its events
// while they render (goal: under 16 ms, one frame). And the program's start to its first frame
// with the palette shown (floating at first start, docked as a later start restores it) against
// hidden (goal: shown / hidden at most 1.05).
//
//   bench_qt_guide        (offscreen platform; state the core count beside the figures)
//   QT_QPA_PLATFORM=xcb xvfb-run -a bench_qt_guide --benchmark_filter=Start   (on X)
//   VORBEL_BENCH_STARTS=61 sets the starts per kind (default 31)
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/DravioU.h"
#include "app/Thumbnails.h"
#include "app/ToolPalette.h"
#include "platform/host.h"
#include "app/ToolTexts.h"
#include "bench/bench_photo.h"
#include "platform/bitmap.h"
#include "platform/parallel.h"
#include "surface/effects_table.h"

using namespace vorbel;
using namespace vorbel::bench;

namespace {

// Runs one batch to its end while the window's thread goes on with its events; `start` is the
// window's own part (what it does before handing over). Returns the wall time in seconds and the
// longest stretch, in milliseconds, between two turns of the event loop.
std::pair<double, double> RunBatch(TThumbnailRenderer& r, TThumbnailRenderer::TKind kind,
                                   const std::function<void()>& start) {
  bool done = false;
  auto conn = QObject::connect(&r, &TThumbnailRenderer::Done, [&](int k) { done = done || k == kind; });
  const auto t0 = Clock::now();
  auto last = t0;
  double longest = 0;
  start();
  longest = std::max(longest, Seconds(last, Clock::now()) * 1000);
  last = Clock::now();
  while (!done) {
    QApplication::processEvents(QEventLoop::AllEvents, 1);
    const auto now = Clock::now();
    longest = std::max(longest, Seconds(last, now) * 1000);
    last = now;
  }
  QObject::disconnect(conn);
  return {Seconds(t0, Clock::now()), longest};
}

void BM_ToolThumbnails(benchmark::State& state) {
  SetThreadCount(static_cast<int>(state.range(0)));
  TThumbnailRenderer r;
  const TThumbSettings s;
  double longest = 0;
  for (auto _ : state) {
    auto [secs, block] = RunBatch(r, TThumbnailRenderer::Tools, [&] {
      r.Start(TThumbnailRenderer::Tools, static_cast<int>(ToolTexts().size()),
              [s](int i) { return RenderToolThumbnail(ToolTexts()[static_cast<size_t>(i)].Name, s); });
    });
    state.SetIterationTime(secs);
    longest = std::max(longest, block);
  }
  state.counters["window_block_ms"] = longest;
  state.counters["threads"] = ThreadCount();
  SetThreadCount(0);
}
BENCHMARK(BM_ToolThumbnails)->Arg(1)->Arg(0)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EffectThumbnails(benchmark::State& state) {
  SetThreadCount(static_cast<int>(state.range(0)));
  TThumbnailRenderer r;
  const TBitmap& photo = Photo();
  double longest = 0;
  for (auto _ : state) {
    auto [secs, block] = RunBatch(r, TThumbnailRenderer::Effects, [&] { StartEffectThumbnails(r, photo); });
    state.SetIterationTime(secs);
    longest = std::max(longest, block);
  }
  state.counters["window_block_ms"] = longest;
  state.counters["threads"] = ThreadCount();
  if (PhotoGenerated()) state.SetLabel("generated picture");
  SetThreadCount(0);
}
BENCHMARK(BM_EffectThumbnails)->Arg(1)->Arg(0)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window itself from its first frame on: the palette's buttons made, the 100 thumbnails
// arriving and set on the buttons, the list's items and the tooltips. The longest stretch the
// window's thread spends on one turn of its event loop meanwhile.
void BM_WindowPaletteFills(benchmark::State& state) {
  THeadlessHost host;
  SetHost(&host);
  double longest = 0;
  for (auto _ : state) {
    TDravioF win;
    win.show();
    const auto t0 = Clock::now();
    auto last = t0;
    auto all = [&] {
      for (const TToolText& t : ToolTexts())
        if (win.ToolPalette->Thumbnail(t.Name).isNull()) return false;
      return true;
    };
    double block = 0;
    while (!all()) {
      QApplication::processEvents(QEventLoop::AllEvents, 1);
      const auto now = Clock::now();
      block = std::max(block, Seconds(last, now) * 1000);
      last = now;
    }
    state.SetIterationTime(Seconds(t0, Clock::now()));
    longest = std::max(longest, block);
  }
  state.counters["window_block_ms"] = longest;
  state.counters["threads"] = ThreadCount();
  SetHost(nullptr);
}
BENCHMARK(BM_WindowPaletteFills)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

std::string ExeDir() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = '\0';
  const std::string s(buf);
  return s.substr(0, s.find_last_of('/'));
}

// Starts vorbel with `home` as its home until its first frame; the milliseconds from the
// process's start to that frame as the program itself tells them (-1 when it failed).
double StartToFirstFrame(const std::string& exe, const std::string& home) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const auto t0 = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    // The platform's notes would fill the benchmark's output, once per start.
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, 2);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    setenv("VORBEL_EXIT_AFTER_FIRST_FRAME", "1", 1);
    setenv("VORBEL_START_NS", std::to_string(t0).c_str(), 1);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  double ms = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(text.c_str(), "first frame %lf", &ms) != 1)
    return -1;
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Start-up to the first frame, four kinds of start taking turns, each in a fresh home:
//   first_hidden   no window state yet, the palette hidden by the user's choice
//   first_floating first start: the palette floats beside the window (on the offscreen
//                  platform's 800 x 600 screen there is no room: docked, the window grown)
//   later_hidden   a window state with the palette docked, hidden by the user's choice
//   later_docked   the same state, the palette shown docked
// Medians in milliseconds and the shown / hidden ratios (goal: at most 1.05 each).
void BM_StartWithPalette(benchmark::State& state) {
  const std::string vorbel = ExeDir() + "/vorbel";
  if (access(vorbel.c_str(), X_OK) != 0) {
    state.SkipWithError("vorbel is not built");
    return;
  }
  // A window state with the palette docked on the left, as a later start finds it.
  QByteArray docked;
  {
    THeadlessHost host;
    SetHost(&host);
    TDravioF win;
    win.ToolPalette->setFloating(false);
    win.ToolPalette->show();
    docked = win.saveState();
    SetHost(nullptr);
  }
  int starts = 31;
  if (const char* n = std::getenv("VORBEL_BENCH_STARTS")) starts = std::max(3, std::atoi(n));
  struct TKind {
    const char* name;
    bool state, shown;
    std::vector<double> ms;
  };
  std::vector<TKind> kinds{{"first_hidden", false, false, {}},
                           {"first_floating", false, true, {}},
                           {"later_hidden", true, false, {}},
                           {"later_docked", true, true, {}}};
  for (auto _ : state) {
    for (int round = 0; round < starts; ++round)
      for (size_t k = 0; k < kinds.size(); ++k) {
        // The kinds take turns, each round beginning with the next one.
        TKind& kind = kinds[(k + static_cast<size_t>(round)) % kinds.size()];
        QTemporaryDir home;
        {
          QSettings conf(home.path() + "/.config/Vorbel/Vorbel.conf", QSettings::IniFormat);
          if (!kind.shown) conf.setValue("view/toolPalette", false);
          if (kind.state) conf.setValue("window/state", docked);
        }
        const double ms = StartToFirstFrame(vorbel, home.path().toStdString());
        if (ms < 0) {
          state.SkipWithError("vorbel failed to start");
          return;
        }
        kind.ms.push_back(ms);
      }
  }
  for (const TKind& k : kinds) state.counters[std::string(k.name) + "_ms"] = Median(k.ms);
  state.counters["floating_over_hidden"] = Median(kinds[1].ms) / Median(kinds[0].ms);
  state.counters["docked_over_hidden"] = Median(kinds[3].ms) / Median(kinds[2].ms);
  state.counters["starts_per_kind"] = static_cast<double>(kinds[0].ms.size());
}
BENCHMARK(BM_StartWithPalette)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: one copy of the photograph's bytes, the least any whole-picture step costs.
void BM_PhotoCopyFloor(benchmark::State& state) {
  const TBitmap& photo = Photo();
  TBitmap copy;
  for (auto _ : state) {
    copy.Assign(photo);
    benchmark::DoNotOptimize(copy.ScanLine(0));
  }
}
BENCHMARK(BM_PhotoCopyFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
