// The store's construction and its accessors. Reading and writing its sources is in implcfg_source.cpp.

#include "sdk/base/implcfg.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ranges>

#include "common/preset_record.h"
#include "sdk/base/blob_text.h"
#include "sdk/base/log.h"
#include "sdk/base/number_text.h"
#include "sdk/base/options.h"

namespace orvex {
namespace {

constexpr char kParserName[] = "parse";
constexpr std::string_view kSourceWords[] = {"eeprom", "ini", "json", "registry"};

constexpr char kPseudoEnableKey[] = "PseudoEnable";
constexpr int16_t kPseudoGradient = -1;
constexpr int16_t kLastPseudoMap = 26;
constexpr uint16_t kLowestAeMaxGain = 100;
constexpr uint16_t kHighestAeMaxGain = 5000;

int32_t LeadingInteger(const std::string& text) {
  return static_cast<int32_t>(std::clamp<long long>(std::strtoll(text.c_str(), nullptr, 10), INT32_MIN, INT32_MAX));
}

bool IsTrue(const std::string& text) { return text == "true" || LeadingInteger(text) != 0; }

/// The number that `text` starts with, without its fraction; 0 when there is none.
uint32_t WholePart(const std::string& text) {
  double number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number >= 0 && number <= UINT32_MAX ? static_cast<uint32_t>(number) : 0;
}

std::string PreciseKey(unsigned resolution, uint8_t pixelFormat) {
  return "Precise" + std::to_string(pixelFormat) + std::to_string(resolution);
}

int32_t PackLevels(const uint16_t* levels) {
  uint32_t packed = 0;
  for (int channel = 0; channel < 4; ++channel) packed |= (levels[channel] & 0xFFU) << (8 * channel);
  return static_cast<int32_t>(packed);
}

template <typename T>
bool TakeIfWithin(std::optional<T> value, T& out, T min, T max) {
  if (!value || *value < min || *value > max) return false;
  out = *value;
  return true;
}

}  // namespace

Implcfg::Implcfg(const Model& model, std::string_view params)
    : tempTint(Options().tempTint),
      tecFan(LiveOption(&SdkOptions::tecFan)),
      gigepdrvBusy(Options().gigepdrvBusy),
      zeroCopy(Options().zeroCopy),
      hFlip(Options().hFlip),
      vFlip(Options().vFlip),
      ispEnable(Options().ispEnable),
      cpuLatency(Options().cpuLatency) {
  parseParams(params);
  if (HasPrivateFlag(PrivateFlag::kNoSettings)) return;
  if (source_ == Source::None) ChooseDefaultSource(model);
  OpenSource(model);
}

void Implcfg::parseParams(std::string_view params) {
  for (const auto part : std::views::split(params, ';')) {
    const std::string_view item(part.begin(), part.end());
    if (std::ranges::count(item, '=') > 1) continue;
    const std::string_view key = item.substr(0, item.find('='));
    const bool hasValue = key.size() < item.size();
    const std::string value(hasValue ? item.substr(key.size() + 1) : "");

    if (std::ranges::count(kSourceWords, key) > 0) {
      source_ = static_cast<Source>(key.front());
      if (hasValue) path_ = value;
      LOG_DEBUG(kParserName, "%c, %s", key.front(), path_.c_str());
    } else if (hasValue) {
      ApplySwitch(key, value);
    }
  }
}

void Implcfg::ApplySwitch(std::string_view key, const std::string& value) {
  if (key == "wb") {
    if (value == "temptint" || value == "rgb") tempTint = value == "temptint";
    LOG_DEBUG(kParserName, "temptint = %s", BoolText(tempTint));
  } else if (key == "ae") {
    ae = IsTrue(value);
  } else if (key == "tecfan") {
    tecFan = IsTrue(value);
  } else if (key == "gigepdrvbusy") {
    gigepdrvBusy = IsTrue(value);
    LOG_DEBUG(kParserName, "gigepdrvbusy = %s", BoolText(gigepdrvBusy));
  } else if (key == "zerocopy") {
    zeroCopy = IsTrue(value);
  } else if (key == "usbblocksize") {
    const uint32_t percent = WholePart(value);
    if (percent >= kLowestUsbBlockPercent && percent <= kHighestUsbBlockPercent) usbBlockSize = percent;
    LOG_DEBUG(kParserName, "usbblocksize = %u, %u", usbBlockSize, percent);
  } else if (key == "cpulatency") {
    cpuLatency = LeadingInteger(value);
    LOG_DEBUG(kParserName, "cpulatency = %d", cpuLatency);
  } else {
    // These are switched on by being named, whatever the value.
    god |= key == "god";
    disableAf |= key == "disableaf";
    vFlip |= key == "vflip";
    hFlip |= key == "hflip";
  }
}

template <typename T>
std::optional<T> Implcfg::Find(std::string_view key, T min, T max) const {
  if (!tree_) return std::nullopt;
  // Not std::clamp: limits that come from a device may be the wrong way round.
  const auto limit = [=](T value) { return value < min ? min : std::min(value, max); };
  const std::lock_guard lock(mutex_);
  if (const std::optional<T> value = ParseAs<T>(tree_->Get(key).value_or(""))) return limit(*value);

  const std::optional<uint32_t> stored = registryKey_ ? registryKey_->ReadDword(key) : std::nullopt;
  if (!stored) return std::nullopt;
  const T value = limit(static_cast<T>(*stored));
  tree_->Put(key, std::to_string(value));
  return value;
}

uint32_t Implcfg::getUInt(std::string_view key, uint32_t def, uint32_t min, uint32_t max) const {
  return Find(key, min, max).value_or(def);
}

int32_t Implcfg::getInt(std::string_view key, int32_t def, int32_t min, int32_t max) const {
  return Find(key, min, max).value_or(def);
}

uint16_t Implcfg::getUShort(std::string_view key, uint16_t def, uint16_t min, uint16_t max) const {
  return Find(key, min, max).value_or(def);
}

uint8_t Implcfg::getByte(std::string_view key, uint8_t def, uint8_t min, uint8_t max) const {
  return Find(key, min, max).value_or(def);
}

int32_t Implcfg::getRectCoord(std::string_view key, int32_t def) const { return getInt(key, def, 0, RelRect::kWhole); }

int16_t Implcfg::getPseudoEnable() const { return Find(kPseudoEnableKey, kPseudoGradient, kLastPseudoMap).value_or(0); }

uint32_t Implcfg::readUInt(std::string_view key, uint32_t def) const { return Find<uint32_t>(key).value_or(def); }

int32_t Implcfg::readInt(std::string_view key, int32_t def) const { return Find<int32_t>(key).value_or(def); }

bool Implcfg::tryGetUInt(std::string_view key, uint32_t& out, uint32_t min, uint32_t max) const {
  return TakeIfWithin(Find<uint32_t>(key), out, min, max);
}

bool Implcfg::tryGetInt(std::string_view key, int32_t& out) const {
  return TakeIfWithin<int32_t>(Find<int32_t>(key), out, INT32_MIN, INT32_MAX);
}

bool Implcfg::getAeMaxGain(uint16_t& out) const {
  return TakeIfWithin(Find<uint16_t>("AeMaxGain"), out, kLowestAeMaxGain, kHighestAeMaxGain);
}

void Implcfg::PutText(std::string_view key, const std::string& text) {
  if (!tree_) return;
  const std::lock_guard lock(mutex_);
  tree_->Put(key, text);
}

void Implcfg::putUInt(std::string_view key, uint32_t value) { PutText(key, std::to_string(value)); }

void Implcfg::putInt(std::string_view key, int32_t value) { PutText(key, std::to_string(value)); }

std::vector<uint8_t> Implcfg::getBlob(std::string_view key) const {
  if (!tree_) return {};
  const std::lock_guard lock(mutex_);
  if (const std::optional<std::string> text = tree_->Get(key)) return HexToBytes(*text).value_or(Bytes{});

  const std::optional<Bytes> stored = registryKey_ ? registryKey_->ReadBytes(key) : std::nullopt;
  if (!stored) return {};
  tree_->Put(key, BytesToHex(*stored));
  return *stored;
}

void Implcfg::putBlob(std::string_view key, std::span<const uint8_t> bytes) { PutText(key, BytesToHex(bytes)); }

void Implcfg::GetPreciseCfg(uint32_t& value, unsigned resolution, uint8_t pixelFormat) const {
  value = readUInt(PreciseKey(resolution, pixelFormat), value);
}

void Implcfg::putPrecise(uint32_t value, unsigned resolution, uint8_t pixelFormat) {
  putUInt(PreciseKey(resolution, pixelFormat), value);
}

void Implcfg::putLevelRange(uint16_t mode, const uint16_t* low, const uint16_t* high) {
  putUShort("LevelRange", mode);
  if (!low || !high) return;
  putInt("LevelRangeLow", PackLevels(low));
  putInt("LevelRangeHigh", PackLevels(high));
}

}  // namespace orvex
