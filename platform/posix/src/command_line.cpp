#include "command_line.h"

#include <cstdlib>
#include <cstring>

namespace {

// Counts the characters of the line, or writes them where there is room:
// one pass to size the buffer, one to fill it. No std::wstring: its code and
// static set-up cost a static program some 5% of its start-up.
class LineWriter {
 public:
  explicit LineWriter(wchar_t* out) : out_(out) {}

  void Put(wchar_t c) {
    if (out_ != nullptr) {
      out_[size_] = c;
    }
    ++size_;
  }
  void Put(std::size_t count, wchar_t c) {
    for (std::size_t i = 0; i < count; ++i) {
      Put(c);
    }
  }
  void PutWidened(char byte) { Put(static_cast<wchar_t>(static_cast<unsigned char>(byte))); }
  std::size_t Size() const { return size_; }

 private:
  wchar_t* out_;
  std::size_t size_ = 0;
};

bool NeedsQuotes(const char* argument) {
  return *argument == '\0' || std::strpbrk(argument, " \t\"") != nullptr;
}

void WriteArgument(LineWriter& line, const char* argument) {
  if (!NeedsQuotes(argument)) {
    for (const char* p = argument; *p != '\0'; ++p) {
      line.PutWidened(*p);
    }
    return;
  }
  line.Put(L'"');
  std::size_t backslashes = 0;
  for (const char* p = argument; *p != '\0'; ++p) {
    if (*p == '\\') {
      ++backslashes;
    } else {
      if (*p == '"') {
        line.Put(backslashes + 1, L'\\');
      }
      backslashes = 0;
    }
    line.PutWidened(*p);
  }
  // Before the closing quote, as before any other.
  line.Put(backslashes, L'\\');
  line.Put(L'"');
}

void WriteLine(LineWriter& line, int argc, const char* const* argv) {
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    if (i > 0) {
      line.Put(L' ');
    }
    WriteArgument(line, argv[i]);
  }
}

}  // namespace

wchar_t* NewCommandLine(int argc, const char* const* argv) {
  LineWriter counter(nullptr);
  WriteLine(counter, argc, argv);
  auto* buffer = static_cast<wchar_t*>(std::malloc((counter.Size() + 1) * sizeof(wchar_t)));
  if (buffer == nullptr) {
    return nullptr;
  }
  LineWriter writer(buffer);
  WriteLine(writer, argc, argv);
  buffer[writer.Size()] = L'\0';
  return buffer;
}
