#!/bin/sh
# tools/compare_builds.sh NORMAL SANITIZE: the optimised and the sanitized
# build must agree byte for byte. First their data folders (each written by its
# own qmbuild); then, on NORMAL's data folder, the same scenarios in both
# builds, every output compared:
#   - the geometry demonstration, 120 pictures: screenshot and console;
#   - the same race twice (tests/programs/qmrace_same_race.cmake) on i04, b01,
#     o01 and f01: a 10 s race on a steering pad script with its results,
#     screenshot, sound, GS capture (its first 40 pictures) and console, run
#     in NORMAL with the heap filled with 00 and again with FF at a fixed load
#     address on 3 GS workers, then in SANITIZE; on i04 another script must
#     give another state. A world that the suite's qmrace_same_race_twice
#     already rode in SANITIZE (f01), on this program and the same data,
#     is not ridden there again: that run's outputs are compared.
# The worlds run side by side (COMPARE_JOBS at a time, default 4). Outputs go
# to NORMAL/compare/, removed when everything agrees and kept on a difference
# or a failed run. Exits 1 at the first difference or failed run.
set -u
if [ $# -ne 2 ]; then
  echo "usage: tools/compare_builds.sh NORMAL_BUILD_DIR SANITIZE_BUILD_DIR" >&2
  exit 2
fi
normal=$1
sanitize=$2
here=$(cd "$(dirname "$0")/.." && pwd)
for build in "$normal" "$sanitize"; do
  if [ ! -x "$build/game/qmrace" ] || [ ! -d "$build/data" ]; then
    echo "compare_builds.sh: $build has no game/qmrace or data folder" >&2
    exit 2
  fi
done
normal=$(cd "$normal" && pwd)
sanitize=$(cd "$sanitize" && pwd)
out=$normal/compare
rm -rf "$out"
mkdir -p "$out"
data=$normal/data

if ! diff -r "$normal/data" "$sanitize/data" >"$out/data.diff" 2>&1; then
  echo "compare_builds.sh: the data folders differ:" >&2
  head -20 "$out/data.diff" >&2
  exit 1
fi
echo "data folders identical"

for name in normal sanitize; do
  eval "build=\$$name"
  mkdir -p "$out/geometry_$name"
  (cd "$out/geometry_$name" &&
    "$build/game/qmrace" --headless --data "$data" --demo-geometry --frames 120 --screenshot cube.png \
      >console.txt 2>stderr.txt) || {
    echo "compare_builds.sh: $name --demo-geometry failed:" >&2
    cat "$out/geometry_$name/stderr.txt" >&2
    exit 1
  }
done
for f in cube.png console.txt; do
  if ! cmp "$out/geometry_normal/$f" "$out/geometry_sanitize/$f"; then
    echo "compare_builds.sh: --demo-geometry's $f differs between the builds" >&2
    exit 1
  fi
done
echo "geometry demonstration identical"

jobs=${COMPARE_JOBS:-4}
status=0
printf '%s\n' i04 b01 o01 f01 | xargs -P "$jobs" -I @W@ sh -c '
  control=0
  [ @W@ = i04 ] && control=1
  cmake -DQMRACE="$1/game/qmrace" -DQMRACE_ACROSS="$2/game/qmrace" -DDATA="$3" -DWORLDS=@W@ \
    -DACROSS_FROM="$2/tests/programs/same_race" \
    -DCONTROL=$control -DWORKDIR="$4/@W@" -P "$5/tests/programs/qmrace_same_race.cmake" \
    >"$4/@W@.txt" 2>&1
  s=$?
  cat "$4/@W@.txt"
  exit $s' sh "$normal" "$sanitize" "$data" "$out" "$here" || status=1
if [ "$status" -ne 0 ]; then
  echo "compare_builds.sh: FAILED (see $out)" >&2
  exit 1
fi
echo "every output identical across runs and builds"
rm -rf "$out"
