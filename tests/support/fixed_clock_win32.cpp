// Test clock for the Windows build, read from QUENDAL_TEST_CLOCK as the POSIX
// one is. The program reaches kernel32's GetLocalTime through its import
// pointer; defining that pointer here links this clock in its place, and
// the import goes (the windows_test_clock test checks that it does).
#include <cstdio>
#include <cstdlib>

namespace {

struct Reading {
  unsigned short fields[8];
};

void __stdcall FixedLocalTime(Reading* record) {
  *record = Reading{};
  if (const char* reading = std::getenv("QUENDAL_TEST_CLOCK")) {
    unsigned short* f = record->fields;
    std::sscanf(reading, "%hu %hu %hu %hu %hu %hu %hu %hu", &f[0], &f[1], &f[2], &f[3], &f[4],
                &f[5], &f[6], &f[7]);
  }
}

}  // namespace

// The import pointer's own symbol, which the C name does not give on i686:
// there a C name takes a leading underscore, and a __stdcall import its
// argument bytes too.
#if defined(__i386__)
#define QUENDAL_IMPORT_SYMBOL "__imp__GetLocalTime@4"
#else
#define QUENDAL_IMPORT_SYMBOL "__imp_GetLocalTime"
#endif
extern "C" {
void(__stdcall* fixed_local_time_import)(Reading*) __asm__(QUENDAL_IMPORT_SYMBOL) = FixedLocalTime;
}
