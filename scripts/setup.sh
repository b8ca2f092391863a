#!/usr/bin/env bash
# Installs what building, running and testing Varnel need on Debian 12, then
# configures and builds. Safe to run again: installed packages are skipped.
# desktop-file-validate, appstreamcli, gio and xdg-utils check the desktop
# files and the file-type associations in the tests.
#
# VARNEL_FUZZ=1 instead installs clang and its runtimes as well and builds the
# fuzz targets with clang into build-fuzz/ (see scripts/fuzz.sh); without it
# nothing here needs clang.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fuzz="${VARNEL_FUZZ:-0}"
if [ "$fuzz" = 1 ]; then
  build_dir="${VARNEL_BUILD_DIR:-$here/build-fuzz}"
else
  build_dir="${VARNEL_BUILD_DIR:-$here/build}"
fi
build_type="${VARNEL_BUILD_TYPE:-RelWithDebInfo}"

packages=(
  build-essential cmake pkg-config
  # the format check in .ci/run (scripts/check-format.sh)
  clang-format
  qtbase5-dev qtbase5-dev-tools qtmultimedia5-dev libqt5svg5-dev
  libqt5sql5-sqlite libsqlite3-dev qt5-image-formats-plugins qttools5-dev-tools
  # lrelease's CMake functions, and Qt's own texts in the user's language
  qttools5-dev qttranslations5-l10n
  fonts-dejavu-core xvfb xauth
  # a headless Wayland compositor and Qt's Wayland platform for the tests of
  # what Wayland refuses a program
  weston qtwayland5
  ghostscript
  openbox libxcb1-dev
  # the screen test reads the X server's own cursor image through XFixes
  libx11-dev libxfixes-dev
  # the fonts' configuration read ahead at start-up; feh, which bench_open
  # compares the first picture with
  libfontconfig-dev feh
  desktop-file-utils appstream libglib2.0-bin
  # xdg-mime and xdg-open as desktops other than GNOME and KDE use them, and
  # file, which xdg-mime names a file's type with there
  xdg-utils file
  libturbojpeg0-dev libexiv2-dev
  # LittleCMS for colour profiles; its tools are the colour tests' oracle
  liblcms2-dev liblcms2-utils zlib1g-dev
  # jpegtran and exiftool: the lossless-save tests' independent readers
  libjpeg-turbo-progs libimage-exiftool-perl
  # WebP comes with qt5-image-formats-plugins; AVIF, HEIF/HEIC, JPEG XL and
  # camera raw files with KDE's plugins; raw previews through LibRaw
  kimageformat-plugins libraw-dev
  # the new formats' tests make their fixtures with the formats' own encoders
  webp libheif-examples libavif-bin libjxl-tools dcraw
  # multi-picture HEIF files are read page by page through libheif itself
  libheif-dev
  # the accessibility tests read the program over AT-SPI as a screen reader
  # does: a private D-Bus session, the accessibility bus, Python's reader
  dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0 x11-utils
  # the package test checks the .deb as Debian does; the screenshot tool
  # (tools/make-screenshots.sh) drives the real window
  lintian dpkg-dev xdotool
  # bench_thumbs times nsxiv's thumbnail mode from outside (xwd screenshots)
  nsxiv x11-apps
)
if [ "$fuzz" = 1 ]; then
  # libFuzzer and the sanitizer runtimes; llvm for the symbolizer.
  packages+=(clang libclang-rt-14-dev llvm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc 2>/dev/null || echo 2)"
if [ "$fuzz" = 1 ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" \
    -DVARNEL_FUZZ=ON -DVARNEL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build_dir" -j"$jobs" --target varnel_fuzzers
  exit 0
fi
cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$build_dir" -j"$jobs"
