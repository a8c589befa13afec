#pragma once

#include <cstdint>
#include <span>

#include "sdk/camera/camera_core.h"

namespace orvex {

namespace option {

// How a put is treated, in the order in which it comes to matter.
inline constexpr uint16_t kSwitch = 1 << 0;      ///< Any value but 0 is 1.
inline constexpr uint16_t kLowByte = 1 << 1;     ///< Only the low byte counts.
inline constexpr uint16_t kColorOnly = 1 << 2;   ///< A monochrome camera answers S_FALSE, and E_NOTIMPL to a get.
inline constexpr uint16_t kRangeFirst = 1 << 3;  ///< A bad value is reported even where the feature is missing.
inline constexpr uint16_t kIfChanged = 1 << 4;   ///< The value in force answers S_FALSE.
inline constexpr uint16_t kIfChangedOrStopped = 1 << 5;  ///< It does so only while the camera is started.
inline constexpr uint16_t kWhileStarted = 1 << 6;
inline constexpr uint16_t kWhileStopped = 1 << 7;
inline constexpr uint16_t kOpensDevice = 1 << 8;
inline constexpr uint16_t kRestarts = 1 << 9;  ///< A running stream is rebuilt around the change.

// Departures from the log lines "word = value" and "word, out of range, value, [min, max]".
inline constexpr uint16_t kLogComma = 1 << 10;  ///< "word, value"
inline constexpr uint16_t kLogWord = 1 << 11;   ///< "word"
inline constexpr uint16_t kOwnLog = 1 << 12;    ///< The setter logs the accepted value itself, once it has checked it.
inline constexpr uint16_t kLogValueOnly = 1 << 13;  ///< "word, out of range, value"
inline constexpr uint16_t kLogInvalid = 1 << 14;    ///< "word, invalidarg, value"

}  // namespace option

/// The lines of an option whose wording departs from the usual ones, each a whole format after the function name.
/// Null keeps the usual line; an empty text writes none.
struct OptionTexts {
  const char* accepted = nullptr;  ///< Takes the value.
  const char* sfalse = nullptr;    ///< Takes the value.
  const char* notimpl = nullptr;
  const char* outOfRange = nullptr;  ///< Takes the value, the minimum and the maximum.
  bool outOfRangeIsError = false;
};

/// One row of the option tables: all that `PutOption` and `GetOption` need to know about an id.
struct Option {
  struct Bounds {
    int32_t min;
    int32_t max;
  };
  using Gate = bool (*)(CameraCore&);
  using Range = Bounds (*)(CameraCore&);
  /// `value` comes in as the caller left it; two options take a question that way.
  using Getter = HRESULT (*)(CameraCore&, int32_t& value);
  using Setter = HRESULT (*)(CameraCore&, int32_t value);

  bool Has(uint16_t rule) const { return (rules & rule) != 0; }

  uint32_t id = 0;
  const char* word = nullptr;  ///< Its name in the log. Null for an option that cannot be put.
  Gate gate = nullptr;         ///< Whether the camera has the feature; null for every camera.
  Range range = nullptr;       ///< Null takes any value.
  Getter get = nullptr;
  Setter set = nullptr;
  uint16_t rules = 0;
  Gate readGate = nullptr;         ///< Takes the place of `gate` for reading.
  HRESULT refusal = E_INVALIDARG;  ///< What a put answers when there is no setter.
  const OptionTexts* texts = nullptr;
};

/// The tables, by subject.
std::span<const Option> StreamOptions();
std::span<const Option> ImageOptions();
std::span<const Option> SensorOptions();
std::span<const Option> DeviceOptions();

/// The options whose id carries an index in its low 24 bits.
HRESULT PutIndexedOption(CameraCore& camera, uint32_t id, int32_t value);
HRESULT GetIndexedOption(CameraCore& camera, uint32_t id, int32_t* value);

/// The log name of every put.
inline constexpr char kPutOption[] = "putOption";

}  // namespace orvex
