#!/usr/bin/env bash
# Holds Right in a real window, from outside: the program under Xvfb and
# openbox, the key held with xdotool at an X repeat rate set by xset, let go
# after about 40 repeats. Each of 50 generated 12-megapixel JPEGs carries its
# index in its colour (red 3i, green -3i over noise), so a screenshot's middle
# says which picture is on screen: at the release and 4 s later, at rest.
# Prints, per program and rate, the picture on screen at the release and at
# rest (the overshoot is their difference) and the window titles then.
#
# Usage: bench/held_key_outside.sh [program...]   (default: build/bin/varnel;
#        give qimgv, nsxiv or feh to run a peer the same way)
# Needs: Xvfb openbox xdotool xset (x11-xserver-utils) xwd (x11-apps)
#        convert (imagemagick), and the peers to compare with.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=("$here/build/bin/varnel")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))

mkdir -p "$work/pictures"
convert -size 4000x3000 xc:gray +noise Random -blur 0x1 "$work/base.png"
for i in $(seq 0 49); do
  convert "$work/base.png" -colorspace sRGB -type TrueColor \
    -fill "rgb($((i * 5)),$((255 - i * 5)),128)" -colorize 60% -quality 90 \
    -sampling-factor 2x2 "$work/pictures/step-$(printf %02d "$i").jpg" &
  if (( i % 6 == 5 )); then wait; fi
done
wait

# The picture index from the middle of a screenshot.
index() {
  convert "$1" -gravity center -crop 300x300+0+0 -resize 1x1 txt:- | tail -1 |
    sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2/' |
    awk '{ printf "%d", (($1 - $2) + 153) / 6 + 0.5 }'
}

for program in "${programs[@]}"; do
  name="$(basename "$program")"
  for rate in 25 40 60; do
    home="$work/home-$name-$rate"
    mkdir -p "$home"
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    (
      export DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
      openbox >/dev/null 2>&1 &
      wm=$!
      sleep 1
      "$program" "$work/pictures/step-00.jpg" >/dev/null 2>&1 &
      viewer=$!
      sleep 5
      xdotool mousemove 640 512
      xset r rate 250 "$rate"
      xdotool keydown Right
      sleep "$(awk -v r="$rate" 'BEGIN { print 0.25 + 40 / r }')"
      xdotool keyup Right
      xwd -root -silent -out "$work/release.xwd"
      released="$(xdotool getactivewindow getwindowname 2>/dev/null || true)"
      sleep 4
      xwd -root -silent -out "$work/rest.xwd"
      rested="$(xdotool getactivewindow getwindowname 2>/dev/null || true)"
      printf '%-8s %2d/s  on screen at release %2d, at rest %2d   titles: %s | %s\n' \
        "$name" "$rate" "$(index "$work/release.xwd")" "$(index "$work/rest.xwd")" \
        "$released" "$rested"
      kill "$viewer" "$wm" 2>/dev/null || true
      wait "$viewer" 2>/dev/null || true
    )
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  done
done
