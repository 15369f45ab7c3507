#include <platform/system_calls.h>

#include "command_line.h"

namespace {

int capturedArgc = 0;
char** capturedArgv = nullptr;

// glibc hands every initializer in .init_array the process's arguments, so
// the command line is had without reading /proc or the environment.
void CaptureArguments(int argc, char** argv, char** /*envp*/) {
  capturedArgc = argc;
  capturedArgv = argv;
}
using Initializer = void (*)(int, char**, char**);
[[gnu::section(".init_array"), gnu::used]] Initializer captureArguments = &CaptureArguments;

struct Module {};
Module programModule;

}  // namespace

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  return moduleName == nullptr ? reinterpret_cast<HMODULE>(&programModule) : nullptr;
}

// Built at the first call and kept for the life of the process, as the
// system keeps its own; one thread, so no guard. Without memory for it the
// line reads empty.
LPWSTR GetCommandLineW() {
  static wchar_t noLine[1] = L"";
  static wchar_t* commandLine = nullptr;
  if (commandLine == nullptr) {
    commandLine = NewCommandLine(capturedArgc, capturedArgv);
  }
  return commandLine != nullptr ? commandLine : noLine;
}
