// The exports that steer the log and write the application's lines into it.

#include <array>
#include <cerrno>
#include <cstdarg>

#include "sdk/api/forward.h"

using namespace orvex;

namespace {

/// Applications may also say 4 for the verbose level.
constexpr unsigned kHighestLevel = 4;

/// By level: the one bit that stands for it.
constexpr std::array<uint32_t, kHighestLevel + 1> kLevelBits = {0, PrivateFlag::kLevelError, PrivateFlag::kLevelDebug,
                                                                PrivateFlag::kLevelVerbose, PrivateFlag::kLevelVerbose};

bool IsLevelOn(unsigned level) {
  switch (level) {
    case ORVEX_LOG_NONE: return true;
    case ORVEX_LOG_ERROR: return HasPrivateFlag(PrivateFlag::kErrorLines);
    case ORVEX_LOG_DEBUG: return HasPrivateFlag(PrivateFlag::kDebugLines);
    default: return HasPrivateFlag(PrivateFlag::kLevelVerbose);
  }
}

void LogFormatted(unsigned level, const char* format, va_list arguments) {
  if (format && IsLevelOn(level)) log_vprintf(format, arguments);
}

HRESULT ResultOfOpenError(int error) {
  switch (error) {
    case ENOENT:
    case EEXIST:
    case EINVAL: return E_INVALIDARG;
    case EACCES: return E_ACCESSDENIED;
    default: return E_FAIL;
  }
}

}  // namespace

extern "C" {

HRESULT Orvex_log_File(const OrvexChar* path) noexcept {
  if (IsLogFileOpen()) return E_UNEXPECTED;
  if (!path) return E_INVALIDARG;
  if (!OpenLogFile(PathFromUtf8(TextOf(path)), /*append=*/false)) return ResultOfOpenError(errno);
  ChangePrivateFlags(PrivateFlag::kWallClock, 0);
  return S_OK;
}

HRESULT Orvex_log_Level(unsigned level) noexcept {
  if (level > kHighestLevel) return E_INVALIDARG;
  if ((PrivateFlags() & PrivateFlag::kErrorLines) == kLevelBits[level]) return S_FALSE;
  ChangePrivateFlags(kLevelBits[level], PrivateFlag::kErrorLines);
  return S_OK;
}

void Orvex_log(unsigned level, const char* format, ...) noexcept {
  va_list arguments;
  va_start(arguments, format);
  LogFormatted(level, format, arguments);
  va_end(arguments);
}

void Dlllog(unsigned level, const char* format, ...) noexcept {
  va_list arguments;
  va_start(arguments, format);
  LogFormatted(level, format, arguments);
  va_end(arguments);
}

void Orvex_log_str(unsigned level, const char* text) noexcept {
  if (text && IsLevelOn(level)) log_puts(text);
}

void Dlllogstr(unsigned level, const char* text) noexcept { Orvex_log_str(level, text); }

int DllputPrivateFlag(unsigned set, unsigned clear) noexcept {
  ChangePrivateFlags(set, clear);
  return 0;
}

unsigned DllgetPrivateFlag() noexcept { return PrivateFlags(); }

}  // extern "C"
