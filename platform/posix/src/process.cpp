#include <platform/system_calls.h>

#include <cstring>
#include <string>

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

bool NeedsQuotes(const char* argument) {
  return *argument == '\0' || std::strpbrk(argument, " \t\"") != nullptr;
}

// Quotes as the Windows convention reads a command line back: backslashes
// count only before a quote, where they are doubled.
void AppendArgument(std::wstring& line, const char* argument) {
  if (!NeedsQuotes(argument)) {
    for (const char* p = argument; *p != '\0'; ++p) {
      line += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    }
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const char* p = argument; *p != '\0'; ++p) {
    if (*p == '\\') {
      ++backslashes;
    } else {
      if (*p == '"') {
        line.append(backslashes + 1, L'\\');
      }
      backslashes = 0;
    }
    line += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  }
  line.append(backslashes, L'\\');
  line += L'"';
}

std::wstring BuildCommandLine() {
  std::wstring line;
  for (int i = 0; i < capturedArgc && capturedArgv != nullptr && capturedArgv[i] != nullptr; ++i) {
    if (i > 0) {
      line += L' ';
    }
    AppendArgument(line, capturedArgv[i]);
  }
  return line;
}

struct Module {};
Module programModule;

}  // namespace

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  return moduleName == nullptr ? reinterpret_cast<HMODULE>(&programModule) : nullptr;
}

LPWSTR GetCommandLineW() {
  static std::wstring commandLine = BuildCommandLine();
  return commandLine.data();
}
