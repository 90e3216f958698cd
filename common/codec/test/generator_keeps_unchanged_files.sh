#!/usr/bin/env bash
# A generator run whose output text has not changed must leave the files as they were
# (same inode and time, so the build sees nothing new); a changed table must replace them.
#   generator_keeps_unchanged_files.sh <kestrio_message_generator> <sample table.json>
set -euo pipefail
generator="$1"
table="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

run() {
  "$generator" messages "$1" "$dir/sample_messages.h" poslink/sample_messages.h "$dir/sample_messages_1.cpp"
}
# Inode and modification time; the pause before a run lets a rewrite show in the time
# even on a file system that keeps times in coarse steps.
stamps() { stat -c '%i:%.9Y' "$dir/sample_messages.h" "$dir/sample_messages_1.cpp" | tr '\n' ' '; }

run "$table"
first="$(stamps)"
cp "$dir/sample_messages.h" "$dir/header_before"
sleep 0.05
run "$table"
second="$(stamps)"
if [ "$first" != "$second" ]; then
  echo "FAIL: an unchanged run rewrote its files ($first -> $second)"; exit 1
fi

# The same table with one field renamed: both files change.
sed 's/"transactionAmount"/"saleAmount"/' "$table" > "$dir/changed.json"
sleep 0.05
run "$dir/changed.json"
third="$(stamps)"
for i in 1 2; do
  if [ "$(echo "$second" | cut -d' ' -f$i)" = "$(echo "$third" | cut -d' ' -f$i)" ]; then
    echo "FAIL: a changed table left output $i in place"; exit 1
  fi
done
grep -q saleAmount "$dir/sample_messages.h" || { echo "FAIL: the new header lacks the renamed field"; exit 1; }
if cmp -s "$dir/header_before" "$dir/sample_messages.h"; then echo "FAIL: header text unchanged"; exit 1; fi
if ls "$dir"/*.part >/dev/null 2>&1; then echo "FAIL: a partial file was left behind"; exit 1; fi
echo "ok: unchanged output kept, changed output replaced"
