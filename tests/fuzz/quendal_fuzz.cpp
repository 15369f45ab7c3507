// Fuzzes the whole run of the program. The input is an argument count
// (first byte, modulo 6: 0 to 4 arguments, or 5 for no argument vector at
// all), a clock reading (the next 16 bytes, eight 16-bit fields, any value)
// and the arguments (the rest, split at zero bytes). The output must be
// exactly one of the shapes the program writes, with its exit code.
#include <platform/system_calls.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/quendal_main.h"
#include "app/usage.h"

namespace {

// Written before each run and handed out by the GetLocalTime below.
SYSTEMTIME fuzzedReading{};

// Runs a function with stdout pointed at a memory stream and returns what it wrote; this relies on
// glibc letting stdout be assigned.
std::string Captured(int (*run)(int, char**), int argc, char** argv, int* code) {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* capture = open_memstream(&buffer, &size);
  FILE* saved = stdout;
  stdout = capture;
  *code = run(argc, argv);
  stdout = saved;
  // The stream sets buffer and size when it is flushed or closed, so the copy has to come after
  // this. The buffer then belongs to the caller, who frees it.
  std::fclose(capture);
  std::string output(buffer, size);
  std::free(buffer);
  return output;
}

int UsageOnly(int /*argc*/, char** /*argv*/) {
  PrintUsage();
  return 0;
}

std::string UsageScreen() {
  int unused = 0;
  return Captured(UsageOnly, 0, nullptr, &unused);
}

// The abort is what makes the fuzzer report the input as a crash and keep it.
void Require(bool condition, const char* what, std::string_view output, int code) {
  if (!condition) {
    std::fprintf(stderr, "%s: exit code %d, output \"%.*s\"\n", what, code,
                 static_cast<int>(output.size()), output.data());
    std::abort();
  }
}

// Reads an optionally negative decimal number at the front of text.
bool ReadNumber(std::string_view& text, long long* value) {
  // At most 18 digits are taken, so magnitude stays below 10^18 and cannot overflow; a 19th digit
  // makes the number refused. A refusal leaves both text and value unchanged.
  std::size_t i = text.starts_with('-') ? 1 : 0;
  const std::size_t first = i;
  long long magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i - first < 18; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (i == first || (i < text.size() && text[i] >= '0' && text[i] <= '9')) {
    return false;
  }
  *value = first == 1 ? -magnitude : magnitude;
  text.remove_prefix(i);
  return true;
}

// Three numbers joined by '-', as the date forms and the day-count date write them.
bool ReadThreeFields(std::string_view text, long long fields[3]) {
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (!text.starts_with('-')) {
        return false;
      }
      // Only the joining '-' is taken here; a second one is the sign of the next number. So
      // "-1--1--1", a date without components, reads as -1 three times.
      text.remove_prefix(1);
    }
    if (!ReadNumber(text, &fields[i])) {
      return false;
    }
  }
  return text.empty();
}

// The order of the branches matters. The usage screen and the range message are compared whole
// before the test for a final newline, which the range message would also meet. A lone number is
// tried on a copy of the view, so the last branch still sees the full output.
void CheckShape(std::string_view output, int code, int argc) {
  static const std::string usage = UsageScreen();
  long long fields[3] = {};
  long long number = 0;
  std::string_view rest = output;
  if (argc < 1) {
    Require(output.empty() && code == 0, "no argument vector", output, code);
  } else if (output == usage) {
    Require(code == 0, "usage screen", output, code);
  } else if (output == "Value must be 0 ~ 2932896\n") {
    Require(code == 1, "range message", output, code);
  } else if (output.ends_with('\n')) {
    Require(ReadThreeFields(output.substr(0, output.size() - 1), fields), "day-count date shape",
            output, code);
    Require(fields[0] >= 1970 && fields[0] <= 9999 && fields[1] >= 1 && fields[1] <= 12 &&
                fields[2] >= 1 && fields[2] <= 31,
            "day-count date range", output, code);
    // The date's digits form the code: 1970-1-1 gives 19700000 + 100 + 1 = 19700101.
    Require(code == fields[0] * 10000 + fields[1] * 100 + fields[2], "day-count exit code", output,
            code);
  } else if (ReadNumber(rest, &number) && rest.empty()) {
    Require(code == number, "single number exit code", output, code);
  } else {
    Require(ReadThreeFields(output, fields), "date form shape", output, code);
    Require(code == 0, "date form exit code", output, code);
  }
}

}  // namespace

// Takes the place of the system's clock, so that the program sees whatever fields the input holds,
// impossible dates among them.
void GetLocalTime(LPSYSTEMTIME record) { *record = fuzzedReading; }

// The fuzzer calls this many times in one process, so the clock reading is set anew for each
// input, and bytes that a short input lacks count as zero.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kReadingBytes = sizeof(SYSTEMTIME);
  const int selector = size > 0 ? data[0] % 6 : 0;
  std::uint8_t reading[kReadingBytes] = {};
  const std::size_t readingSize = size > 1 ? std::min(size - 1, kReadingBytes) : 0;
  if (readingSize > 0) {
    std::memcpy(reading, data + 1, readingSize);
  }
  std::memcpy(&fuzzedReading, reading, kReadingBytes);

  const std::size_t offset = 1 + readingSize;
  const std::string_view text(reinterpret_cast<const char*>(data) + offset,
                              size > offset ? size - offset : 0);
  std::vector<std::string> arguments{"quendal"};
  std::size_t start = 0;
  for (int i = 0; i < std::min(selector, 4); ++i) {
    // Without a further zero byte the argument runs to the end of the text. Once the text is used
    // up the arguments are empty: "ab", a zero byte and "c" with selector 3 give "ab", "c" and "".
    const std::size_t end = std::min(text.find('\0', start), text.size());
    arguments.emplace_back(start < text.size() ? text.substr(start, end - start) : "");
    start = end + 1;
  }
  // The pointers are taken only after the last string is added, because a growing vector moves its
  // strings and would leave them dangling.
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  // Selector 5 passes a count of 0 and a pointer to the closing null, so argv[argc] is null as in
  // any start of a program.
  const int argc = selector == 5 ? 0 : static_cast<int>(arguments.size());

  int code = 0;
  const std::string output =
      Captured(QuendalMain, argc, selector == 5 ? &argv.back() : argv.data(), &code);
  CheckShape(output, code, argc);
  return 0;
}
