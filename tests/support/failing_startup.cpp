// A framework that will not start, and a clock that must then stay unread.
#include <platform/framework.h>
#include <platform/system_calls.h>

#include <cstdlib>

BOOL AfxWinInit(HINSTANCE /*instance*/, HINSTANCE /*previousInstance*/, LPWSTR /*commandLine*/,
                int /*showCommand*/) {
  return 0;
}

void GetLocalTime(LPSYSTEMTIME /*record*/) { std::abort(); }
