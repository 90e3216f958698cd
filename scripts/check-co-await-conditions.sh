#!/usr/bin/env bash
# Fails when a C++ source awaits inside an if or while condition: "if (co_await f())",
# "if (!co_await f())", "while (co_await f())", or after && and || in one. g++ 12 has
# resumed such a coroutine through a wrong frame. The awaited value goes into a named
# variable first instead: "const bool ok = co_await f(); if (!ok) ...".
#   scripts/check-co-await-conditions.sh DIR...
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 DIR..." >&2
  exit 2
fi
# "if (" or "while (", then the condition's text (one level of parentheses inside it),
# then co_await before the condition closes.
pattern='\b(if|while)\s*\((?:[^;{}()]|\([^;{}()]*\))*\(*\bco_await\b'
status=0
found=$(grep -rnP --include='*.cpp' --include='*.h' "$pattern" "$@") || status=$?
case $status in
  0)
    echo "$found"
    echo "co_await inside a condition: $(printf '%s\n' "$found" | wc -l) place(s); await into a named variable first"
    exit 1
    ;;
  1) exit 0 ;;
  *)
    echo "the search itself failed (status $status)" >&2
    exit 2
    ;;
esac
