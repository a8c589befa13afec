/*
 * Gives the sensor page tests a camera made of plain public fields, which they set before raising
 * an event and inspect afterwards. Setters change the same fields that the getters read, so a page
 * that reads again after a write sees the result. Some calls are also appended to lists, in call
 * order; these grow until a test clears them.
 */
#pragma once

// A camera for the sensor pages: every value a field, every write recorded.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pages/sensor_port.h"

namespace orvex::pages {

class FakeSensor final : public SensorPort {
 public:
  bool IsOpen() const override { return open; }
  bool IsMono() override { return mono; }
  uint64_t ModelFlags() override { return flags; }
  void Announce(int event) override { announced.push_back(event); }
  std::optional<int> Option(unsigned id) override {
    // Looks the id up without operator[], which would insert it and make HasOption true after a
    // mere read.
    const auto found = options.find(id);
    return found == options.end() ? std::nullopt : std::optional<int>(found->second);
  }
  bool HasOption(unsigned id) override { return options.count(id) != 0; }
  void SetOption(unsigned id, int value) override {
    options[id] = value;
    writes.emplace_back(id, value);
  }
  int Capability(const char* name) override {
    // The key is a std::string, so names match by their text and not by pointer. An unknown name
    // counts as 0.
    const auto found = capabilities.find(name);
    return found == capabilities.end() ? 0 : found->second;
  }
  int FormatPageKind() override { return formatPageKind; }
  int MaxBitDepth() override { return maxBitDepth; }
  std::optional<int> BitDepth() override { return bitDepth; }
  void SetBitDepth(int deep) override { bitDepth = deep; }
  std::optional<std::vector<int>> DeviceFormats() override { return deviceFormats; }
  bool FormatAllowed(int code) override {
    // Formats are allowed unless listed, so an empty list allows every code.
    for (const int excluded : excludedFormats)
      if (excluded == code) return false;
    return true;
  }
  std::optional<bool> Cooler() override { return cooler; }
  void SetCooler(bool on) override {
    cooler = on;
    // Tests whether there is a fan, not whether it turns: a fan at 0 also goes to fanMax.
    // Switching the cooler off leaves the speed as it is.
    if (on && fan) fan = fanMax;
  }
  std::optional<int> CoolerTarget() override { return coolerTarget; }
  void SetCoolerTarget(int target) override {
    coolerTarget = target;
    targetWrites.push_back(target);
  }
  std::optional<int> Fan() override { return fan; }
  int FanMax() override { return fanMax; }
  void SetFan(int speed) override { fan = speed; }
  std::optional<FrameCounts> FrameRate() override { return frameRate; }
  std::optional<int> Temperature() override { return temperature; }
  std::optional<int> Speed() override { return speed; }
  int MaxSpeed() override { return maxSpeed; }
  void SetSpeed(int level) override { speed = level; }
  std::optional<bool> Negative() override { return negative; }
  void SetNegative(bool on) override { negative = on; }
  void Warn(const std::string& text) override { warnings.push_back(text); }

  bool open = true;
  bool mono = false;
  uint64_t flags = 0;
  std::map<unsigned, int> options;
  std::vector<std::pair<unsigned, int>> writes;
  std::map<std::string, int> capabilities;
  std::vector<int> announced;
  int formatPageKind = 0;
  int maxBitDepth = 12;
  std::optional<int> bitDepth = 0;
  std::optional<std::vector<int>> deviceFormats;
  std::vector<int> excludedFormats;
  // Empty means that there is no cooler, which differs from false, a cooler that is off. The other
  // optional fields likewise keep a failed reading apart from 0.
  std::optional<bool> cooler;
  std::optional<int> coolerTarget;
  std::vector<int> targetWrites;
  std::optional<int> fan;
  int fanMax = 3;
  std::optional<FrameCounts> frameRate;
  std::optional<int> temperature;
  std::optional<int> speed;
  int maxSpeed = 0;
  std::optional<bool> negative;
  std::vector<std::string> warnings;
};

// The 1 has to be 64 bits wide, since shifting a plain int cannot reach the upper half. Bits run
// from 0 to 63; Flag(3) is 8.
constexpr uint64_t Flag(int bit) { return uint64_t{1} << bit; }

}  // namespace orvex::pages
