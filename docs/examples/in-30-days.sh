#!/bin/sh
# Prints the date 30 days from today, such as 2027-1-15.
days=$(quendal /E)
later=$(quendal /ED $((days + 30)))
echo "$later"
