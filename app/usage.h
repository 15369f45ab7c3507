#pragma once

// Writes the help screen to standard output and flushes it.
void PrintUsage();
