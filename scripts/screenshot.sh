#!/usr/bin/env bash
# Starts Vorbel under a virtual X display and writes a PNG of its main window.
# Usage: scripts/screenshot.sh [OUT.png] [ZOOM] [PICTURE]
#   OUT.png  default build/vorbel.png
#   ZOOM     a percentage (25, 100, 800 ...) or "fit", about the middle of the picture
#   PICTURE  a BMP or JPEG file to open first
# QT_SCALE_FACTOR and SCREEN (default 1024x768) are passed on.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/vorbel.png}
zoom=${2:-}
picture=${3:-}
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target vorbel >/dev/null
mkdir -p "$(dirname "$out")"
VORBEL_SCREENSHOT="$(realpath -m "$out")" VORBEL_SCREENSHOT_ZOOM="$zoom" \
  VORBEL_SCREENSHOT_PICTURE="${picture:+$(realpath "$picture")}" \
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 ${SCREEN:-1024x768}x24" build/release/vorbel
echo "wrote $out"
