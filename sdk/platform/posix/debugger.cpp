#include "sdk/platform/debugger.h"

#include <cstdio>
#include <cstdlib>

#include "sdk/platform/kernel_files.h"

namespace orvex {

void WriteToDebugger(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

bool IsDebuggerAttached() {
  return std::strtol(ReadProcField("/proc/self/status", "TracerPid").c_str(), nullptr, 10) != 0;
}

}  // namespace orvex
