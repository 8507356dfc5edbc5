#!/usr/bin/env bash
# Each library exports `main` and nothing else.
set -euo pipefail
status=0
for library in "$@"; do
  symbols=$(nm -D --defined-only "$library" | awk '{print $3}' | sort -u | tr '\n' ' ')
  if [ "$symbols" != "main " ]; then
    echo "$library exports: $symbols"
    status=1
  fi
done
exit $status
