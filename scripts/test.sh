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
failure_logs=("$build_dir/Testing/Temporary/LastTest.log")
if [ ${#ctest_args[@]} -eq 0 ] && [ "$build_type" != Tsan ]; then
  # The walk that presses every control of every screen runs in the address and
  # undefined-behaviour build, in three parts side by side: a use after free or a bad
  # cast there ends the run. Its
  # build starts beside the suite, at low priority and with its jobs capped so the
  # suite's tests keep their cores and the memory holds; the walk follows its build, still
  # beside the suite when the build was quick. A build still running when the suite ends
  # is stopped and finished with every core (ninja goes on where it stopped).
  walk_pid=
  if [ "$build_type" = RelWithDebInfo ]; then
    walk_dir="$root/build-sanitize"
    walk_log="$build_dir/every_control_walk.log"
    walk_built="$build_dir/every_control_walk.built"
    walk_jobs="${KESTRIO_WALK_BUILD_JOBS:-$(( $(nproc) / 3 > 2 ? $(nproc) / 3 : 2 ))}"
    rm -f "$walk_built"
    # A session of its own, so the whole build can be stopped at once.
    setsid bash -c '
      nice -n 10 cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize >/dev/null &&
        nice -n 10 cmake --build "$2" -j"$3" --target every_control_walk_backend_test kestrio-backend &&
        touch "$4" &&
        cd "$2" && ctest --output-on-failure -j3 -R "^every_control_walk_backend_test"
    ' walk "$root" "$walk_dir" "$walk_jobs" "$walk_built" >"$walk_log" 2>&1 &
    walk_pid=$!
  fi
  (cd "$build_dir" && ctest --output-on-failure -j"$(nproc)" -LE chaos)
  rc=$?
  cp "$build_dir/Testing/Temporary/LastTest.log" "$build_dir/suite-last-test.log" 2>/dev/null
  failure_logs=("$build_dir/suite-last-test.log" "$build_dir/Testing/Temporary/LastTest.log")
  [ -n "$walk_pid" ] && failure_logs+=("$walk_dir/Testing/Temporary/LastTest.log")
  echo "suite: $(($(date +%s) - t2)) s"
  if [ -n "$walk_pid" ]; then
    if [ ! -e "$walk_built" ] && kill -0 "$walk_pid" 2>/dev/null; then
      kill -TERM -- "-$walk_pid" 2>/dev/null
      wait "$walk_pid"
      cat "$walk_log"
      echo "== every-control walk: its build goes on with every core"
      cmake -S "$root" -B "$walk_dir" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize >/dev/null &&
        cmake --build "$walk_dir" --target every_control_walk_backend_test kestrio-backend &&
        (cd "$walk_dir" && ctest --output-on-failure -j3 -R '^every_control_walk_backend_test')
      walk_rc=$?
    else
      wait "$walk_pid"
      walk_rc=$?
      echo "== every-control walk (address + undefined behaviour build in $walk_dir)"
      cat "$walk_log"
    fi
    [ $walk_rc -ne 0 ] && echo "every-control walk: failed ($walk_rc)"
    echo "suite and walk: $(($(date +%s) - t2)) s"
  fi
  # The crash-safety runs kill and restart stations on tight timings, so they run after
  # the rest, one at a time, on an otherwise idle machine.
  (cd "$build_dir" && ctest --output-on-failure -L chaos -E '^every_control_walk_backend_test')
  chaos_rc=$?
  [ $rc -eq 0 ] && rc=$chaos_rc
  if [ -z "$walk_pid" ]; then
    (cd "$build_dir" && ctest --output-on-failure -j3 -R '^every_control_walk_backend_test')
    walk_rc=$?
  fi
  [ $rc -eq 0 ] && rc=$walk_rc
else
  (cd "$build_dir" && ctest --output-on-failure -j"$(nproc)" "${ctest_args[@]}")
  rc=$?
fi
set -e
t3=$(date +%s)

# The failures again at the end, where a reader of the run's last lines finds them.
if [ $rc -ne 0 ]; then
  for log in "${failure_logs[@]}"; do
    bash "$root/scripts/failed-output.sh" "$log" || true
  done
fi

echo "times: setup $((t1 - t0)) s, build $((t2 - t1)) s, tests $((t3 - t2)) s"
exit $rc
