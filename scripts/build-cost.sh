#!/usr/bin/env bash
# Measures what compiling costs: compiles a fixed sample of translation units from
# build/compile_commands.json without ccache and prints CPU seconds per 1,000 lines,
# then the headers the sample includes most often.
#   scripts/build-cost.sh [--build DIR] [--sample N] [--jobs J] [-- EXTRA COMPILER FLAGS]
#   scripts/build-cost.sh --largest N [--runs R | --instructions] [--build DIR] [--jobs J] [-- FLAGS]
# --largest compiles instead the N largest application sources (app/, by line count, no
# tests), each alone with the flags and precompiled header of the unit that compiles it,
# and the fixed scripts/build-cost-reference.cpp with the same flags but no precompiled
# header; every source R times (3 by default) and the reference 3R times, the medians
# counting. It prints each source's CPU seconds per 1,000 lines and the sources' CPU per
# line as a ratio of the reference's, a figure that moves less with the machine's load.
# --instructions counts instead the instructions the compiler runs (valgrind's
# cachegrind, once per file): ten times slower, but the same on every run, where CPU
# seconds drift by a quarter with the machine's speed. It does not see the system time
# spent reading the precompiled header.
# The sample is the N translation units whose paths hash lowest, so two runs on one tree
# compare, and a file added between two runs rarely changes the sample. A unity batch
# (<target>_unity/unity_N.cpp) is measured as the compiler is given it, and its lines
# are those of the project's sources it includes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build"
sample=40
jobs="$(nproc)"
largest=0
runs=3
instructions=0
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build_dir="$2"; shift ;;
    --sample) sample="$2"; shift ;;
    --jobs) jobs="$2"; shift ;;
    --largest) largest="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --instructions) instructions=1 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "build-cost.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "build-cost.sh: no $build_dir/compile_commands.json; configure a build first" >&2
  exit 2
fi
# The precompiled header must exist, as in a real build.
cmake --build "$build_dir" --target kestrio_pch kestrio_pch_ui kestrio_pch_test kestrio_pch_ui_test >/dev/null

if [ "$largest" -gt 0 ]; then
  if [ "$instructions" = 1 ] && ! command -v valgrind >/dev/null; then
    echo "build-cost.sh: --instructions needs valgrind (scripts/setup.sh installs it)" >&2
    exit 2
  fi
  exec python3 - "$root" "$build_dir" "$largest" "$jobs" "$runs" "$instructions" "${extra[@]}" <<'EOF'
import glob, json, os, re, shlex, shutil, sys, tempfile, statistics
from concurrent.futures import ThreadPoolExecutor

root, build_dir = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
largest, jobs, runs, extra = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[7:]
instructions = sys.argv[6] == "1"
if instructions:
    runs = 1
unit = "G instructions" if instructions else "s"
reference = os.path.join(root, "scripts", "build-cost-reference.cpp")
entries = json.load(open(os.path.join(build_dir, "compile_commands.json")))
unity_name = re.compile(r"/([^/]+)_unity/unity_\d+\.cpp$")
test_source = re.compile(r"(_test|_shots|_bench)\.cpp$|/test/|test_support|fixture")
test_target = re.compile(r"(_test|_shots|_bench|_tests|_screenshots)$")

def compiler_args(e):
    args = shlex.split(e["command"])
    # Drop a launcher (cmake -E env ... ccache) and keep the compiler on.
    while args and not re.search(r"(c\+\+|g\+\+|clang\+\+)$", args[0]):
        args.pop(0)
    return args

def target_of(e, args):
    m = unity_name.search(e["file"])
    if m:
        return m.group(1)
    m = re.search(r"CMakeFiles/([^/]+)\.dir/", args[args.index("-o") + 1])
    return m.group(1) if m else ""

# Every application source and the unit that compiles it: itself, or its unity batch.
units = {}
for e in entries:
    path = os.path.realpath(e["file"])
    args = compiler_args(e)
    if test_target.search(target_of(e, args)):
        continue
    if unity_name.search(path):
        inside = []
        for line in open(path, errors="replace"):
            m = re.match(r'#include "(.*)"', line)
            if m and not m.group(1).startswith("../"):
                inside.append(os.path.join(root, m.group(1)))
    else:
        inside = [path]
    for f in inside:
        rel = os.path.relpath(f, root)
        if rel.startswith("app/") and f.endswith(".cpp") and not test_source.search(rel):
            units.setdefault(f, (e["directory"], args))

