#!/usr/bin/env bash
# Times a picture viewer from outside, as a user sees it: starts PROGRAM with
# its arguments on a virtual X server of its own (no window manager), in a
# fresh home with an empty thumbnail cache, and takes screenshots of the
# whole screen every few milliseconds for SECONDS seconds. Prints
#   SETTLED <ms>
# the time from the start until the screen last changed (the moment it
# showed what it shows at the end), and the program's resident memory then.
# Used by bench_thumbs for nsxiv's thumbnail mode (nsxiv -t FOLDER).
# ROWS, when set, limits the comparison to the screen's top ROWS rows:
# nsxiv's status bar (rows 588-595 of its 800 x 600 window at the corner)
# counts on while the grid itself has settled.
#
# Usage: [ROWS=N] screen_settles.sh SECONDS PROGRAM [ARGUMENT ...]
set -euo pipefail
seconds="$1"
shift
# The xwd file's header and colour map come first (107 + 256 x 12 bytes at
# 24 bits), then 1280 x 4 bytes a row.
bytes=$(( 107 + 256 * 12 + ${ROWS:-900} * 1280 * 4 ))
shot() {
  DISPLAY="$display" xwd -root -silent >"$work/screen.xwd"
  head -c "$bytes" "$work/screen.xwd" | md5sum | cut -d' ' -f1
}
for tool in Xvfb xwd md5sum; do
  command -v "$tool" >/dev/null || { echo "screen_settles: $tool is missing" >&2; exit 2; }
done
work="$(mktemp -d)"
trap 'kill "${app:-}" "${server:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
display=":$(( 200 + RANDOM % 500 ))"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do
  DISPLAY="$display" xwd -root -silent >/dev/null 2>&1 && break
  sleep 0.05
done
blank="$(shot)"
mkdir -p "$work/home/.cache" "$work/home/.config"
start=$(date +%s%N)
HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config" \
  DISPLAY="$display" "$@" >/dev/null 2>&1 &
app=$!
last=""
changed=0
end=$(( start + seconds * 1000000000 ))
while [ "$(date +%s%N)" -lt "$end" ]; do
  screen="$(shot)"
  now=$(date +%s%N)
  if [ "$screen" != "$last" ]; then
    last="$screen"
    changed=$now
  fi
done
rss=$(awk '/VmRSS/ {print $2}' "/proc/$app/status" 2>/dev/null || echo 0)
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$app/status" 2>/dev/null || echo 0)
if [ "$last" = "$blank" ]; then
  echo "SETTLED -1 $rss $hwm"
else
  echo "SETTLED $(( (changed - start) / 1000000 )) $rss $hwm"
fi
