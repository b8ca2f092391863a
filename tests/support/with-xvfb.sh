#!/usr/bin/env bash
# Runs a test program on a virtual X server of its own (Xvfb picks a free
# display and reports it), so that tests needing a real window system run
# side by side with anything else. With --wm first, a window manager
# (openbox, with its own empty home so no user's configuration is read) runs
# on that server too. scripts/setup.sh installs Xvfb and openbox.
set -euo pipefail

wm=0
if [ "${1:-}" = "--wm" ]; then
  wm=1
  shift
fi

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-xvfb: Xvfb is not installed (scripts/setup.sh installs the package xvfb)" >&2
  exit 1
fi
if [ "$wm" = 1 ] && ! command -v openbox >/dev/null 2>&1; then
  echo "with-xvfb: openbox is not installed (scripts/setup.sh installs the package openbox)" >&2
  exit 1
fi

work="$(mktemp -d)"
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/log" &
server=$!
manager=
cleanup() {
  if [ -n "$manager" ]; then
    kill "$manager" 2>/dev/null || true
    wait "$manager" 2>/dev/null || true
  fi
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
# As the program's main() does: the X11 platform loads no OpenGL. The GL
# integration's driver keeps allocations that LeakSanitizer reports once the
# plugin is unloaded at exit.
export QT_XCB_GL_INTEGRATION="${QT_XCB_GL_INTEGRATION:-none}"
if [ "$wm" = 1 ]; then
  # The test waits until the window manager has taken the screen.
  mkdir -p "$work/wm"
  HOME="$work/wm" XDG_CONFIG_HOME="$work/wm/config" XDG_CACHE_HOME="$work/wm/cache" \
    openbox --sm-disable >"$work/wm.log" 2>&1 &
  manager=$!
  export VARNEL_TEST_WM=openbox
fi
"$@"
