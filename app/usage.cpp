/*
 * Prints the fixed help screen as a run of printf calls and flushes once at the end.
 */
#include "usage.h"

#include <cstdio>

// QUENDAL_VERSION is joined to its neighbours at compile time, so it must be a string literal, and
// a percent sign in it would be read as a conversion.
void PrintUsage() {
  // QUENDAL_VERSION is project()'s, defined by app/CMakeLists.txt.
  std::printf("\n                            Quendal v" QUENDAL_VERSION "\n\n");
  std::printf("                    USAGE: quendal [/ARGUMENT]\n\n");
  std::printf("      /YMD: yyyy-mm-dd\n");
  std::printf("      /YDM: yyyy-dd-mm\n");
  std::printf("      /MDY: mm-dd-yyyy\n");
  std::printf("      /DMY: dd-mm-yyyy\n");
  std::printf("      /MYD: mm-yyyy-dd\n");
  std::printf("      /DYM: dd-yyyy-mm\n\n");
  // These texts are printf formats: the doubled signs print as %errorlevel%.
  std::printf("      /Y: print and return Year  (to use %%errorlevel%%)\n");
  std::printf("      /M: print and return Month (to use %%errorlevel%%)\n");
  std::printf("      /D: print and return Day   (to use %%errorlevel%%)\n\n");
  std::printf("      /E: print and return the number of days elapsed since 1970-01-01\n\n");
  std::printf("      /ED xxxxx : when input xxxxx (days elapsed since 1970-01-01),\n");
  std::printf("                  print and return in yyyy-mm-dd\n\n");
  std::fflush(stdout);
}
