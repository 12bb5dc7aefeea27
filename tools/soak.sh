#!/bin/sh
# tools/soak.sh BUILD_DIR [N]: a soak of N demo races (default 1000) in one
# qmrace process: headless, the start screen left idle so that the demo loop
# runs demo race after demo race, with a soak log (docs/formats.md). Prints the
# races run, wall time against the run's virtual time (30 pictures a second),
# the first log line whose engine heap figures differ from the first line's
# (else "heap steady"), the host's bytes in use (first, highest, last) and any
# sanitizer line. Exits 1 on any fault: a status other than 0, fewer lines
# than races, a heap that moved, a sanitizer report. The log, the console and
# stderr stay in BUILD_DIR/soak/. The GS draws on its default number of worker
# threads (adapting, up to the cores less one) unless QM_GS_THREADS fixes it:
# the same pictures, sooner.
set -u
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: tools/soak.sh BUILD_DIR [N=1000]" >&2
  exit 2
fi
build=$1
races=${2:-1000}
case $races in
  '' | *[!0-9]*) echo "soak.sh: N must be a whole number, not '$races'" >&2; exit 2 ;;
esac
qmrace=$build/game/qmrace
if [ ! -x "$qmrace" ] || [ ! -d "$build/data" ]; then
  echo "soak.sh: $build has no game/qmrace or data folder (cmake --build $build --target qmrace data)" >&2
  exit 2
fi
out=$build/soak
mkdir -p "$out"
log=$out/soak.log
rm -f "$log" "$out/console.txt" "$out/stderr.txt"

# Pad 0 presses cross once, early: the power-on memory-card screen takes it as its answer (the
# start screen ignores it); nothing else touches the pad, so every demo race runs its 90 s.
printf '0 0 plug\n120 0 press cross\n130 0 release cross\n' >"$out/pads.txt"
start=$(date +%s.%N)
"$qmrace" --headless --data "$build/data" --attract --races "$races" \
  --pads "$out/pads.txt" --soak-log "$log" \
  >"$out/console.txt" 2>"$out/stderr.txt"
status=$?
end=$(date +%s.%N)

fault=0
lines=0
[ -f "$log" ] && lines=$(wc -l <"$log")
echo "races: $lines of $races (qmrace status $status)"
[ "$status" -eq 0 ] || fault=1
[ "$lines" -eq "$races" ] || fault=1
if [ "$lines" -gt 0 ]; then
  awk -F '\t' -v start="$start" -v end="$end" '
    NR == 1 { heap = $3 FS $4 FS $5 FS $6; hostFirst = $7; hostMax = $7 }
    NR > 1 && !moved && ($3 FS $4 FS $5 FS $6) != heap { moved = $0 }
    { if ($7 + 0 > hostMax + 0) hostMax = $7; hostLast = $7; pictures = $8 }
    END {
      wall = end - start
      virtual = pictures / 30
      printf "wall time %.1f s, virtual time %.1f s: wall / virtual %.3f\n", wall, virtual, (virtual > 0 ? wall / virtual : 0)
      if (moved) {
        printf "heap moved: line 1 %s, then %s\n", heap, moved
      } else {
        print "heap steady"
      }
      printf "host bytes in use: first %s, max %s, last %s\n", hostFirst, hostMax, hostLast
      exit moved ? 1 : 0
    }' "$log" || fault=1
fi
if [ "$status" -ne 0 ]; then
  tail -5 "$out/stderr.txt"
fi
if grep -E "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: " "$out/stderr.txt"; then
  fault=1
else
  echo "no sanitizer lines"
fi
if [ "$fault" -ne 0 ]; then
  echo "soak.sh: FAILED (see $out)" >&2
  exit 1
fi
exit 0
