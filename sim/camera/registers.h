#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>

namespace orvex::sim {

/// The registers that mean the same on the boards of most cameras.
enum RegisterAddress : uint16_t {
  kRegDeepSamples = 0x0200,
  kRegMode = 0x0400,
  kRegCropWidth = 0x0800,
  kRegCropHeight = 0x0900,
  kRegCropX = 0x0A00,
  kRegCropY = 0x0B00,
  kRegSensorPageZero = 0x1000,
  kRegFirstSensorPort = 0x1002,
  kRegLastSensorPort = 0x101F,
  kRegTestPattern = 0x1C00,
  kRegHold = 0xB200,

  // The flash chip.
  kRegFlashProgram = 0x2100,
  kRegFlashErase = 0x2300,
  kRegFlashEraseAddressLow = 0x2500,
  kRegFlashEraseAddressHigh = 0x2700,
  kRegFlashEraseLengthLow = 0x2900,
  kRegFlashEraseLengthHigh = 0x2C00,
  kRegFlashAddressLow = 0x3300,
  kRegFlashAddressHigh = 0x3500,

  // The image processor. Each group of registers runs on in steps of kIspRegisterStep.
  kRegIspWhiteWindow = 0x3200,
  kRegIspMatrix = 0x6000,
  kRegIspExposureWindow = 0x7200,
  kRegIspGains = 0xD400,
  kRegIspOn = 0xF200,
  kRegIspMatrixOn = 0xF800,
  kRegIspGammaOn = 0xFA00,
  kRegIspGainsOn = 0xFC00,

  // The trigger and IO block: written on one page, read on another.
  kRegIoReadPage = 0xEA00,
  kRegInputLevels = 0xEA4B,
  kRegUartReceived = 0xEA60,
  kRegInputPulses = 0xEA80,
  kRegDebouncedPulses = 0xEA83,
  kRegTriggersTaken = 0xEA86,
  kRegIoWritePage = 0xEC00,
  kRegTriggerMode = 0xEC00,
  kRegTriggerSource = 0xEC01,
  kRegTriggerEdge = 0xEC02,
  kRegBurstCount = 0xEC03,
  kRegExposureHigh = 0xEC05,
  kRegExposureMiddle = 0xEC06,
  kRegSoftwareTrigger = 0xEC0A,
  kRegExposureLow = 0xEC10,
  kRegOutputsNotInverted = 0xEC22,
  kRegExposureOffset = 0xEC26,
  kRegTriggerMix = 0xEC29,
  kRegPeriodHigh = 0xEC35,
  kRegPeriodLow = 0xEC36,
  kRegFirstStepValue = 0xEC38,
  kRegStepGain = 0xEC43,
  kRegStepExposureHigh = 0xEC44,
  kRegStepExposureLow = 0xEC46,
  kRegLastStepValue = 0xEC4A,
  kRegSequencerOn = 0xEC50,
  kRegSequencerLastStep = 0xEC51,
  kRegSequencerStep = 0xEC52,
  kRegUartSend = 0xEC58,
};

inline constexpr uint16_t kIspRegisterStep = 0x0200;
inline constexpr uint16_t kIspUnitGain = 256;
inline constexpr uint16_t kIspUnitCoefficient = 1023;

/// All that a camera has been told: its board's registers, and what was passed on to the sensor and the sequencer.
/// What was never written reads as zero.
class Registers {
 public:
  void Write(uint16_t address, uint16_t value);

  void WriteSensor(uint16_t address, uint16_t value) { values_[{kSensorBank, address}] = value & 0xFF; }

  uint16_t operator[](uint16_t address) const { return Find(0, address); }

  /// One number out of several registers, the most significant first.
  uint64_t Join(std::initializer_list<uint16_t> addresses) const;

  /// A sensor register of `bytes` bytes, lowest first, that was written through a port as (offset << 8) | byte.
  uint32_t Port(uint16_t port, uint8_t offset, int bytes = 1) const { return Gather(port, offset, bytes); }

  /// The same for a sensor that is addressed directly.
  uint32_t Sensor(uint16_t address, int bytes = 1) const { return Gather(kSensorBank, address, bytes); }

  /// A register as it was written while the sequencer's `step` was selected.
  uint16_t Step(uint16_t step, uint16_t address) const { return Find(kFirstStepBank + step, address); }
  uint64_t JoinStep(uint16_t step, std::initializer_list<uint16_t> addresses) const;

 private:
  // Bank 0 is the board, and a sensor port's bank is its address.
  static constexpr uint32_t kSensorBank = 1;
  static constexpr uint32_t kFirstStepBank = 0x10000;

  uint16_t Find(uint32_t bank, uint16_t address) const;
  uint32_t Gather(uint32_t bank, uint16_t first, int bytes) const;

  std::map<std::pair<uint32_t, uint16_t>, uint16_t> values_;
};

}  // namespace orvex::sim
