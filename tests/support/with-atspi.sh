#!/usr/bin/env bash
# Runs a test program the way a screen-reader user runs the program: on a
# virtual X server of its own (with-xvfb.sh), in a private D-Bus session with
# the AT-SPI accessibility bus and registry (at-spi2-core), and with Qt's
# accessibility bridge on. Nothing of the user's session is reached: the
# session bus, the accessibility bus and their runtime folder are the test's.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [ "${VARNEL_ATSPI_INNER:-}" != 1 ]; then
  for tool in dbus-run-session dbus-send xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "with-atspi: $tool is not installed (scripts/setup.sh installs it)" >&2
      exit 1
    fi
  done
  runtime="$(mktemp -d)"
  chmod 700 "$runtime"
  trap 'rm -rf "$runtime"' EXIT
  export XDG_RUNTIME_DIR="$runtime"
  export VARNEL_ATSPI_INNER=1
  # The X server first, so that the session bus and the accessibility bus
  # know the display.
  "$here/with-xvfb.sh" dbus-run-session -- "$0" "$@"
  exit $?
fi

# The accessibility bus (started on demand by the session bus) and its
# registry, before the program starts.
address="$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress | tr -d ' ')"
if [ -z "$address" ]; then
  echo "with-atspi: no accessibility bus (scripts/setup.sh installs at-spi2-core)" >&2
  exit 1
fi
export VARNEL_PYTHON=/usr/bin/python3
"$VARNEL_PYTHON" "$here/atspi-tree.py" 0 >/dev/null
# Qt 5 reads the bus address from the root window when it is there, and
# then registers at once; asked over the session bus it registers before
# it is connected and is never listed.
xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$address"
export QT_ACCESSIBILITY=1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
