// A framework that will not start.
#include <platform/framework.h>

BOOL AfxWinInit(HINSTANCE /*instance*/, HINSTANCE /*previousInstance*/, LPWSTR /*commandLine*/,
                int /*showCommand*/) {
  return 0;
}
