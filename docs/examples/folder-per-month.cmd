@echo off
rem Makes a folder for this month, such as 2026-12, in FOLDER (made if
rem missing), else in a new temporary folder; prints its path.
rem usage: folder-per-month.cmd [FOLDER]
setlocal
set "FOLDER=%~1"
if "%FOLDER%"=="" set "FOLDER=%TEMP%\quendal-%RANDOM%%RANDOM%"
quendal /Y >nul
set YEAR=%errorlevel%
quendal /M >nul
set MONTH=%errorlevel%
if %MONTH% LSS 10 set MONTH=0%MONTH%
if not exist "%FOLDER%\%YEAR%-%MONTH%" mkdir "%FOLDER%\%YEAR%-%MONTH%"
echo %FOLDER%\%YEAR%-%MONTH%
