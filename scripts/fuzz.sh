#!/usr/bin/env bash
# Builds the fuzz targets (clang, installed by setup.sh with VARNEL_FUZZ=1),
# writes their seed corpora and runs one target for a chosen time:
#
#   scripts/fuzz.sh reader|store|mimeapps|desktopentry [seconds] [extra libFuzzer options]
#
# The corpus grows in build-fuzz/fuzz-work/<target>; findings are written to
# build-fuzz/fuzz-findings/ and end the run with libFuzzer's report.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?usage: scripts/fuzz.sh reader|store|mimeapps|desktopentry [seconds] [libFuzzer options]}"
seconds="${2:-600}"
shift $(( $# >= 2 ? 2 : 1 ))
case "$target" in
  reader) options=(-max_len=65536 "-dict=$here/fuzz/reader.dict") ;;
  store) options=(-max_len=65536) ;;
  mimeapps|desktopentry) options=(-max_len=16384) ;;
  *) echo "fuzz: no target '$target' (reader, store, mimeapps, desktopentry)" >&2; exit 2 ;;
esac

build="${VARNEL_BUILD_DIR:-$here/build-fuzz}"
VARNEL_FUZZ=1 VARNEL_BUILD_DIR="$build" "$here/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$here/fuzz/lsan.supp"

seeds="$build/fuzz-seeds"
if [ ! -d "$seeds" ]; then
  rm -rf "$seeds.new"
  "$build/fuzz/fuzz_corpus" "$seeds.new"
  mv "$seeds.new" "$seeds"
fi
work="$build/fuzz-work/$target"
findings="$build/fuzz-findings"
mkdir -p "$work" "$findings"

exec "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$findings/$target-" "${options[@]}" "$@" "$work" "$seeds/$target"
