// Test clock for the Windows build, read from QUENDAL_TEST_CLOCK as the POSIX
// one is. The program reaches kernel32's GetLocalTime through its import
// pointer; defining that pointer here links this clock in its place.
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

extern "C" {
// The import table's own name.
void(__stdcall* __imp_GetLocalTime)(Reading*) = FixedLocalTime;
}
