#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite headless.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${VARNEL_BUILD_DIR:-$here/build}"

"$here/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc 2>/dev/null || echo 2)"
cd "$build_dir"
ctest --output-on-failure -j"$jobs" "$@"
