/*
 * Applies settings from an INI tree or a registry key to `Options()` and the flags word. Both
 * sources go through `ApplyAll`, which walks one table in order, skips the keys that the flavour
 * does not know, reads each remaining key into a `Value` and hands it to the entry's applier. The
 * appliers decide what counts as usable and leave the setting alone otherwise. The order of the
 * table matters, because some entries depend on earlier ones.
 */
#include "sdk/core/option_loader.h"

#include <algorithm>
#include <variant>

#include "sdk/base/log.h"
#include "sdk/base/number_text.h"
#include "sdk/base/options.h"
#include "sdk/platform/power.h"

namespace orvex {
namespace {

constexpr char kLogName[] = "DllCfg";

/// The log level that also traces the hardware.
constexpr uint32_t kTraceLevel = 0x7E2B49;
/// The only value that the switches meant for diagnosis react to.
constexpr uint32_t kDiagnosisKey = 0x3A91C5;

/// One key as a source has it.
struct Value {
  // The two numbers are either both set or both empty, and `Number` relies on this when it tests
  // one and reads the other.
  std::optional<int32_t> asSigned;
  std::optional<uint32_t> asUnsigned;
  std::string text;
  /// The macOS flavour ignores a number outside its key's range, and knows only 0, 1, true and false as switches.
  bool strict = false;

  // Empty means that the switch keeps its setting. Without `strict` a number counts first, so 2 is
  // true, and any text other than "true" is false. With `strict` the text alone counts, so 2
  // changes nothing.
  std::optional<bool> AsBool() const {
    if (strict) {
      if (text == "1" || text == "true") return true;
      if (text == "0" || text == "false") return false;
      return std::nullopt;
    }
    if (asUnsigned) return *asUnsigned != 0;
    if (!text.empty()) return text == "true";
    return std::nullopt;
  }
};

// A missing key reads as empty text, just like a key without a value.
Value ReadValue(const SettingsTree& ini, const char* key) {
  Value value{.text = ini.Get(key).value_or("")};
  if (const std::optional<int64_t> number = ParseDecimalOrHex(value.text)) {
    // Each reading has its own upper limit: 5000000000 becomes 2147483647 signed and 4294967295
    // unsigned. A negative number keeps its bits in the unsigned reading, so -1 becomes 4294967295
    // there.
    value.asSigned = static_cast<int32_t>(std::clamp<int64_t>(*number, INT32_MIN, INT32_MAX));
    value.asUnsigned = static_cast<uint32_t>(std::clamp<int64_t>(*number, INT32_MIN, UINT32_MAX));
  }
  return value;
}

// A DWORD fills both numbers with the same bits, so 0xFFFFFFFF is also -1, and leaves the text
// empty. A text value is not parsed for a number, so the numeric options ignore it.
Value ReadValue(const RegistryKey& registry, const char* key) {
  const std::optional<uint32_t> number = registry.ReadDword(key);
  if (!number) return {.text = registry.ReadText(key)};
  return {.asSigned = static_cast<int32_t>(*number), .asUnsigned = number};
}

// The kinds of option. Each takes a value and logs it under the option's label.

struct Switch {
  bool SdkOptions::*field;
  bool loggedAsWord = false;

  void operator()(const Value& value, const char* label) const {
    const std::optional<bool> on = value.AsBool();
    if (!on) return;
    Options().*field = *on;
    // `std::to_string` turns the switch into 1 or 0.
    LOG_DEBUG(kLogName, "%s = %s", label, loggedAsWord ? BoolText(*on) : std::to_string(*on).c_str());
  }
};

template <typename T>
struct Number {
  T SdkOptions::*field;
  // An entry without limits of its own takes the whole range of its type.
  int64_t min = std::numeric_limits<T>::min();
  int64_t max = std::numeric_limits<T>::max();

