#!/bin/bash
# Draws the converter's window under Xvfb (1280x800) after a real conversion of sample
# backups and a "Test Backup", and saves it as a PNG.
# Usage: scripts/converter_screenshot.sh [OUT.png]   (default docs/converter-window.png)
# Look at the picture: real text, nothing clipped.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/converter-window.png}")
bash scripts/install-deps.sh
build=build/shot
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVORA_TESTS=ON >/dev/null
echo "== Building (compiler output in $build/build.log)"
if ! cmake --build $build --parallel "$(nproc)" --target HalvoraRecast converter_shot >$build/build.log 2>&1; then
  tail -n 40 $build/build.log
  exit 1
fi
runtime=$(mktemp -d /tmp/halvora-shot.XXXXXX)
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x800x24 -br -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
mkdir -p "$(dirname "$out")"
DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime "$PWD/$build/tests/bin/converter_shot" "$out"
echo "== Saved $out"
