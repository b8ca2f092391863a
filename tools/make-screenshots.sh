#!/usr/bin/env bash
# Takes the screenshots of the AppStream metainfo (data/screenshots/) from
# the real program: it starts build/bin/varnel on the demo picture that
# varnel-makedemo paints, on a virtual X server with a window manager and a
# private home, and grabs its window in the Image View and in the Browser
# View. Needs a built tree (scripts/setup.sh), xdotool and jpegtran.
#   tools/make-screenshots.sh [build-dir] [output-dir]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath "${1:-$here/build}")"
out="$(realpath -m "${2:-$here/data/screenshots}")"
width=1248
height=780

if [ "${VARNEL_SHOTS_INNER:-}" != 1 ]; then
  for tool in xdotool jpegtran; do
    command -v "$tool" >/dev/null || { echo "make-screenshots: $tool is missing" >&2; exit 1; }
  done
  mkdir -p "$out"
  VARNEL_SHOTS_INNER=1 exec "$here/tests/support/with-xvfb.sh" --wm "$0" "$build" "$out"
fi

home="$(mktemp -d)"
viewer=
cleanup() {
  [ -n "$viewer" ] && kill "$viewer" 2>/dev/null && wait "$viewer" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$XDG_RUNTIME_DIR" "$home/Pictures"
chmod 700 "$XDG_RUNTIME_DIR"
# A folder of pictures for the Browser View: the demo picture and parts and
# variations of it, made losslessly with jpegtran.
pictures="$home/Pictures"
"$build/bin/varnel-makedemo" "$pictures/landscape.jpg"
jpegtran -flip horizontal -outfile "$pictures/landscape-mirrored.jpg" "$pictures/landscape.jpg"
jpegtran -grayscale -outfile "$pictures/landscape-grey.jpg" "$pictures/landscape.jpg"
jpegtran -crop 480x480+864+288 -outfile "$pictures/sunset.jpg" "$pictures/landscape.jpg"
jpegtran -crop 1600x400+0+600 -outfile "$pictures/hills.jpg" "$pictures/landscape.jpg"
jpegtran -crop 640x240+480+48 -outfile "$pictures/title.jpg" "$pictures/landscape.jpg"

"$build/bin/varnel" "$home/Pictures/landscape.jpg" >/dev/null 2>&1 &
viewer=$!
window="$(timeout 30 xdotool search --sync --onlyvisible --class Varnel | head -n1)"
xdotool windowsize --sync "$window" "$width" "$height"
xdotool windowactivate --sync "$window" 2>/dev/null || true

# Waits until two grabs a moment apart agree: the window has settled.
grab() {
  local name="$1" previous=""
  for _ in $(seq 1 50); do
    "$build/bin/varnel-grabwindow" "$window" "$out/$name.png"
    local now
    now="$(md5sum <"$out/$name.png")"
    [ "$now" = "$previous" ] && return 0
    previous="$now"
    sleep 0.3
  done
  echo "make-screenshots: the window did not settle for $name" >&2
  return 1
}
grab image-view
xdotool key --clearmodifiers b
grab browser-view
echo "make-screenshots: wrote $out/image-view.png and $out/browser-view.png"
