// The system calls the program makes, with the contracts it relies on.
#pragma once

#include <platform/system_types.h>

// Fills the record with the local wall clock, milliseconds and day of week
// included; an all-zero record when the clock cannot be read as a date.
void GetLocalTime(LPSYSTEMTIME record);

// Writes the DATE of the record's date and time of day (whole seconds) and
// returns nonzero; returns 0 and leaves the destination alone when the
// record names no instant between years 100 and 9999.
INT SystemTimeToVariantTime(LPSYSTEMTIME record, DOUBLE* date);

// Fills the record with the date and the time of day, rounded to the nearest
// second, that the DATE names and returns nonzero; returns 0 for NaN and for
// anything outside 0100-01-01 00:00:00 to 9999-12-31 23:59:59.
INT VariantTimeToSystemTime(DOUBLE date, LPSYSTEMTIME record);

// The program's own module for a null name; null for any other name.
HMODULE GetModuleHandleW(LPCWSTR moduleName);

// The program's command line as wide text, each argument's bytes widened one
// by one and quoted where a blank or a quote would split it.
LPWSTR GetCommandLineW();
