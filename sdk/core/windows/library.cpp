/*
 * Brings up the library's locale, logging, options and CPU policy in a fixed order, and takes it
 * down again. `FiniDll` closes the log last, after the CPU policy and the transports have been
 * stopped.
 */
#include "sdk/core/library.h"

#include <clocale>

#include "sdk/base/cpu_policy.h"
#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/core/startup_steps.h"
#include "sdk/core/transports.h"
#include "sdk/platform/paths.h"
#include "sdk/platform/windows/device_interfaces.h"

namespace orvex {
namespace {

/// These programs expect the raw option to have its second meaning.
bool HostNeedsRaw2() {
  // The stem leaves out folder and extension, and the comparison below heeds case.
  const std::filesystem::path host = ExecutablePath().stem();
  return host == "SharpCap" || host == "FireCapture";
}

}  // namespace

void InitDll() {
  std::setlocale(LC_ALL, "");
  log_file_probe(LibraryPath());
  ChangePrivateFlags(PrivateFlag::kIpp | PrivateFlag::kSimd, 0);
  log_banner();
  Options().raw2 = HostNeedsRaw2();
  log_printf("raw2: %s", BoolText(Options().raw2));
  LoadOptions();
  LogSimdUse();
  LogLevelInForce();
  BindSetupApi();
  StartCpuPolicy();
}

void FiniDll() {
  StopCpuPolicy();
  StopTransports();
  CloseLogFile();
}

}  // namespace orvex
