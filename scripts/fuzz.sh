#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for SECONDS (default 60), seeded from fuzz/corpus/NAME
# and, for the image decoders, from the BMP conformance suite.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
scripts/deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
shopt -s nullglob
for f in build/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  seeds=("$work")
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  case $name in
    fuzz_bmp) [ -d ../shared/testdata/bmpsuite ] && seeds+=(../shared/testdata/bmpsuite/g ../shared/testdata/bmpsuite/q ../shared/testdata/bmpsuite/b) ;;
  esac
  # The picture decoders get 512 MB: at the real pixel limit, more than that from a small file is
  # a decoder trusting a size it should have checked.
  # The sanitizer's quarantine of freed memory is held to 64 MB so that it does not count as theirs.
  rss=2048 asan=${ASAN_OPTIONS:-}
  case $name in
    fuzz_bmp | fuzz_gif | fuzz_jpeg | fuzz_png | fuzz_tiff | fuzz_webp)
      rss=512 asan=${ASAN_OPTIONS:-quarantine_size_mb=64} ;;
  esac
  echo "== $name for ${secs}s"
  ASAN_OPTIONS=$asan "$f" -max_total_time="$secs" -rss_limit_mb="$rss" -print_final_stats=1 "${seeds[@]}" 2>&1 |
    tail -n 12
done
