#include "sdk/base/log.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "common/utf.h"
#include "sdk/platform/clock.h"
#include "sdk/platform/debugger.h"
#include "sdk/platform/flavour.h"
#include "sdk/platform/paths.h"
#include "sdk/platform/raw_file.h"
#include "sdk/platform/system_info.h"
#include "sdk/platform/thread.h"

namespace orvex {
namespace {

constexpr size_t kMessageSize = 2048;
constexpr size_t kStampSize = 64;
constexpr int kNoFile = -1;

/// The letters before "log" in a log file's name: a appends, g traces the hardware, l stamps the local time.
constexpr std::string_view kLetterSets[] = {"",   "a",  "g",   "l",   "ag",  "al",  "ga",  "gl",
                                            "la", "lg", "agl", "alg", "gal", "gla", "lag", "lga"};

struct LogFile {
  std::atomic<int> descriptor = kNoFile;
  std::atomic<uint64_t> openedAtMs = 0;
};
constinit LogFile logFile;

/// Text in a fixed buffer, cut where it does not fit.
template <size_t Size>
class FixedText {
 public:
  FixedText() { text_[0] = '\0'; }

  void AppendV(const char* format, va_list values) {
    const int wanted = std::vsnprintf(text_ + length_, Size - length_, format, values);
    length_ = std::min(length_ + static_cast<size_t>(std::max(wanted, 0)), Size - 1);
    text_[length_] = '\0';
  }

  void Append(const char* format, ...) ORVEX_PRINTF(2) {
    va_list values;
    va_start(values, format);
    AppendV(format, values);
    va_end(values);
  }

  const char* CStr() const { return text_; }
  std::string_view View() const { return {text_, length_}; }

 private:
  char text_[Size];
  size_t length_ = 0;
};

using Message = FixedText<kMessageSize>;
using Line = FixedText<kStampSize + kMessageSize>;

void AppendElapsed(Line& line, uint64_t ms, int hourDigits) {
  const auto part = [ms](uint64_t unit, uint64_t count) { return static_cast<unsigned>(ms / unit % count); };
  line.Append("[%0*u:%02u:%02u.%03u]", hourDigits, part(3'600'000, UINT32_MAX), part(60'000, 60), part(1000, 60),
              part(1, 1000));
}

void AppendWallClock(Line& line) {
  const auto now = SystemClock().WallTime();
  const std::tm local = LocalTime(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  line.Append("[%02d%02d %02d:%02d:%02d.%03d]", local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
              local.tm_sec, static_cast<int>(ms));
}

void AppendText(Line& line, const char* text, const char* lineEnd) {
  line.Append("[%u]%.*s%s", CurrentThreadId(), static_cast<int>(kMessageSize - 1), text, lineEnd);
}

void log_file_write(int descriptor, const char* text) {
  Line line;
  if (HasPrivateFlag(PrivateFlag::kWallClock)) {
    AppendWallClock(line);
  } else {
    AppendElapsed(line, SystemClock().NowMs() - logFile.openedAtMs, 2);
  }
  AppendText(line, text, "\r\n");
  WriteRawFile(descriptor, line.View());
}

void log_debugger_write(const char* text) {
  Line line;
  line.Append("#:");
  AppendElapsed(line, SystemClock().NowMs(), 1);
  AppendText(line, text, "\n");
  WriteToDebugger(line.CStr());
}

bool log_file_open(std::filesystem::path path, std::string_view letters) {
  path.replace_extension(std::string(letters) + "log");
  const auto has = [letters](char letter) { return letters.find(letter) != std::string_view::npos; };
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored) || !OpenLogFile(path, has('a'))) return false;
  using namespace PrivateFlag;
  ChangePrivateFlags(kLevelVerbose | (has('g') ? kHardwareTrace : 0) | (has('l') ? kWallClock : 0),
                     kErrorLines | kHardwareTrace | kWallClock);
  return true;
}

/// A Windows debugger would show other characters than ASCII in the wrong code page.
bool NamesProgram(std::string_view program) {
  if (ThisFlavour() == Flavour::Macos) return false;
  return ThisFlavour() != Flavour::Windows || std::ranges::all_of(program, [](unsigned char c) { return c < 128; });
}

}  // namespace

void ChangePrivateFlags(uint32_t set, uint32_t clear) {
  uint32_t flags = PrivateFlags();
  while (!detail::privateFlags.compare_exchange_weak(flags, (flags & ~clear) | set)) {
  }
}

void SetLogLevel(LogLevel level) {
  constexpr uint32_t kLevelBits[] = {0, PrivateFlag::kLevelError, PrivateFlag::kLevelDebug, PrivateFlag::kLevelVerbose};
  ChangePrivateFlags(kLevelBits[static_cast<size_t>(level)], PrivateFlag::kErrorLines);
}

void log_puts(const char* text) {
  if (const int descriptor = logFile.descriptor; descriptor != kNoFile) {
    log_file_write(descriptor, text);
  } else if (ThisFlavour() == Flavour::Windows) {
    log_debugger_write(text);
  }
}

void log_vprintf(const char* format, va_list values) {
  Message message;
  message.AppendV(format, values);
  log_puts(message.CStr());
}

void log_printf(const char* format, ...) {
  va_list values;
  va_start(values, format);
  log_vprintf(format, values);
  va_end(values);
}

void log_named(const char* name, const char* format, ...) {
  Message message;
  message.Append("%s: ", name);
  va_list values;
  va_start(values, format);
  message.AppendV(format, values);
  va_end(values);
  log_puts(message.CStr());
}

void log_api_call(const char* name, const char* format, ...) {
  Message arguments;
  va_list values;
  va_start(values, format);
  arguments.AppendV(format, values);
  va_end(values);
  log_named(name, "arg = (%s)", arguments.CStr());
}

bool log_file_probe(const std::filesystem::path& library) {
  if (!library.has_extension()) return false;
  return std::ranges::any_of(kLetterSets, [&](std::string_view letters) { return log_file_open(library, letters); });
}

bool OpenLogFile(const std::filesystem::path& path, bool append) {
  static std::mutex opening;
  const std::lock_guard lock(opening);
  if (IsLogFileOpen()) {
    errno = EBUSY;
    return false;
  }
  const int descriptor = OpenRawFile(path, append);
  if (descriptor < 0) return false;
  logFile.openedAtMs = SystemClock().NowMs();
  logFile.descriptor = descriptor;
  return true;
}

bool IsLogFileOpen() { return logFile.descriptor != kNoFile; }

void CloseLogFile() {
  if (const int descriptor = logFile.descriptor.exchange(kNoFile); descriptor != kNoFile) CloseRawFile(descriptor);
}

void log_banner() {
  const std::string library = PathToUtf8(LibraryPath().filename());
  log_printf("sdk: %s%s%s, %s", library.c_str(), library.empty() ? "" : ", ", kSdkVersion, __TIME__);
  const std::string program = PathToUtf8(ExecutablePath().filename());
  if (!program.empty() && NamesProgram(program)) log_printf("exe: %s", program.c_str());
  for (const std::string& line : DescribeSystem()) log_puts(line.c_str());
  if (!HasPrivateFlag(PrivateFlag::kWallClock)) {
    const std::tm now = LocalTime(SystemClock().WallTime());
    log_printf("time: %04d%02d%02d %02d:%02d:%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour,
               now.tm_min, now.tm_sec);
  }
}

}  // namespace orvex
