#!/bin/sh
# Regenerates resources/images/ and resources/icons/ from the SVG sources in
# resources/artwork/.
# The tool is built in a temporary directory, never inside the source tree.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(mktemp -d "${TMPDIR:-/tmp}/varnel-render-artwork.XXXXXX")
trap 'rm -rf "$build"' EXIT

# shellcheck disable=SC2046
g++ -std=c++17 -O1 -fPIC -o "$build/render" "$here/render.cpp" \
    $(pkg-config --cflags --libs Qt5Gui Qt5Svg)

QT_QPA_PLATFORM=offscreen "$build/render" \
    "$root/resources/artwork" "$root/resources/images" "$root/resources/icons"
