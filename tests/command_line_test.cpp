#include <platform/system_calls.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The test runs with the arguments: "two words" 'say "hi"' plain
TEST(CommandLine, QuotesArgumentsThatABlankOrAQuoteWouldSplit) {
  const std::wstring line = GetCommandLineW();
  EXPECT_TRUE(line.ends_with(LR"( "two words" "say \"hi\"" plain)")) << line.size();
}

TEST(ModuleHandle, NamesTheProgramOnlyForANullName) {
  EXPECT_NE(nullptr, GetModuleHandleW(nullptr));
  EXPECT_EQ(nullptr, GetModuleHandleW(L"kernel32.dll"));
}

}  // namespace
