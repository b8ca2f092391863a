#!/usr/bin/env bash
# Runs a test program as a client of a Wayland compositor of its own (weston,
# headless, drawing with pixman), for what only Wayland refuses a program:
# moving the pointer, activating a window. scripts/setup.sh installs weston and
# Qt's Wayland platform (qtwayland5).
set -euo pipefail

if ! command -v weston >/dev/null 2>&1; then
  echo "with-weston: weston is not installed (scripts/setup.sh installs the package weston)" >&2
  exit 1
fi

work="$(mktemp -d)"
chmod 700 "$work"
mkdir -p "$work/config"
socket="varnel-test-$$"
# Its own runtime and configuration folders: no user's compositor or
# weston.ini is touched.
XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config" \
  weston --backend=headless-backend.so --use-pixman --socket="$socket" --idle-time=0 \
  >"$work/log" 2>&1 &
compositor=$!
cleanup() {
  kill "$compositor" 2>/dev/null || true
  wait "$compositor" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

for _ in $(seq 100); do
  [ -S "$work/$socket" ] && break
  if ! kill -0 "$compositor" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ ! -S "$work/$socket" ]; then
  echo "with-weston: the compositor did not start:" >&2
  cat "$work/log" >&2
  exit 1
fi
# The socket by its whole path: the tests' private home has a runtime folder
# of its own.
export WAYLAND_DISPLAY="$work/$socket"
export QT_QPA_PLATFORM=wayland
# Under LeakSanitizer: whole stacks, so the suppressions find the Wayland
# libraries' frames (they keep no frame pointers).
if [ -n "${LSAN_OPTIONS:-}" ]; then
  export LSAN_OPTIONS="$LSAN_OPTIONS:fast_unwind_on_malloc=0"
fi
"$@"
