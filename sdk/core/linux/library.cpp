/*
 * Sets the SIMD flag before the options are read, so that `DisableSIMD` can still clear it, and
 * logs the outcome afterwards.
 */
#include "sdk/core/library.h"

#include "sdk/base/log.h"
#include "sdk/core/posix/kernel_report.h"
#include "sdk/core/startup_steps.h"
#include "sdk/platform/paths.h"

namespace orvex {

void InitDll() {
  log_file_probe(LibraryPath());
  ChangePrivateFlags(PrivateFlag::kSimd, 0);
  log_banner();
  LoadOptions();
  LogSimdUse();
  LogZeroCopySupport();
  LogLevelInForce();
  LogGovernors();
}

}  // namespace orvex
