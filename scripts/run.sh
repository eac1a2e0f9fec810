#!/usr/bin/env bash
# Builds Vorbel (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target vorbel
exec build/release/vorbel "$@"
