// Stand-in for the application framework: the one application object, its
// start-up call and the exception it raises for a caller's error. The
// program uses nothing else of a framework.
#pragma once

#include <platform/system_types.h>

class CWinApp {
 public:
  // Registers itself as the application; there is exactly one.
  explicit CWinApp(LPCWSTR appName = nullptr) noexcept;
  ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  LPCWSTR m_pszAppName;
  HINSTANCE m_hInstance = nullptr;
  LPWSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = 0;
};

// The registered application object, or null before it is built.
CWinApp* AfxGetApp() noexcept;

// Records the module, the command line and the show state in the application
// object; nonzero when the framework is ready.
BOOL AfxWinInit(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                int showCommand);

class COleException {
 public:
  explicit COleException(SCODE code) noexcept : m_sc(code) {}
  SCODE m_sc;
};

[[noreturn]] void AfxThrowOleException(SCODE code);
