#!/usr/bin/env bash
# Cross builds the engine (platform, effects, surface, cli; no Qt) and its tests for 64-bit ARM
# and runs them under qemu-user, so that the plain paths that stand in for the x86 kernels keep
# building and passing. Installs what it needs on Debian: the arm64 architecture beside the native
# one, the cross compiler and the engine's libraries for arm64 (scripts/packages-arm64.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo dpkg --add-architecture arm64
  $sudo apt-get update -qq
fi
mapfile -t wanted < <(grep -v '^\s*#' scripts/packages-arm64.txt | tr -s ' \t' '\n' | sed '/^$/d')
scripts/deps.sh "${wanted[@]}"
jobs=$(nproc)

cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$jobs"
# Tests that start vorbel-script as a program of its own need the kernel to hand arm64 programs
# to qemu (binfmt_misc), which containers often lack.
skip=()
[ -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ] || skip=(-E '^(Batch\.|ScriptProgram\.AFileSizeLimit)')
ctest --preset arm64 -j "$jobs" "${skip[@]}"
echo "arm64 tests passed."
