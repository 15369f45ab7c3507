#!/bin/sh
# Makes a folder for this month, such as 2026-12, in FOLDER (made if
# missing), else in a new temporary folder; prints its path.
# The exit status keeps only 8 bits on Linux: read the printed values.
# usage: folder-per-month.sh [FOLDER]
folder=${1:-$(mktemp -d)}
year=$(quendal /Y)
month=$(quendal /M)
month_folder=$(printf '%s/%s-%02d' "$folder" "$year" "$month")
mkdir -p "$month_folder"
echo "$month_folder"