def line_count(f):
    return sum(1 for _ in open(f, errors="replace"))

picked = sorted(units, key=lambda f: (-line_count(f), f))[:largest]
out_dir = tempfile.mkdtemp(prefix="kestrio-build-cost-")

def command_for(args, source, obj, pch):
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        # The reference reads only the standard library: no precompiled header.
        if not pch and a == "-include":
            skip = True
            continue
        if not pch and a in ("-Winvalid-pch", "-fpch-preprocess"):
            continue
        out.append(a)
    out[out.index("-c") + 1] = source
    out[out.index("-o") + 1] = obj
    return out + extra

work = [(f, *units[f], True) for f in picked for _ in range(runs)]
work += [(reference, *units[picked[0]], False) for _ in range(1 if instructions else max(3 * runs, 5))]

def run(idx_job):
    idx, (source, directory, args, pch) = idx_job
    obj = os.path.join(out_dir, f"{idx}.o")
    cmd = command_for(args, source, obj, pch)
    if instructions:
        cmd = ["valgrind", "--tool=cachegrind", "--cache-sim=no", "--trace-children=yes",
               f"--cachegrind-out-file={obj}.cg.%p"] + cmd
    pid = os.fork()
    if pid == 0:
        os.chdir(directory)
        fd = os.open(obj + ".log", os.O_WRONLY | os.O_CREAT)
        os.dup2(fd, 2)
        os.execvp(cmd[0], cmd)
    _, status, ru = os.wait4(pid, 0)
    rc = os.waitstatus_to_exitcode(status)
    log = open(obj + ".log", errors="replace").read()
    if rc != 0:
        sys.stderr.write(log)
    cost = ru.ru_utime + ru.ru_stime
    if instructions:
        # The driver, the compiler proper and the assembler each report their own.
        cost = sum(int(n.replace(",", "")) for n in re.findall(r"I\s+refs:\s+([\d,]+)", log)) / 1e9
    for f in [obj, obj + ".log"] + glob.glob(obj + ".cg.*"):
        if os.path.exists(f):
            os.unlink(f)
    return source, cost, rc

# Interleaved, so load that comes and goes falls on the sources and the reference alike.
order = list(enumerate(work))
order = order[::2] + order[1::2]
with ThreadPoolExecutor(jobs) as pool:
    results = list(pool.map(run, order))
shutil.rmtree(out_dir, ignore_errors=True)

times, failed = {}, set()
for source, cpu, rc in results:
    times.setdefault(source, []).append(cpu)
    if rc != 0:
        failed.add(os.path.relpath(source, root))
ref_cpu = statistics.median(times[reference])
ref_lines = line_count(reference)
ref_per_line = ref_cpu / ref_lines
print(f"largest {len(picked)} of {len(units)} application sources, "
      + ("counting instructions, one run each" if instructions else f"{runs} run(s) each, the median counts"))
if extra:
    print("extra flags: " + " ".join(extra))
total_cpu = total_lines = 0
for f in picked:
    cpu, lines = statistics.median(times[f]), line_count(f)
    total_cpu += cpu
    total_lines += lines
    print(f"  {cpu:6.2f} {unit} {lines:5d} lines {cpu / lines * 1000:6.2f} {unit}/1,000 lines  "
          f"ratio {cpu / lines / ref_per_line:.3f}  {os.path.relpath(f, root)}")
print(f"reference: {ref_cpu:.2f} {unit}, {ref_lines} lines, {ref_per_line * 1000:.2f} {unit}/1,000 lines "
      f"(runs: {', '.join(f'{t:.2f}' for t in sorted(times[reference]))})")
per_line = total_cpu / total_lines
print(f"sources: {total_cpu:.1f} {unit}, {total_lines} lines, {per_line * 1000:.2f} {unit}/1,000 lines")
print(f"ratio to the reference per line: {per_line / ref_per_line:.3f}")
if failed:
    print("failed to compile: " + ", ".join(sorted(failed)))
    sys.exit(1)
EOF
fi

exec python3 - "$root" "$build_dir" "$sample" "$jobs" "${extra[@]}" <<'EOF'
import json, os, re, shlex, shutil, subprocess, sys, tempfile, resource, collections, hashlib
from concurrent.futures import ThreadPoolExecutor

