// Test variant that replaces the kernel's clock and nothing else: linked
// with --wrap, clock_gettime reads QUENDAL_TEST_INSTANT (whole seconds since
// 1970-01-01 00:00 UTC), so that the real GetLocalTime, localtime_r and the
// zone files run on an instant that the test chooses. Unset: the call fails.
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
int ReadInstant(timespec* now) {
  const char* instant = std::getenv("QUENDAL_TEST_INSTANT");
  if (instant == nullptr) {
    return -1;
  }
  now->tv_sec = static_cast<time_t>(std::strtoll(instant, nullptr, 10));
  now->tv_nsec = 0;
  return 0;
}
}  // namespace

// Kept through LTO, which cannot see that the linker's --wrap calls them.
// NOLINTBEGIN(bugprone-reserved-identifier)
#if __TIMESIZE == 32
// glibc's own time_t has 32 bits here: a 64-bit caller, as this file is, calls
// __clock_gettime64, and clock_gettime is left to callers built with a 32-bit
// time_t (libstdc++.a, parts of glibc), whose struct this file's timespec
// would overrun. Such a caller stops the test instead.
extern "C" [[gnu::used]] int __wrap_clock_gettime(clockid_t /*clock*/, void* /*now*/) {
  std::fputs(
      "quendal_kernel_clock: clock_gettime called with a 32-bit time_t; only "
      "__clock_gettime64 is replaced\n",
      stderr);
  std::abort();
}
extern "C" [[gnu::used]] int __wrap___clock_gettime64(clockid_t /*clock*/, timespec* now) {
  return ReadInstant(now);
}
#else
extern "C" [[gnu::used]] int __wrap_clock_gettime(clockid_t /*clock*/, timespec* now) {
  return ReadInstant(now);
}
#endif
// NOLINTEND(bugprone-reserved-identifier)
