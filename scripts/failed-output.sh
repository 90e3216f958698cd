#!/usr/bin/env bash
# Prints what each failed test of a CTest log said of its failures (GoogleTest's failure
# blocks, or the output's end for another kind of test), so a run's last lines name the
# cause and not only the test.
#   scripts/failed-output.sh <build dir>/Testing/Temporary/LastTest.log
set -euo pipefail
log="${1:?usage: failed-output.sh LastTest.log}"
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3; n = 0; inout = 0; next }
  /^Output:$/ { inout = 1; next }
  /^<end of output>$/ { inout = 0; next }
  inout { lines[++n] = $0; next }
  /^Test Failed\./ {
    print "== what " name " said of its failures"
    shown = 0
    for (i = 1; i <= n && shown < 150; i++) {
      if (lines[i] ~ /: Failure$/) {
        for (j = i; j <= n && j < i + 14 && shown < 150; j++) {
          if (j > i && (lines[j] ~ /^\[ +(RUN|OK|FAILED) +\]/ || lines[j] ~ /: Failure$/)) break
          if (lines[j] ~ /^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\.[0-9][0-9][0-9] \[/) continue
          print lines[j]; shown++
        }
      } else if (lines[i] ~ /^\[  FAILED  \]/ || lines[i] ~ /(AddressSanitizer|runtime error|terminate called|Segmentation|Aborted)/) {
        print lines[i]; shown++
      }
    }
    if (shown == 0) for (i = (n > 40 ? n - 39 : 1); i <= n; i++) print lines[i]
  }
' "$log"
