#include "sdk/core/library.h"

#include "sdk/base/log.h"
#include "sdk/core/posix/kernel_report.h"
#include "sdk/core/startup_steps.h"
#include "sdk/platform/paths.h"

namespace orvex {
namespace {

/// The library's own folder is read-only on Android.
constexpr const char* kLogFolders[] = {
    "/data/local/tmp", "/data/local/log", "/data/tmp", "/storage/emulated/0/data/log", "/bugreports", "/mnt/sdcard"};

void ProbeLogFolders() {
  const std::filesystem::path library = LibraryPath().filename();
  for (const char* folder : kLogFolders) {
    if (log_file_probe(folder / library)) return;
  }
}

}  // namespace

void InitDll() {
  ProbeLogFolders();
  log_banner();
  LoadOptions();
  LogSimdUse();
  LogZeroCopySupport();
  LogLevelInForce();
  // On these boards frequency scaling is too slow to follow a camera's bursts of data.
  if (LogGovernors() && IsRockchipBoard()) {
    SetPerformanceGovernors();
    LogGovernors();
  }
}

}  // namespace orvex
