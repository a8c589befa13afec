#include "sdk/platform/debugger.h"

#include <windows.h>

namespace orvex {

void WriteToDebugger(const std::string& text) { OutputDebugStringA(text.c_str()); }

bool IsDebuggerAttached() { return IsDebuggerPresent() != FALSE; }

}  // namespace orvex
