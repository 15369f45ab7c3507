// The Windows command line that an argument vector stands for.
#pragma once

// Joins the arguments with single blanks, each byte widened on its own, into
// a new NUL-terminated buffer from malloc (null if none can be had). An
// argument that is empty or holds a blank, a tab or a quote is quoted so that
// the Windows convention splits it back unchanged: backslashes count only
// before a quote, where they are doubled and the quote is escaped.
wchar_t* NewCommandLine(int argc, const char* const* argv);
