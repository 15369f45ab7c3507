// A clock that must stay unread: reading it ends the process abnormally.
#include <platform/system_calls.h>

#include <cstdlib>

void GetLocalTime(LPSYSTEMTIME /*record*/) { std::abort(); }
