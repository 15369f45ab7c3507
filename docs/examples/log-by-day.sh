#!/bin/sh
# Appends a line to a log file named after today, such as 2026-12-16.log.
today=$(quendal)
echo "job finished" >>"$today.log"
