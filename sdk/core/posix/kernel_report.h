/*
 * Writes two facts about the running Linux kernel to the log: whether it supports zero copy, and
 * which governors it reports.
 */
#pragma once

#include <string>

#include "sdk/base/log.h"
#include "sdk/platform/posix/linux_kernel.h"

namespace orvex {

inline void LogZeroCopySupport() { log_printf("zerocopy: %s", KernelSupportsZeroCopy() ? "support" : "not support"); }

/// Returns whether the machine has any.
inline bool LogGovernors() {
  const std::string report = ReadGovernors();
  log_printf("governor: %s", report.c_str());
  return !report.empty();
}

}  // namespace orvex
