#!/bin/bash
# Fails when a C++ file of the tree differs from what .clang-format makes of it,
# naming the first lines that differ; the fix is `clang-format -i` on the files named.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
exec clang-format --dry-run -Werror "${files[@]}"
