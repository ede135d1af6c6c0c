#!/bin/bash
# Installs what is needed, builds the sanitizer test build and runs every test through ctest.
# The tests start their own MariaDB server and SMTP listener on loopback and stop them after.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${HALVORA_TEST_BUILD:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVORA_SANITIZE=ON -DHALVORA_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
envdir="$PWD/$build/testenv"
trap 'bash tests/fixtures/services.sh stop "$envdir" >/dev/null 2>&1 || true' EXIT
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
