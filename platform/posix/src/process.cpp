#include <platform/system_calls.h>

#include <string>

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

LPWSTR GetCommandLineW() {
  static std::wstring commandLine = CommandLineFromArguments(capturedArgc, capturedArgv);
  return commandLine.data();
}
