#pragma once

#include <array>

#include "sdk/device/cio.h"
#include "sdk/usb/usb_link.h"

namespace orvex {

/// The IO lines of a USB camera, which live in registers of its FPGA. Line 0 is the trigger input, line 1 the strobe
/// output, and lines 2 and 3 are general-purpose. The device holds the state; what is kept here is only what has to be
/// written together with something else, or cannot be read back.
class CIoUsb : public CIo {
 public:
  HRESULT IoControl(uint32_t line, uint32_t type, uint32_t value, int32_t* out) override;
  HRESULT SetTriggerSource(uint8_t source) override;
  int UartWrite(std::span<const uint8_t> data) override;
  int UartRead(std::span<uint8_t> buffer) override;

 protected:
  /// `bidirectionalGpio`: lines 2 and 3 can be turned round; otherwise 2 is an input and 3 an output.
  CIoUsb(UsbLink& device, double clkPerUs, bool bidirectionalGpio);
  ~CIoUsb() = default;

  /// FPGA ticks in a microsecond.
  double ClkPerUs() const { return clkPerUs_; }
  /// Microseconds as FPGA ticks, truncated.
  uint64_t Ticks(double microseconds) const { return static_cast<uint64_t>(microseconds * clkPerUs_); }

  /// Stores the source in the device object and writes it.
  HRESULT PutTriggerSource(uint8_t source);
  /// The frames of one trigger, as last set.
  uint16_t BurstCounter() const { return burstCounter_; }

  /// For a model that tells its board another number.
  void KeepBurstCounter(uint16_t count) { burstCounter_ = count; }

  // What a model may replace. All are called with the device lock held.
  virtual HRESULT SetBurstCounter(uint16_t count);
  virtual HRESULT WriteTriggerSource(uint8_t source);
  /// The delay goes to the operation of the current strobe-delay mode, and 0 to the other.
  virtual HRESULT WriteStrobeDelay0(uint32_t microseconds);
  virtual HRESULT WriteStrobeDelay1(uint32_t microseconds);
  virtual HRESULT SetOutputPause(bool pause);

 private:
  static constexpr size_t kLines = 4;
  /// Three input lines and the software source.
  static constexpr size_t kDelayedSources = 4;
  /// High time, low time and number.
  static constexpr size_t kPulseSettings = 3;

  HRESULT Get(uint32_t line, uint32_t type, uint32_t& value);
  HRESULT Set(uint32_t line, uint32_t type, uint32_t value);

  HRESULT Read(uint16_t address, uint32_t& value, uint16_t mask = 0xFFFF);
  HRESULT ReadBit(uint16_t address, uint32_t bit, uint32_t& value);
  HRESULT ReadTime(Reg32 halves, uint32_t& microseconds);
  HRESULT WriteTime(Reg32 halves, uint32_t microseconds);

  uint32_t SupportedMode(uint32_t line) const;
  std::optional<size_t> TriggerDelaySlot() const;
  HRESULT GetGpioDir(uint32_t line, uint32_t& output);
  HRESULT SetGpioDir(uint32_t line, bool output);
  HRESULT SetOutputInverter(uint32_t line, bool inverted);
  HRESULT SetDebouncerTime(uint32_t line, uint16_t time);
  HRESULT SetTriggerDelay(uint32_t microseconds);
  HRESULT SetStrobeDelayTime(uint32_t microseconds);
  HRESULT SetUserPulse(uint32_t line, size_t setting, uint32_t value);

  UsbLink& device_;
  const double clkPerUs_;
  const bool bidirectionalGpio_;

  bool strobeDelayMode_ = false;
  uint16_t counterSource_ = 0;
  uint16_t pwmSource_ = 0;
  uint16_t burstCounter_ = 1;
  uint16_t uprightOutputs_ = 0b111;  ///< A bit for each of lines 1 to 3 that is not inverted.
  std::array<uint16_t, kLines> debounceTime_{};
  std::array<uint32_t, kDelayedSources> triggerDelayTicks_{};
  std::array<std::array<uint32_t, kPulseSettings>, kLines> userPulse_{};
};

}  // namespace orvex
