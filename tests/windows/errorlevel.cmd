@echo off
rem Reads the year and a date through %errorlevel%, as a script would.
quendal /Y >nul
set YEAR=%errorlevel%
quendal /ED 14310 >nul
set PACKED=%errorlevel%
echo year %YEAR%, day 14310 is %PACKED%