  void operator()(const Value& value, const char* label) const {
    if (!value.asSigned) return;
    // The signedness of the field picks the reading, and 64 bits hold either one without loss.
    const int64_t number = std::is_signed_v<T> ? int64_t{*value.asSigned} : int64_t{*value.asUnsigned};
    // With `GvcpRetry` = 40 and a range of 2 to 16, a strict source leaves the option as it was,
    // and any other sets it to 16.
    if (value.strict && (number < min || number > max)) return;
    Options().*field = static_cast<T>(std::clamp(number, min, max));
    if (*label != '\0') LOG_DEBUG(kLogName, "%s = %s", label, std::to_string(Options().*field).c_str());
  }
};
using Signed = Number<int32_t>;
using Unsigned = Number<uint32_t>;
using Short = Number<uint16_t>;

/// Given in degrees Celsius, kept in tenths.
struct Celsius {
  int32_t SdkOptions::*field;

  void operator()(const Value& value, const char* label) const {
    // Tested before the multiplication, which could overflow: the highest value let through is
    // 214748364. The lower limit is itself in tenths, hence the division. A value outside is
    // dropped, not clamped; -10 is stored as -100.
    if (!value.asSigned || *value.asSigned < kAbsoluteZero / 10 || *value.asSigned > INT32_MAX / 10) return;
    Options().*field = *value.asSigned * 10;
    LOG_DEBUG(kLogName, "%s = %d", label, *value.asSigned);
  }
};

/// A bit of the flags word that a source can set but not clear.
struct SetsFlag {
  uint32_t flag;

  void operator()(const Value& value, const char* label) const {
    if (!value.asUnsigned) return;
    LOG_DEBUG(kLogName, "%s = %u", label, *value.asUnsigned);
    // The first argument holds the bits to set, the second those to clear. A zero is logged but
    // leaves the bit alone.
    if (*value.asUnsigned != 0) ChangePrivateFlags(flag, 0);
  }
};

struct ClearsFlag {
  uint32_t flag;

