#pragma once

#include <cstdint>
#include <initializer_list>

namespace orvex {

/// What a device can do beyond its model flags. The value is the bit's position in the capability word.
enum class Capability : uint8_t {
  Reload = 0,
  TriggerMix = 1,
  HostLut = 2,  ///< The tone table runs on the host even though the device has an image processor.
  Sharpen = 3,
  TailLight = 4,
  Denoise = 5,
  LoopTrigger = 6,
  HwPercent = 7,  ///< The device measures brightness, and takes time and gain in one operation.
  AntiShutter = 8,
  Delay = 9,
  GlobalReset = 10,
  PreciseSequencerTime = 11,
  LowPower = 12,
  Readout = 13,
  HdrKb = 14,
  HwFpnc = 15,
  HwDefect = 16,
  BlackBalance = 17,
  ExpoActiveMode = 18,
  OemId = 19,
  Cds = 20,
  IspCurve = 21,
  ZeroOffset = 22,
  ResetSeqTimestamp = 23,
  TriggerCancelMode = 24,
  MechanicalShutter = 25,
  Uptime = 26,
  BitRange = 27,
  Sequencer = 28,
  Uart = 29,
  ModeSeqTimestamp = 30,  ///< Implied by ResetSeqTimestamp.
  TimedTrigger = 31,
  BlacklevelAuto = 32,
  DynamicDefect = 33,
  AutoExposure = 34,
};

/// The capability word: a set of `Capability`.
class Capabilities {
 public:
  constexpr Capabilities() = default;
  constexpr Capabilities(std::initializer_list<Capability> list) {
    for (const Capability capability : list) Add(capability);
  }

  static constexpr Capabilities FromWord(uint64_t word) {
    Capabilities set;
    set.word_ = word;
    return set;
  }

  constexpr uint64_t Word() const { return word_; }
  constexpr bool Has(Capability capability) const { return (word_ & Bit(capability)) != 0; }
  constexpr void Add(Capability capability) { word_ |= Bit(capability); }

  friend constexpr Capabilities operator|(Capabilities a, Capabilities b) { return FromWord(a.word_ | b.word_); }
  friend constexpr bool operator==(Capabilities, Capabilities) = default;

 private:
  static constexpr uint64_t Bit(Capability capability) { return uint64_t{1} << static_cast<unsigned>(capability); }

  uint64_t word_ = 0;
};

}  // namespace orvex
