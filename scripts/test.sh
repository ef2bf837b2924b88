#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test with CTest.
# The tests make network namespaces, so CTest runs as root (through sudo when needed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DBUILD_TESTING=ON -DQUORVANE_TEST_CONTROL=ON
cmake --build build -j "$(nproc)"
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
as_root ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 300
