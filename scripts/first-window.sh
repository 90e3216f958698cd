#!/usr/bin/env bash
# Times what a new user waits for: from `scripts/run.sh` to the program's window, first
# from a fresh clone with an empty compiler cache (cold), then once more in that clone
# with nothing changed (warm). The program closes as soon as its window is shown.
#   scripts/first-window.sh [--warm-only] [--keep]
#     --warm-only  skip the cold run: clone, build once untimed with the usual compiler
#                  cache, then time the warm run
#     --keep       leave the clone, its build and its cache in the temporary folder
# The clone is of the committed HEAD: changes not yet committed are not in it.
# Everything runs in a temporary folder of its own: the clone, the compiler cache of the
# cold run (CCACHE_DIR; the usual cache is neither read nor changed), the database
# cluster and the gateway's data (XDG_DATA_HOME), on ports of its own, so a Kestrio
# already running on this machine is not touched.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the build's jobs (otherwise Ninja's default).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

warm_only=""
keep=""
for arg in "$@"; do
  case "$arg" in
    --warm-only) warm_only=1 ;;
    --keep) keep=1 ;;
    *) echo "first-window.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrio-first-window.XXXXXX")"
cleanup() {
  if [ -z "$keep" ]; then rm -rf "$work"; else echo "first-window: kept $work"; fi
}
trap cleanup EXIT

git clone -q --no-hardlinks "$root" "$work/kestrio"
[ -z "$warm_only" ] && export CCACHE_DIR="$work/ccache"
export XDG_DATA_HOME="$work/data"
# As root the cluster belongs to the "postgres" user, who must reach its folder.
chmod 755 "$work"
export KESTRIO_PG_DIR="$work/pg"
export KESTRIO_PG_PORT="${KESTRIO_PG_PORT:-55329}"
export KESTRIO_PORT="${KESTRIO_PORT:-55321}"
export KESTRIO_ZELMORA_PORT="${KESTRIO_ZELMORA_PORT:-55180}"
export KESTRIO_CLOSE_WHEN_SHOWN=1
# The window is drawn offscreen: what is timed is the build and the start, not a display.
export QT_QPA_PLATFORM=offscreen

# run.sh's output, with the moment of the window line written down as it passes.
run_once() {
  local name="$1"
  local t0
  t0=$(date +%s.%N)
  set +e
  bash "$work/kestrio/scripts/run.sh" 2>&1 | while IFS= read -r line; do
    printf '%s\n' "$line" >>"$work/$name.log"
    case "$line" in
      *"window shown"*) date +%s.%N >"$work/$name.shown" ;;
    esac
  done
  set -e
  if [ ! -s "$work/$name.shown" ]; then
    echo "first-window: the program's window was not shown in the $name run; its output:" >&2
    tail -40 "$work/$name.log" >&2
    exit 1
  fi
  python3 -c 'import sys; print(f"{float(sys.argv[2]) - float(sys.argv[1]):.1f}")' "$t0" "$(cat "$work/$name.shown")"
}

cores="$(nproc)"
echo "first-window: $cores cores, build jobs ${CMAKE_BUILD_PARALLEL_LEVEL:-ninja default}, load $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -z "$warm_only" ]; then
  cold="$(run_once cold)"
  echo "first-window: cold (fresh clone, empty compiler cache): $cold s to the window," \
    "$(grep -c '^\[[0-9]*/[0-9]*\]' "$work/cold.log" || true) build steps"
else
  (cd "$work/kestrio" && bash scripts/run.sh >"$work/untimed.log" 2>&1) || {
    echo "first-window: the untimed first run failed; its output:" >&2
    tail -40 "$work/untimed.log" >&2
    exit 1
  }
fi
warm="$(run_once warm)"
echo "first-window: warm (the same clone again, nothing changed): $warm s to the window," \
  "$(grep -c '^\[[0-9]*/[0-9]*\]' "$work/warm.log" || true) build steps"
echo "first-window: load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
