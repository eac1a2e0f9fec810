#!/usr/bin/env bash
# Builds and runs every benchmark on the reference photograph.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh plasma-workspace-wallpapers libopencv-dev libvips-dev
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
export VORBEL_PHOTO=${VORBEL_PHOTO:-/usr/share/wallpapers/SafeLanding/contents/images/5120x2880.jpg}
for b in build/release/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true "$@"
done
