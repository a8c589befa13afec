/*
 * Loads the options before it logs the level, which they may have changed.
 */
#include "sdk/core/library.h"

#include "sdk/base/log.h"
#include "sdk/core/startup_steps.h"
#include "sdk/platform/paths.h"

namespace orvex {

void InitDll() {
  log_file_probe(LibraryPath());
  log_banner();
  LoadOptions();
  LogSimdUse();
  LogLevelInForce();
}

}  // namespace orvex
