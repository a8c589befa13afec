#pragma once

#include <string>

namespace orvex {

/// Sends `text` as it stands, in one piece, to the debugger on Windows and to the standard error stream elsewhere.
void WriteToDebugger(const std::string& text);

bool IsDebuggerAttached();

}  // namespace orvex
