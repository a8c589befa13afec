#pragma once

// The library's one diagnostic log.
//
//   LOG_DEBUG("SetExpoTime", "%u", time);        // SetExpoTime: 2000
//   LOG_ERROR("OpenHelper", "no device");        // OpenHelper: no device
//   LOG_DEBUG("OnceFfc");                        // OnceFfc
//   LOG_API("Api_put_Hue", "%p, %d", h, hue);    // Api_put_Hue: arg = (0x1234, 10)
//
// The first argument is the operation's log name, never a format. A line that is switched off costs one bit test: its
// arguments are not evaluated.

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <filesystem>

namespace orvex {

inline constexpr char kSdkVersion[] = "59.30594.20260120";

/// The bits of the library-wide flags word.
namespace PrivateFlag {
inline constexpr uint32_t kLevelError = 0x100;
inline constexpr uint32_t kLevelDebug = 0x200;
inline constexpr uint32_t kLogDefect = 0x400;  ///< Log defect tables as they are read.
inline constexpr uint32_t kGigeDebug = 0x800;
inline constexpr uint32_t kLogLut = 0x1000;  ///< Log look-up-table uploads.
inline constexpr uint32_t kIpp = 0x2000;     ///< Reported to callers of the flags word; no code depends on it.
inline constexpr uint32_t kSimd = 0x4000;    ///< SIMD kernels may be used.
inline constexpr uint32_t kLevelVerbose = 0x8000;
inline constexpr uint32_t kHardwareTrace = 0x10000;  ///< Log register writes and vendor requests.
inline constexpr uint32_t kWallClock = 0x20000;      ///< Stamp file lines with the local time.
inline constexpr uint32_t kNoSettings = 0x80000;     ///< Cameras open without their stored settings.

/// A line of the named kind is written when any bit of its mask is set.
inline constexpr uint32_t kDebugLines = kLevelDebug | kLevelVerbose;
inline constexpr uint32_t kErrorLines = kLevelError | kDebugLines;
}  // namespace PrivateFlag

namespace detail {
inline std::atomic<uint32_t> privateFlags{0};
}

inline uint32_t PrivateFlags() { return detail::privateFlags.load(std::memory_order_relaxed); }
/// True when any bit of `mask` is set.
inline bool HasPrivateFlag(uint32_t mask) { return (PrivateFlags() & mask) != 0; }
/// A bit that is in both arguments ends up set.
void ChangePrivateFlags(uint32_t set, uint32_t clear);

enum class LogLevel { None, Error, Debug, Verbose };
void SetLogLevel(LogLevel level);

// Formats are checked where `long` is wider than `int`. Elsewhere a 32-bit HRESULT may be either type.
#ifdef __LP64__
#define ORVEX_PRINTF(formatIndex) __attribute__((format(printf, formatIndex, (formatIndex) + 1)))
#else
#define ORVEX_PRINTF(formatIndex)
#endif

// These write without a level test. A message is cut at 2047 characters.
void log_puts(const char* text);
void log_printf(const char* format, ...) ORVEX_PRINTF(1);
void log_vprintf(const char* format, va_list values);
void log_named(const char* name, const char* format, ...) ORVEX_PRINTF(2);
inline void log_named(const char* name) { log_puts(name); }
void log_api_call(const char* name, const char* format, ...) ORVEX_PRINTF(2);

/// Opens the first of `library`'s log files that exists: orvex.log, orvex.alog (append), orvex.glog (hardware trace),
/// orvex.llog (local time), then the combinations of those letters. It never creates one.
bool log_file_probe(const std::filesystem::path& library);

/// Sends the log to `path` for the rest of the process, creating the file. False when it cannot be opened, or when a
/// log file is open already; errno tells why.
bool OpenLogFile(const std::filesystem::path& path, bool append);
bool IsLogFileOpen();
/// For unloading. Without a file, lines go to the debugger on Windows and nowhere on the other systems.
void CloseLogFile();

/// Writes the lines that describe the library, the host program and the computer, and the time unless every
/// line carries it anyway.
void log_banner();

inline const char* BoolText(bool value) { return value ? "true" : "false"; }

}  // namespace orvex

#define LOG_IF(condition, ...)         \
  do {                                 \
    if (condition) [[unlikely]]        \
      ::orvex::log_named(__VA_ARGS__); \
  } while (false)

/// Written when any bit of `mask` is set in the flags word.
#define LOG_MASK(mask, ...) LOG_IF(::orvex::HasPrivateFlag(mask), __VA_ARGS__)

#define LOG_ERROR(...) LOG_MASK(::orvex::PrivateFlag::kErrorLines, __VA_ARGS__)      // 0x8300
#define LOG_DEBUG(...) LOG_MASK(::orvex::PrivateFlag::kDebugLines, __VA_ARGS__)      // 0x8200
#define LOG_VERBOSE(...) LOG_MASK(::orvex::PrivateFlag::kLevelVerbose, __VA_ARGS__)  // 0x8000
#define LOG_TRACE(...) LOG_MASK(::orvex::PrivateFlag::kHardwareTrace, __VA_ARGS__)   // 0x10000

/// A hardware trace that also needs the debug level.
#define LOG_DEBUG_TRACE(...)                                                \
  LOG_IF(::orvex::HasPrivateFlag(::orvex::PrivateFlag::kDebugLines) &&      \
             ::orvex::HasPrivateFlag(::orvex::PrivateFlag::kHardwareTrace), \
         __VA_ARGS__)

#define LOG_API(...)                                                             \
  do {                                                                           \
    if (::orvex::HasPrivateFlag(::orvex::PrivateFlag::kDebugLines)) [[unlikely]] \
      ::orvex::log_api_call(__VA_ARGS__);                                        \
  } while (false)
