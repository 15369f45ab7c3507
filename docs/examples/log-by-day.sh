#!/bin/sh
# Appends a line to a log file named after today, such as 2026-12-16.log, in
# FOLDER (made if missing), else in a new temporary folder; prints its path.
# usage: log-by-day.sh [FOLDER]
folder=${1:-$(mktemp -d)}
mkdir -p "$folder"
today=$(quendal)
echo "job finished" >>"$folder/$today.log"
echo "$folder/$today.log"
