#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test through CTest.
#   scripts/test.sh             RelWithDebInfo build in build/; the every-control walk
#                               runs in build-sanitize/ (address + undefined behaviour)
#   scripts/test.sh --sanitize  address + undefined behaviour build in build-sanitize/
#   scripts/test.sh --tsan      thread sanitizer build in build-tsan/ of the threaded
#                               terminal tests only (the rest has no threads of its own)
#   extra arguments after -- go to ctest (e.g. -- -R Pricing)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

build_type=RelWithDebInfo
build_dir="$root/build"
ctest_args=()
build_targets=()
tsan_tests=(host_core_test terminal_bridge_test terminal_transaction_test terminal_batch_test terminal_batch_kit_test
            report_status_box_test terminal_channels_e2e_test
            terminal_device_groups_test terminal_manage_test)
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) build_type=Sanitize; build_dir="$root/build-sanitize" ;;
    --tsan)
      build_type=Tsan; build_dir="$root/build-tsan"
      build_targets=(--target "${tsan_tests[@]}")
      ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "test.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

t0=$(date +%s)
bash "$root/scripts/setup.sh"
t1=$(date +%s)

# ccache serves a clone in another folder too: paths hash relative to the source root.
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$build_dir" "${build_targets[@]}"
t2=$(date +%s)

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
if [ "$build_type" = Tsan ]; then
  export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$root/scripts/tsan.supp}"
  if [ ${#ctest_args[@]} -eq 0 ]; then
    ctest_args=(-R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$")
  fi
fi
set +e
if [ ${#ctest_args[@]} -eq 0 ] && [ "$build_type" != Tsan ]; then
  # The walk that presses every control of every screen runs in the address and
  # undefined-behaviour build: a use after free or a bad cast there ends the run. Its
  # build starts beside the suite, at low priority and with its jobs capped so the
  # suite's tests keep their cores and the memory holds; the walk follows its build.
  walk_pid=
  if [ "$build_type" = RelWithDebInfo ]; then
    walk_dir="$root/build-sanitize"
    walk_log="$build_dir/every_control_walk.log"
    walk_jobs="${KESTRIO_WALK_BUILD_JOBS:-$(( $(nproc) / 3 > 2 ? $(nproc) / 3 : 2 ))}"
    (
      w0=$(date +%s)
      nice -n 10 cmake -S "$root" -B "$walk_dir" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize >/dev/null &&
        nice -n 10 cmake --build "$walk_dir" -j"$walk_jobs" --target every_control_walk_backend_test kestrio-backend &&
        w1=$(date +%s) &&
        (cd "$walk_dir" && ctest --output-on-failure -R '^every_control_walk_backend_test$') &&
        echo "walk times: build $((w1 - w0)) s, walk $(($(date +%s) - w1)) s"
    ) >"$walk_log" 2>&1 &
    walk_pid=$!
  fi
  (cd "$build_dir" && ctest --output-on-failure -j"$(nproc)" -LE chaos)
  rc=$?
  echo "suite: $(($(date +%s) - t2)) s"
  if [ -n "$walk_pid" ]; then
    wait "$walk_pid"
    walk_rc=$?
    echo "== every-control walk (address + undefined behaviour build in $walk_dir)"
    cat "$walk_log"
    [ $walk_rc -ne 0 ] && echo "every-control walk: failed ($walk_rc)"
  fi
  # The crash-safety runs kill and restart stations on tight timings, so they run after
  # the rest, one at a time, on an otherwise idle machine.
  (cd "$build_dir" && ctest --output-on-failure -L chaos -E '^every_control_walk_backend_test$')
  chaos_rc=$?
  [ $rc -eq 0 ] && rc=$chaos_rc
  if [ -z "$walk_pid" ]; then
    (cd "$build_dir" && ctest --output-on-failure -R '^every_control_walk_backend_test$')
    walk_rc=$?
  fi
  [ $rc -eq 0 ] && rc=$walk_rc
else
  (cd "$build_dir" && ctest --output-on-failure -j"$(nproc)" "${ctest_args[@]}")
  rc=$?
fi
set -e
t3=$(date +%s)

echo "times: setup $((t1 - t0)) s, build $((t2 - t1)) s, tests $((t3 - t2)) s"
exit $rc
