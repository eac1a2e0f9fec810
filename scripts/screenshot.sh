#!/usr/bin/env bash
# Starts Vorbel under a virtual X display and writes a PNG of its main window.
# Usage: scripts/screenshot.sh [OUT.png]   (default build/vorbel.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/vorbel.png}
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target vorbel >/dev/null
mkdir -p "$(dirname "$out")"
VORBEL_SCREENSHOT="$(realpath -m "$out")" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" build/release/vorbel
echo "wrote $out"
