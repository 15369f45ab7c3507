@echo off
rem Appends a line to a log file named after today, such as 2026-12-16.log.
for /f %%d in ('quendal') do set TODAY=%%d
echo job finished>>"%TODAY%.log"
