// The Windows command line that an argument vector stands for.
#pragma once

#include <string>

// Joins the arguments with single blanks, each byte widened on its own. An
// argument that is empty or holds a blank, a tab or a quote is quoted so that
// the Windows convention splits it back unchanged: backslashes count only
// before a quote, where they are doubled and the quote is escaped.
std::wstring CommandLineFromArguments(int argc, const char* const* argv);
