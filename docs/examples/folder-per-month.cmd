@echo off
rem Makes a folder for this month, such as 2026-12, and names it.
quendal /Y >nul
set YEAR=%errorlevel%
quendal /M >nul
set MONTH=%errorlevel%
if %MONTH% LSS 10 set MONTH=0%MONTH%
if not exist "%YEAR%-%MONTH%" mkdir "%YEAR%-%MONTH%"
echo %YEAR%-%MONTH%
