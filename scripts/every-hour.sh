#!/usr/bin/env bash
# Runs tests once with the clock at each hour of a day (UTC), to show that no verdict
# depends on when the suite runs. The clock is moved by libfaketime in every process a
# test starts (the gateway and its PostgreSQL too); the hour's minutes stay the real ones.
#   scripts/every-hour.sh [build dir] [-- ctest arguments]    (default: every test outside
#   the chaos label, in build/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build_dir="$1"; shift; fi
[ "${1:-}" = "--" ] && shift
ctest_args=("$@")
[ ${#ctest_args[@]} -eq 0 ] && ctest_args=(-LE chaos)

lib=$(find /usr/lib -name 'libfaketimeMT.so.1' 2>/dev/null | head -n 1)
if [ -z "$lib" ]; then
  echo "every-hour: libfaketime is missing (scripts/setup.sh installs the package faketime)" >&2
  exit 2
fi

export QT_QPA_PLATFORM=offscreen
failed=()
for hour in $(seq 0 23); do
  now=$((10#$(date -u +%H)))
  offset=$((hour - now))
  sign=$([ $offset -ge 0 ] && echo + || echo "")
  echo "== $(printf '%02d' "$hour"):xx UTC (clock moved ${sign}${offset} h)"
  if ! (cd "$build_dir" && LD_PRELOAD="$lib" FAKETIME="${sign}${offset}h" \
        ctest --output-on-failure -j"$(nproc)" "${ctest_args[@]}"); then
    failed+=("$hour")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "every-hour: failed at hour(s) ${failed[*]} UTC" >&2
  exit 1
fi
echo "every-hour: every hour passed"