root, build_dir = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
sample, jobs, extra = int(sys.argv[3]), int(sys.argv[4]), sys.argv[5:]
entries = json.load(open(os.path.join(build_dir, "compile_commands.json")))
unity_name = re.compile(r"_unity/unity_\d+\.cpp$")
def sources_of(e):
    """The project's sources a translation unit compiles: itself, or a batch's includes."""
    path = os.path.realpath(e["file"])
    if not unity_name.search(path):
        return [path]
    inside = []
    for line in open(path, errors="replace"):
        m = re.match(r'#include "(.*)"', line)
        # Batches include the project's sources from the source root, the moc file relatively.
        if m and not m.group(1).startswith("../"):
            inside.append(os.path.join(root, m.group(1)))
    return inside
# Only the project's own sources and the batches of them: other generated files in the
# build tree vary with the build.
src = [e for e in entries
       if e["file"].endswith(".cpp") and os.path.realpath(e["file"]).startswith(root + "/")
       and (not os.path.realpath(e["file"]).startswith(build_dir + "/")
            or unity_name.search(e["file"]))]
def rel_name(e):
    path = os.path.realpath(e["file"])
    return os.path.relpath(path, build_dir if path.startswith(build_dir + "/") else root)
def rank(e):
    return hashlib.sha1(rel_name(e).encode()).hexdigest()
picked = sorted(sorted(src, key=rank)[:sample], key=lambda e: e["file"])
out_dir = tempfile.mkdtemp(prefix="kestrio-build-cost-")

def command(e, obj):
    args = shlex.split(e["command"])
    # Drop the ccache launcher (cmake -E env ... ccache) and keep the compiler on.
    while args and not re.search(r"(c\+\+|g\+\+|clang\+\+)$", args[0]):
        args.pop(0)
    i = args.index("-o")
    args[i + 1] = obj
    return args + extra + ["-H"]

def run(idx_e):
    idx, e = idx_e
    obj = os.path.join(out_dir, f"{idx}.o")
    args = command(e, obj)
    pid = os.fork()
    if pid == 0:
        os.chdir(e["directory"])
        fd = os.open(obj + ".h", os.O_WRONLY | os.O_CREAT)
        os.dup2(fd, 2)
        os.execvp(args[0], args)
    _, status, ru = os.wait4(pid, 0)
    cpu = ru.ru_utime + ru.ru_stime
    headers = collections.Counter()
    for line in open(obj + ".h", errors="replace"):
        m = re.match(r"^\.+ (\S+)$", line.rstrip())
        if m:
            headers[os.path.normpath(m.group(1))] += 1
    inside = sources_of(e)
    lines = sum(sum(1 for _ in open(f, errors="replace")) for f in inside)
    name = rel_name(e) + (f" ({len(inside)} files)" if unity_name.search(e["file"]) else "")
    return name, lines, cpu, ru.ru_maxrss, os.waitstatus_to_exitcode(status), headers, len(inside)

with ThreadPoolExecutor(jobs) as pool:
    results = list(pool.map(run, enumerate(picked)))
shutil.rmtree(out_dir, ignore_errors=True)

total_lines = sum(r[1] for r in results)
total_cpu = sum(r[2] for r in results)
failed = [r[0] for r in results if r[4] != 0]
top = root
print(f"sample: {len(results)} of {len(src)} translation units, "
      f"{sum(r[6] for r in results)} source files, {total_lines} lines")
if extra:
    print("extra flags: " + " ".join(extra))
print(f"compile CPU: {total_cpu:.1f} s, {total_cpu / max(total_lines, 1) * 1000:.1f} s per 1,000 lines")
print("slowest files:")
for f, lines, cpu, rss, rc, _, _ in sorted(results, key=lambda r: -r[2])[:8]:
    print(f"  {cpu:6.1f} s {rss // 1024:5d} MB {lines:5d} lines  {f}")
counts = collections.Counter()
for r in results:
    for h in r[5]:
        counts[h] += 1
print("headers most included (files of the sample that include each, directly or not):")
for h, n in counts.most_common(15):
    print(f"  {n:4d}  {os.path.relpath(h, top) if h.startswith(top) else h}")
if failed:
    print("failed to compile: " + ", ".join(failed))
    sys.exit(1)
EOF
