@echo off
rem Appends a line to a log file named after today, such as 2026-12-16.log, in
rem FOLDER (made if missing), else in a new temporary folder; prints its path.
rem usage: log-by-day.cmd [FOLDER]
setlocal
set "FOLDER=%~1"
if "%FOLDER%"=="" set "FOLDER=%TEMP%\quendal-%RANDOM%%RANDOM%"
if not exist "%FOLDER%" mkdir "%FOLDER%"
for /f %%d in ('quendal') do set TODAY=%%d
echo job finished>>"%FOLDER%\%TODAY%.log"
echo %FOLDER%\%TODAY%.log
