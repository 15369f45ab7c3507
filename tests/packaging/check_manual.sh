#!/bin/sh
# The manual page must format without a single warning from groff or mandoc.
# A checker that is not installed skips the test (exit 77) and says so.
set -eu
page=$1
for tool in groff mandoc; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
report=$( { groff -man -ww -z "$page"; mandoc -T lint "$page"; } 2>&1)
if [ -n "$report" ]; then
  printf '%s\n' "$report"
  exit 1
fi
