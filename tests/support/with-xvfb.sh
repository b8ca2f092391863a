#!/usr/bin/env bash
# Runs a test program on a virtual X server of its own (Xvfb picks a free
# display and reports it), so that tests needing a real window system run
# side by side with anything else. scripts/setup.sh installs Xvfb.
set -euo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-xvfb: Xvfb is not installed (scripts/setup.sh installs the package xvfb)" >&2
  exit 1
fi

work="$(mktemp -d)"
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/log" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if ! read -r -t 30 display <"$work/display"; then
  echo "with-xvfb: the X server did not start:" >&2
  cat "$work/log" >&2
  exit 1
fi
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
"$@"
