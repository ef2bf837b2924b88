#!/usr/bin/env bash
# Formats every tracked C and C++ file in place as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.c' '*.cpp' '*.h' | xargs -0 -r clang-format --style=file -i
