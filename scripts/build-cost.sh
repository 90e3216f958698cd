#!/usr/bin/env bash
# Measures what compiling costs: compiles a fixed sample of translation units from
# build/compile_commands.json without ccache and prints CPU seconds per 1,000 lines,
# then the headers the sample includes most often.
#   scripts/build-cost.sh [--build DIR] [--sample N] [--jobs J] [-- EXTRA COMPILER FLAGS]
# The sample is the N translation units whose paths hash lowest, so two runs on one tree
# compare, and a file added between two runs rarely changes the sample. A unity batch
# (<target>_unity/unity_N.cpp) is measured as the compiler is given it, and its lines
# are those of the project's sources it includes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build"
sample=40
jobs="$(nproc)"
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build_dir="$2"; shift ;;
    --sample) sample="$2"; shift ;;
    --jobs) jobs="$2"; shift ;;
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
cmake --build "$build_dir" --target kestrio_pch >/dev/null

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
