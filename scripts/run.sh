#!/usr/bin/env bash
# Sets everything up, builds, and starts the viewer on the picture given, or on
# a demo picture the project paints itself when none is given.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${VARNEL_BUILD_DIR:-$here/build}"

"$here/scripts/setup.sh"

if [ $# -ge 1 ]; then
  picture="$(realpath -- "$1")"
else
  picture="$build_dir/demo/varnel-demo.jpg"
  mkdir -p "$(dirname "$picture")"
  [ -f "$picture" ] || QT_QPA_PLATFORM=offscreen "$build_dir/bin/varnel-makedemo" "$picture"
fi

viewer=("$build_dir/bin/varnel" "$picture")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  echo "No display found: running the viewer inside a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "${viewer[@]}"
fi
exec "${viewer[@]}"
