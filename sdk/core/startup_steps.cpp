/*
 * Loads the options and logs the settings that result. The INI file is applied before the
 * registry, so where both set the same option the registry wins. The USB block size is handed on
 * only after both have been read.
 */
#include "sdk/core/startup_steps.h"

#include "common/file_io.h"
#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/core/option_loader.h"
#include "sdk/models/model_table.h"
#include "sdk/platform/paths.h"

namespace orvex {
namespace {

constexpr size_t kMaxOptionsFileSize = 1 << 20;

void LoadOptionsFile(std::filesystem::path file) {
  if (!file.has_extension()) return;
  Bytes contents;
  const std::error_code error = ReadWholeFile(file.replace_extension("ini"), contents, kMaxOptionsFileSize);
  // Having no file is normal and is not logged. Any other error is thrown below, to share the log
  // line with a failure in parsing.
  if (error == std::errc::no_such_file_or_directory) return;
  try {
    if (error) throw std::system_error(error, "cannot open file");
    SettingsTree ini;
    ini.Parse(AsText(contents), SettingsTree::Format::Ini);
    DllCfg(ini);
  } catch (const std::exception& failure) {
    LOG_ERROR("InitDll", "err = %s", failure.what());
  }
}

const char* LevelName() {
  // Tested from the most talkative level down, so the highest flag that is set gives the name.
  if (HasPrivateFlag(PrivateFlag::kLevelVerbose)) return "verbose";
  if (HasPrivateFlag(PrivateFlag::kLevelDebug)) return "debug";
  return HasPrivateFlag(PrivateFlag::kLevelError) ? "error" : "none";
}

}  // namespace

void LoadOptions() {
  LoadOptionsFile(LibraryPath());
  if (const auto system = RegistryKey::OpenMachineKey("SYSTEM")) DllCfgReg(*system);
  CfgUsbBlockSize(Options().usbBlockSize);
}

void LogSimdUse() { log_printf("simd: %s", BoolText(HasPrivateFlag(PrivateFlag::kSimd))); }

void LogLevelInForce() { log_printf("log: %s", LevelName()); }

}  // namespace orvex
