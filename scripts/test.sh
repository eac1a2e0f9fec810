#!/usr/bin/env bash
# Builds and runs every test: the Release build (all tests, the engine tests again with
# VORBEL_NO_SIMD=1, benchmark smoke run), then the engine tests again under AddressSanitizer +
# UndefinedBehaviorSanitizer, and the tests that run on the thread pool under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
# The engine tests once more with every vector path switched off: the plain paths must give
# the same bytes.
VORBEL_NO_SIMD=1 ctest --preset release -j "$jobs" -L '^(effects|platform)$'
# Each benchmark once, briefly (the start-up benchmark with few starts): they must keep running,
# their figures are read by hand.
for b in build/release/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  VORBEL_BENCH_STARTS=3 "$b" --benchmark_min_time=0.01 --benchmark_filter="${VORBEL_BENCH_SMOKE_FILTER:-.}" >/dev/null \
    || { echo "benchmark failed: $b"; exit 1; }
done

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset asan -j "$jobs"

# The tsan preset's tests live in these programs (its filter picks them).
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target test_platform test_effects test_surface
TSAN_OPTIONS=halt_on_error=1 ctest --preset tsan -j "$jobs"
echo "All tests passed."
