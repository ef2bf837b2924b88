#!/usr/bin/env bash
# Installs what is needed, checks the formatting (scripts/check-format.sh), builds everything with
# warnings as errors and runs every test with CTest; then builds again with AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-asan), and with ThreadSanitizer (in build-tsan), both
# without the desktop program, and runs every suite that needs no display under each. Ends with
# the format check's outcome and the three summaries.
# The tests make network namespaces, so CTest runs as root (through sudo when needed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
jobs="$(nproc)"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
status=0

format="formatted"
bash scripts/check-format.sh || { format="NOT formatted (scripts/format.sh formats it)"; status=1; }

cmake -S . -B build -DBUILD_TESTING=ON -DQUORVANE_TEST_CONTROL=ON -DQUORVANE_WERROR=ON
cmake --build build -j "$jobs"
as_root ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 | tee "$logs/build.log" || status=1

# -O1 with line tables only: quicker to build on a small machine, and still readable reports.
cmake -S . -B build-asan -DBUILD_TESTING=ON -DQUORVANE_GUI=OFF -DQUORVANE_SANITIZE=ON -DQUORVANE_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DCMAKE_C_FLAGS_DEBUG="-g1 -O1"
cmake --build build-asan -j "$jobs"
as_root env ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300 | tee "$logs/build-asan.log" || status=1

# Data races between the engine's, the probes' and the update's threads. TSan's own exit status
# (66) fails a test that raced; second_deadlock_stack names both locks of an inversion. A test
# whose figure is the program's own speed (a path faster than the bandwidth series resolves) is
# left to the other builds: ThreadSanitizer slows the program down by several times.
cmake -S . -B build-tsan -DBUILD_TESTING=ON -DQUORVANE_GUI=OFF -DQUORVANE_SANITIZE_THREAD=ON -DQUORVANE_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DCMAKE_C_FLAGS_DEBUG="-g1 -O1"
cmake --build build-tsan -j "$jobs"
as_root env TSAN_OPTIONS="second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 300 -E 'APathFasterThanTheSeriesResolves' |
  tee "$logs/build-tsan.log" || status=1

echo
echo "the tree is $format"
echo "CTest summary"
passed=0
failed=0
for build in build build-asan build-tsan; do
  line="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/$build.log" | tail -n 1 || true)"
  echo "  $build: ${line:-no summary (CTest did not finish)}"
  if [[ "$line" =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  else
    status=1
  fi
done
echo "tests: $passed passed, $failed failed"
exit "$status"
