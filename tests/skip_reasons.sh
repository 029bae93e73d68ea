#!/bin/sh
# Prints, after ctest's summary, why each skipped test of the last run in
# BUILD was skipped: a placeholder's "skipped: REASON" line, or the message
# of a GoogleTest skip (the lines after "FILE:LINE: Skipped").
log=${1:-build}/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3; out = 0; skipping = 0; next }
  /^Output:$/ { out = 1; getline; next }
  /^<end of output>$/ { out = 0; skipping = 0; next }
  !out { next }
  /^skipped: / { sub(/^skipped: /, ""); reasons[name] = $0; next }
  /: Skipped$/ { skipping = 1; next }
  skipping && (/^$/ || /^\[/) { skipping = 0; next }
  skipping { r = (name in reasons) ? reasons[name] "; " $0 : $0; reasons[name] = r; next }
  END {
    n = 0
    for (t in reasons) n++
    if (n == 0) exit
    print "Skipped, and why:"
    for (t in reasons) print "  " t ": " reasons[t] | "sort"
  }
' "$log"
