/*
 * Copies the start-up values into the registered application object, if any, and reports success
 * either way.
 */
#include <platform/framework.h>

BOOL AfxWinInit(HINSTANCE instance, HINSTANCE /*previousInstance*/, LPWSTR commandLine,
                int showCommand) {
  if (CWinApp* app = AfxGetApp()) {
    app->m_hInstance = instance;
    app->m_lpCmdLine = commandLine;
    app->m_nCmdShow = showCommand;
  }
  return 1;
}