  void operator()(const Value& value, const char* label) const {
    // An empty number never equals the key, so a missing value ends here too, and so does an
    // ordinary 1.
    if (value.asUnsigned != kDiagnosisKey) return;
    LOG_DEBUG(kLogName, "%s", label);
    ChangePrivateFlags(0, flag);
  }
};

void ApplyLogLevel(const Value& value, const char*) {
  struct Choice {
    uint32_t number;
    std::string_view word;
    LogLevel level;
  };
  constexpr Choice kChoices[] = {{1, "error", LogLevel::Error},
                                 {2, "debug", LogLevel::Debug},
                                 {3, "verbose", LogLevel::Verbose},
                                 {4, "verbose", LogLevel::Verbose},
                                 {kTraceLevel, "0x7E2B49", LogLevel::Verbose}};
  for (const auto& [number, word, level] : kChoices) {
    // Either the number or the word is enough, so 2 and "Debug" mean the same. The trace level is
    // also spelled out as a word because a registry text arrives without a number.
    if (value.asUnsigned != number && !EqualsIgnoringCase(value.text, word)) continue;
    SetLogLevel(level);
    // Tracing comes on top of the verbose level, which the line above has set.
    if (number == kTraceLevel) ChangePrivateFlags(PrivateFlag::kHardwareTrace, 0);
  }
}

void ApplyEepromAddress(const Value& value, const char* label) {
  // The address counts only while `cfgEEPROM` is on, so `CfgEEPROM` has to stand before
  // `AddrEEPROM` in the table. The switch may also come from a source that was applied earlier.
  if (Options().cfgEEPROM) Unsigned{&SdkOptions::addrEEPROM}(value, label);
}

void ApplyIniFolder(const Value& value, const char* label) {
  if (value.text.empty()) return;
  Options().cfgIni = value.text;
  LOG_DEBUG(kLogName, "%s = %s", label, value.text.c_str());
}

void ApplyPreciseTimer(const Value& value, const char* label) {
  const std::optional<bool> on = value.AsBool();
  if (!on) return;
  LOG_DEBUG(kLogName, "%s = %d", label, *on);
  // Switching it off makes no call to the system, and the second line appears only when
  // `SetPreciseTimer` reports a value.
  if (const auto actual = *on ? SetPreciseTimer() : std::nullopt) LOG_DEBUG("SetPreciseTimer", "actual = %u", *actual);
}

// A number gives the bits directly, while a word picks the camera, the pipeline or both. The words
// are matched with their exact case.
void ApplyEnableDefect(const Value& value, const char* label) {
  uint8_t& where = Options().enableDefect;
  if (value.asUnsigned) {
    where = static_cast<uint8_t>(*value.asUnsigned);
  } else if (value.text.empty()) {
    return;
  } else if (value.text == "Hardware") {
    where = kDefectByCamera;
  } else if (value.text == "Software") {
    where = kDefectByPipeline;
  } else if (value.text == "Both") {
    where = kDefectByCamera | kDefectByPipeline;
  } else {
    // The option keeps its former value, which the line at the end then logs.
    LOG_DEBUG(kLogName, "%s, bad, %s", label, value.text.c_str());
  }
  LOG_DEBUG(kLogName, "%s = %hhu", label, where);
}

void ApplyGigeDebug(const Value& value, const char* label) {
  const std::optional<bool> on = value.AsBool();
  if (!on) return;
  LOG_DEBUG(kLogName, "%s = %d", label, *on);
  // The bit is always passed to be cleared and is passed to be set only when on, so unlike
  // `SetsFlag` this can switch it off again. It needs the clearing to be done before the setting.
  ChangePrivateFlags(*on ? PrivateFlag::kGigeDebug : 0, PrivateFlag::kGigeDebug);
}

// One bit for each flavour, so that an entry can name several in one mask.
constexpr unsigned On(Flavour flavour) { return 1U << static_cast<unsigned>(flavour); }
constexpr unsigned kEverywhere = ~0U;
constexpr unsigned kWindows = On(Flavour::Windows);
constexpr unsigned kDesktop = kWindows | On(Flavour::Linux);  ///< The flavours with SIMD kernels and GenTL.
constexpr unsigned kLinuxKernel = On(Flavour::Linux) | On(Flavour::Android);

using Custom = void (*)(const Value& value, const char* label);

// One row of the table. The alternative held in `apply` fixes how the value is read and where it
// goes; a plain function serves where no common kind fits. `label` takes its default from `key`,
// which therefore has to be declared before it.
struct Option {
  const char* key;
  std::variant<Switch, Signed, Unsigned, Short, Celsius, SetsFlag, ClearsFlag, Custom> apply;
  unsigned flavours = kEverywhere;
  const char* label = key;  ///< In the log; empty for no line.
};

using O = SdkOptions;

/// The level comes first, so that it governs the lines of all the others.
constexpr Option kOptions[] = {
    {"LogLevel", ApplyLogLevel},
    {"LogDefect", SetsFlag{PrivateFlag::kLogDefect}},
    {"LogLut", SetsFlag{PrivateFlag::kLogLut}},
    {"FrameRateHistogramV2", Unsigned{&O::frameRateHistogramV2}},
    {"CfgEEPROM", Switch{.field = &O::cfgEEPROM, .loggedAsWord = true}},
    {"AddrEEPROM", ApplyEepromAddress},
    {"CfgIni", ApplyIniFolder},
    {"DisableSIMD", ClearsFlag{PrivateFlag::kSimd}, kDesktop},
    {"DisableIPP", ClearsFlag{PrivateFlag::kIpp}, kWindows},
    {"IspEnable", Signed{&O::ispEnable, -1, 1}},
    {"CpuLatency", Signed{&O::cpuLatency}, kEverywhere, ""},
    {"CpuPolicy", Unsigned{&O::cpuPolicy, kCpuPolicyNone, kCpuPolicyUsageThread}, kWindows},
    {"SetPreciseTimer", ApplyPreciseTimer, kWindows},
    {"EnableDefect", ApplyEnableDefect},
    {"ZeroPadding", Switch{&O::zeroPadding}},
    {"AssertRaw", Switch{&O::assertRaw}},
    {"FrontEnd", Unsigned{&O::frontEnd, 2, 1024}, kEverywhere, "frontend"},
    {"BackEnd", Unsigned{&O::backEnd, 2, 1024}, kEverywhere, "backend"},
    {"RealTime", Unsigned{&O::realTime, 0, 2}, kEverywhere, "realtime"},
    {"ThreadPriority", Unsigned{&O::threadPriority, 0, 2}},
    {"Raw2", Switch{.field = &O::raw2, .loggedAsWord = true}, kEverywhere, "raw2"},
    {"IspGamma", Switch{&O::ispGamma}},
    {"IspMatrix", Switch{&O::ispMatrix}},
    {"IspWB", Switch{&O::ispWB}},
    {"PipelineMatrix", Switch{&O::pipelineMatrix}},
    {"PipelineWB", Switch{&O::pipelineWB}},
    {"ThisMatrix", Switch{&O::thisMatrix}},
    {"TempTint", Switch{&O::tempTint}},
    {"VFlip", Switch{&O::vFlip}},
    {"HFlip", Switch{&O::hFlip}},
    {"TecFan", Switch{&O::tecFan}},
    {"MinTecTarget", Celsius{&O::minTecTarget}},
    {"MaxTecTarget", Celsius{&O::maxTecTarget}},
    {"DefTecTarget", Celsius{&O::defTecTarget}},
    {"MaxGamma", Signed{&O::maxGamma, kLowestMaxGamma, kHighestMaxGamma}},
    {"FlushTriggerSync", Switch{&O::flushTriggerSync}},
    {"UsbBlockSize", Unsigned{&O::usbBlockSize, kLowestUsbBlockPercent, kHighestUsbBlockPercent}, kEverywhere, ""},
    {"SupportWifi", Switch{&O::supportWifi}},
    {"GvspCheckPacket", Switch{&O::gvspCheckPacket}},
    {"DisableCti", Switch{&O::disableCti}, kDesktop},
    {"ReadMagewell", Switch{&O::readMagewell}, kDesktop},
    {"GigepdrvBusy", Switch{&O::gigepdrvBusy}, kWindows},
    {"GigepdrvLogtime", Switch{&O::gigepdrvLogtime}, kWindows},
    {"GvcpRetry", Short{&O::gvcpRetry, 2, 16}},
    {"GvcpTimeout", Short{&O::gvcpTimeout, 5, 150}},
    {"GvcpResendTrigger", Short{&O::gvcpResendTrigger, 0, 10}},
    {"GvspWaitPercent", Short{&O::gvspWaitPercent, 0, 100}},
    {"GvcpLost", Short{&O::gvcpLost, 0, 10000}},
    {"GvspLost", Short{&O::gvspLost, 0, 10000}},
    {"GvspBlock", Short{&O::gvspBlock, 0, 32767}},
    {"GvspCatchup", Switch{&O::gvspCatchup}},
    {"GvspForwardLost", Short{&O::gvspForwardLost, 10, 50}},
    {"GvspTick01ms", Signed{&O::gvspTick01ms}},
    {"GigeDebug", ApplyGigeDebug},
    {"ZeroCopy", Switch{&O::zeroCopy}, kLinuxKernel},
    {"RecvMmsg", Unsigned{&O::recvMmsg, 0, 64}, kLinuxKernel},
};

template <typename Source>
void ApplyAll(const Source& source, Flavour flavour) {
  for (const Option& option : kOptions) {
    if ((option.flavours & On(flavour)) == 0) continue;
    Value value = ReadValue(source, option.key);
    // Set here because the readers know only the source, not the flavour it is read for.
    value.strict = flavour == Flavour::Macos;
    // The visit calls whichever applier the row holds, so a new kind needs just a call operator
    // with these two parameters.
    std::visit([&](const auto& apply) { apply(value, option.label); }, option.apply);
  }
}

}  // namespace

void DllCfg(const SettingsTree& ini, Flavour flavour) { ApplyAll(ini, flavour); }

// A registry source always counts as Windows, so it is never strict, and keys for the Linux kernel
// such as `ZeroCopy` are skipped.
void DllCfgReg(const RegistryKey& key) { ApplyAll(key, Flavour::Windows); }

}  // namespace orvex
