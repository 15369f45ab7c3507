// Test variant that replaces the kernel's clock and nothing else: linked
// with --wrap, clock_gettime reads QUENDAL_TEST_INSTANT (whole seconds since
// 1970-01-01 00:00 UTC), so that the real GetLocalTime, localtime_r and the
// zone files run on an instant that the test chooses. Unset: the call fails.
#include <cstdlib>
#include <ctime>

namespace {
int ReadInstant(timespec* now) {
  const char* instant = std::getenv("QUENDAL_TEST_INSTANT");
  if (instant == nullptr) {
    return -1;
  }
  // Narrowed here exactly as a 32-bit time_t would narrow the kernel's count.
  now->tv_sec = static_cast<time_t>(std::strtoll(instant, nullptr, 10));
  now->tv_nsec = 0;
  return 0;
}
}  // namespace

// With a 64-bit time_t on a 32-bit target, glibc names the call
// __clock_gettime64; elsewhere it is clock_gettime itself. Kept through LTO,
// which cannot see that the linker's --wrap calls them.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" [[gnu::used]] int __wrap_clock_gettime(clockid_t /*clock*/, timespec* now) {
  return ReadInstant(now);
}
extern "C" [[gnu::used]] int __wrap___clock_gettime64(clockid_t /*clock*/, timespec* now) {
  return ReadInstant(now);
}
// NOLINTEND(bugprone-reserved-identifier)
