#!/usr/bin/env bash
# Checks that every tracked C and C++ file is formatted as .clang-format says; names the files
# that are not and fails. scripts/format.sh formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi
unformatted=$(git ls-files -z -- '*.c' '*.cpp' '*.h' | xargs -0 -r -P "$(nproc)" -n 16 sh -c \
  'for f; do clang-format --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' _ | sort)
if [ -n "$unformatted" ]; then
  echo "check-format: $(wc -l <<<"$unformatted") files are not formatted (scripts/format.sh formats them):" >&2
  sed 's/^/  /' <<<"$unformatted" >&2
  exit 1
fi
echo "check-format: every C and C++ file is formatted"
