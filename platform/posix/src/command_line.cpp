#include "command_line.h"

#include <cstring>

namespace {

bool NeedsQuotes(const char* argument) {
  return *argument == '\0' || std::strpbrk(argument, " \t\"") != nullptr;
}

void AppendWidened(std::wstring& line, char byte) {
  line += static_cast<wchar_t>(static_cast<unsigned char>(byte));
}

void AppendArgument(std::wstring& line, const char* argument) {
  if (!NeedsQuotes(argument)) {
    for (const char* p = argument; *p != '\0'; ++p) {
      AppendWidened(line, *p);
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
    AppendWidened(line, *p);
  }
  // Before the closing quote, as before any other.
  line.append(backslashes, L'\\');
  line += L'"';
}

}  // namespace

std::wstring CommandLineFromArguments(int argc, const char* const* argv) {
  std::wstring line;
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    if (i > 0) {
      line += L' ';
    }
    AppendArgument(line, argv[i]);
  }
  return line;
}
