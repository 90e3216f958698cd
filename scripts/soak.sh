#!/usr/bin/env bash
# Runs the whole test suite (without the chaos round) several times over, many tests at
# once, beside a CPU-bound load of its own, and says which tests failed in how many rounds.
#   scripts/soak.sh [rounds] [jobs]     default: 3 rounds, twice the cores at once
#   KESTRIO_SOAK_LOAD=n                 busy processes beside the tests (default: the cores)
# Builds what is missing first (as test.sh does). Each round's log, the per-round JUnit
# files and, for every test that failed, the output of its first failure stay in
# build/soak/ (<test>.log). Exits non-zero when any test failed in any round.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

cores="$(nproc)"
rounds="${1:-3}"
jobs="${2:-$((cores * 2))}"
load="${KESTRIO_SOAK_LOAD:-$cores}"
build_dir="$root/build"
soak_dir="$build_dir/soak"

bash "$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir"

rm -rf "$soak_dir"
mkdir -p "$soak_dir"

# The load: one busy shell loop per process, stopped with the script.
load_pids=()
stop_load() {
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_load EXIT
for _ in $(seq 1 "$load"); do
  (while :; do :; done) &
  load_pids+=($!)
done

echo "soak: $rounds rounds, $jobs tests at once, $load busy processes, $cores cores"
export QT_QPA_PLATFORM=offscreen
t0=$(date +%s)
for round in $(seq 1 "$rounds"); do
  r0=$(date +%s)
  set +e
  (cd "$build_dir" && ctest -j"$jobs" -LE chaos --output-on-failure \
    --test-output-size-failed 4000000 --output-junit "$soak_dir/round-$round.xml") >"$soak_dir/round-$round.log" 2>&1
  set -e
  r1=$(date +%s)
  echo "soak: round $round: $(grep -E '^[0-9]+% tests passed' "$soak_dir/round-$round.log" || echo 'no summary'), \
$((r1 - r0)) s, load average $(cut -d' ' -f1-3 /proc/loadavg)"
done
t1=$(date +%s)
stop_load
trap - EXIT

# Per test: the rounds it failed in, and the output of its first failure.
python3 - "$soak_dir" "$rounds" "$((t1 - t0))" <<'EOF'
import os, sys, xml.etree.ElementTree as ET
soak_dir, rounds, wall = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
failed = {}  # test -> rounds failed
total = 0
for r in range(1, rounds + 1):
    path = os.path.join(soak_dir, f"round-{r}.xml")
    if not os.path.exists(path):
        print(f"soak: round {r} left no results")
        continue
    cases = ET.parse(path).getroot().iter("testcase")
    for case in cases:
        total += 1
        status = case.get("status", "")
        bad = case.find("failure") is not None or case.find("error") is not None or status == "fail"
        if not bad:
            continue
        name = case.get("name")
        failed.setdefault(name, []).append(r)
        if len(failed[name]) == 1:
            out = case.findtext("system-out") or ""
            with open(os.path.join(soak_dir, f"{name}.log"), "w") as f:
                f.write(f"# {name}: first failure, round {r}\n{out}")
print(f"soak: {total} test runs in {wall} s")
if not failed:
    print("soak: no test failed")
    sys.exit(0)
print("soak: failed tests (rounds failed of %d; first failure's output in %s/<test>.log):" % (rounds, soak_dir))
for name, rs in sorted(failed.items(), key=lambda kv: (-len(kv[1]), kv[0])):
    print(f"  {len(rs)}  {name}  (rounds {', '.join(map(str, rs))})")
sys.exit(1)
EOF
