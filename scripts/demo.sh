#!/bin/bash
# Installs what is needed, builds the programs and shows what they do.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVORA_TESTS=OFF >/dev/null
cmake --build build/release --parallel "$(nproc)"
echo
echo "Built programs in build/release/bin:"
ls -l build/release/bin
