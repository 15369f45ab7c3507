#!/bin/sh
# The manual page must format without a single warning from groff or mandoc.
set -eu
page=$1
report=$( { groff -man -ww -z "$page"; mandoc -T lint "$page"; } 2>&1)
if [ -n "$report" ]; then
  printf '%s\n' "$report"
  exit 1
fi
