/*
 * Compares command lines built from argument vectors with the text that the Windows convention
 * needs, then looks at the line and the module handle of the running process. The built lines come
 * from malloc, so each is held by a unique_ptr that releases it with std::free. The process test
 * passes only when the test is started with the arguments named above it.
 */
#include <platform/system_calls.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"

namespace {

std::wstring CommandLineOf(std::vector<const char*> arguments) {
  const std::unique_ptr<wchar_t, decltype(&std::free)> line(
      NewCommandLine(static_cast<int>(arguments.size()), arguments.data()), &std::free);
  // The returned wstring copies the text before the buffer is freed.
  return line.get();
}

struct Case {
  std::vector<const char*> arguments;
  std::wstring line;
};

// Each line as the Windows convention must read it back into the arguments.
const Case kCases[] = {
    {{"quendal", "/ED", "5"}, LR"(quendal /ED 5)"},
    {{"quendal", ""}, LR"(quendal "")"},
    {{"two words"}, LR"("two words")"},
    {{"tab\there"}, L"\"tab\there\""},
    {{R"(say "hi")"}, LR"("say \"hi\"")"},
    {{R"(C:\dir\file)"}, LR"(C:\dir\file)"},
    {{R"(trailing\)"}, LR"(trailing\)"},
    {{R"(a\b c)"}, LR"("a\b c")"},
    {{R"(one\"quote)"}, LR"("one\\\"quote")"},
    {{R"(two\\"quote)"}, LR"("two\\\\\"quote")"},
    {{R"(ends in\)"}, LR"("ends in\\")"},
    {{R"(C:\a b\\)"}, LR"("C:\a b\\\\")"},
    {{"caf\xe9"}, L"caf\u00e9"},
};

TEST(CommandLine, QuotesSoThatTheWindowsConventionSplitsItBack) {
  for (const auto& [arguments, line] : kCases) {
    EXPECT_EQ(line, CommandLineOf(arguments)) << arguments.front();
  }
}

TEST(CommandLine, StopsAtANullArgument) {
  // A null ends the vector even where the count promises more, and a null vector gives an empty
  // line, not a null pointer.
  EXPECT_EQ(L"quendal", CommandLineOf({"quendal", nullptr, "never"}));
  const std::unique_ptr<wchar_t, decltype(&std::free)> none(NewCommandLine(1, nullptr), &std::free);
  EXPECT_EQ(std::wstring(L""), none.get());
}

// The test runs with the arguments: "two words" 'say "hi"' plain
TEST(CommandLine, IsBuiltFromTheProcessArguments) {
  const std::wstring line = GetCommandLineW();
  // The line begins with the name the test was started by, which varies, so only its end is
  // compared.
  EXPECT_TRUE(line.ends_with(LR"( "two words" "say \"hi\"" plain)")) << line.size();
}

TEST(ModuleHandle, NamesTheProgramOnlyForANullName) {
  EXPECT_NE(nullptr, GetModuleHandleW(nullptr));
  EXPECT_EQ(nullptr, GetModuleHandleW(L"kernel32.dll"));
}

}  // namespace
