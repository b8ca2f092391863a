#!/usr/bin/env bash
# Fails when a tracked C++ file drifts from .clang-format: lists each file
# and the first lines clang-format would change. scripts/setup.sh installs
# clang-format. Pass --fix to reformat the drifting files instead.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "check-format: clang-format is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
drift=0
for f in "${files[@]}"; do
  if ! out=$(clang-format --dry-run -Werror "$f" 2>&1); then
    drift=$((drift + 1))
    echo "check-format: $f drifts from .clang-format:"
    printf '%s\n' "$out" | head -n 6
  fi
done
if [ "$drift" -gt 0 ]; then
  echo "check-format: $drift of ${#files[@]} files drift; scripts/check-format.sh --fix formats them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format has them"
