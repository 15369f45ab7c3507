@echo off
rem Prints the date 30 days from today, such as 2027-1-15.
quendal /E >nul
set /a LATER=%errorlevel% + 30
quendal /ED %LATER%
