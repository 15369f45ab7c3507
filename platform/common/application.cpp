/*
 * Tracks the current application object from its construction to its destruction, and raises the
 * framework's exception.
 */
#include <platform/framework.h>

namespace {
// Set before any constructor runs, so the null cannot overwrite a global object's registration.
constinit CWinApp* registeredApp = nullptr;
}  // namespace

CWinApp::CWinApp(LPCWSTR appName) noexcept : m_pszAppName(appName) { registeredApp = this; }

CWinApp::~CWinApp() {
  if (registeredApp == this) {
    registeredApp = nullptr;
  }
}

CWinApp* AfxGetApp() noexcept { return registeredApp; }

void AfxThrowOleException(SCODE code) { throw COleException(code); }
