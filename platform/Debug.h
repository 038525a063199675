#pragma once
// Two kinds of lines on standard error, one line per call (a trailing newline is added only
// when the text lacks one). Both are thread-safe.
//
// DebugOutput is the debugger trace (sounds starting and stopping, the frame rate, what could
// not be loaded): written only while the environment variable TIRLAN_DEBUG is set to
// something other than "" or "0", so that a teacher who starts the program from a terminal
// sees nothing of it.
//
// ConsoleOutput is always written: why the program cannot start (no display, no renderer),
// and traces the user asked for by name (TIRLAN_TRACE_FIRST_FRAME).

#include <string>
#include <string_view>

void DebugOutput(std::wstring_view text);
void DebugOutput(std::string_view utf8);
void ConsoleOutput(std::wstring_view text);
void ConsoleOutput(std::string_view utf8);

// Whether DebugOutput writes (TIRLAN_DEBUG, read at each call).
bool DebugOutputEnabled();
