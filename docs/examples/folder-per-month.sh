#!/bin/sh
# Makes a folder for this month, such as 2026-12, and names it.
# The exit status keeps only 8 bits on Linux: read the printed values.
year=$(quendal /Y)
month=$(quendal /M)
folder=$(printf '%s-%02d' "$year" "$month")
mkdir -p "$folder"
echo "$folder"
