#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/base/cfg_block.h"
#include "sdk/base/model.h"
#include "sdk/base/result.h"
#include "sdk/base/settings_tree.h"
#include "sdk/platform/registry.h"

namespace orvex {

/// A camera's configuration store: the settings that last from one use of the camera to the next, and the switches
/// given in its id. The settings are tied to one source and reach it only through `dump`. Without a source every
/// getter returns its default and every putter does nothing. The accessors may be called from any thread.
class Implcfg {
 public:
  enum class Source : char { None = 0, Eeprom = 'e', Ini = 'i', Json = 'j', Registry = 'r' };

  /// Stands for the address that the store was given.
  static constexpr uint32_t kConfiguredAddress = 0xFFFFFFFF;

  /// `params` is the ';'-separated text that follows a camera id. A source that cannot be used is logged, not fatal.
  explicit Implcfg(const Model& model, std::string_view params = {});

  bool HasTree() const { return tree_ != nullptr; }
  Source source() const { return source_; }
  const std::string& path() const { return path_; }

  // The stored value clamped to [min, max]; `def`, as it is, when there is none.
  uint32_t getUInt(std::string_view key, uint32_t def, uint32_t min, uint32_t max) const;
  int32_t getInt(std::string_view key, int32_t def, int32_t min, int32_t max) const;
  uint16_t getUShort(std::string_view key, uint16_t def, uint16_t min, uint16_t max) const;
  uint8_t getByte(std::string_view key, uint8_t def, uint8_t min, uint8_t max) const;
  /// In parts per ten million of the image.
  int32_t getRectCoord(std::string_view key, int32_t def) const;
  int16_t getPseudoEnable() const;

  // The stored value without limits.
  uint32_t readUInt(std::string_view key, uint32_t def) const;
  int32_t readInt(std::string_view key, int32_t def) const;

  // False, leaving `out` alone, when the value is missing or out of range.
  bool tryGetUInt(std::string_view key, uint32_t& out, uint32_t min, uint32_t max) const;
  bool tryGetInt(std::string_view key, int32_t& out) const;
  bool getAeMaxGain(uint16_t& out) const;

  void putUInt(std::string_view key, uint32_t value);
  void putInt(std::string_view key, int32_t value);
  void putUShort(std::string_view key, uint16_t value) { putUInt(key, value); }
  void putByte(std::string_view key, uint8_t value) { putUInt(key, value); }

  /// Empty when the key is missing or malformed.
  std::vector<uint8_t> getBlob(std::string_view key) const;
  void putBlob(std::string_view key, std::span<const uint8_t> bytes);

  /// Replaces `value` by the precise frame rate stored for a resolution and a pixel-format code, if there is one.
  void GetPreciseCfg(uint32_t& value, unsigned resolution, uint8_t pixelFormat) const;
  void putPrecise(uint32_t value, unsigned resolution, uint8_t pixelFormat);
  /// `low` and `high` point to four levels each; when either is null only the mode is stored.
  void putLevelRange(uint16_t mode, const uint16_t* low, const uint16_t* high);

  bool IsExpoOnTrigger() const { return god; }
  void PutRaw(int value) { raw = value != 0; }
  void PutRawNegative(int value) { rawNegative = value != 0; }

  /// Loads the settings from the camera, when that is their source.
  void init_eeprom(const EepromAccess& eeprom);

  /// Writes the settings back to their source. For the EEPROM the result is that of the write.
  HRESULT dump(const EepromAccess& eeprom) const;
  /// Writes a copy: JSON when the name ends in ".json", INI otherwise.
  HRESULT dump_to_file(const std::filesystem::path& file) const;
  HRESULT dump_to_eeprom(const EepromAccess& eeprom, uint32_t address = kConfiguredAddress) const;

  // The switches start from the library options and are overridden by the parameters.
  bool tempTint;  ///< White balance works in temperature and tint, not in RGB gains.
  bool ae = true;
  bool tecFan;  ///< The cooler never runs without the fan.
  bool raw = false;
  std::atomic<bool> rawNegative = false;  ///< May change while the camera streams.
  bool god = false;
  bool disableAf = false;
  bool gigepdrvBusy;
  bool zeroCopy;
  bool hFlip;
  bool vFlip;
  int32_t ispEnable;
  int32_t cpuLatency;           ///< Negative keeps the camera out of the CPU policy.
  uint32_t usbBlockSize = 100;  ///< Percent.

 private:
  void parseParams(std::string_view params);
  void ApplySwitch(std::string_view key, const std::string& value);

  void ChooseDefaultSource(const Model& model);
  void OpenSource(const Model& model);
  void CfgFile();
  void CfgStr(std::string_view text);
  bool dumpRegistry() const;
  std::optional<std::string> Serialize(const char* logName, SettingsTree::Format format) const;
  bool WriteTo(const char* logName, const std::filesystem::path& file, SettingsTree::Format format) const;
  SettingsTree::Format SourceFormat() const;
  uint32_t EepromAddress() const;

  /// The value from the tree, else from the registry, clamped.
  template <typename T>
  std::optional<T> Find(std::string_view key, T min = std::numeric_limits<T>::min(),
                        T max = std::numeric_limits<T>::max()) const;
  void PutText(std::string_view key, const std::string& text);

  Source source_ = Source::None;
  std::string path_;          ///< A file, an EEPROM address or a registry key.
  mutable std::mutex mutex_;  ///< Guards the content of the tree.
  std::unique_ptr<SettingsTree> tree_;
  std::unique_ptr<RegistryKey> registryKey_;  ///< Its values enter the tree as they are first read.
};

}  // namespace orvex
