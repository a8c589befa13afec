#pragma once

#include <memory>
#include <string_view>

#include "sdk/models/common/frame_memory.h"
#include "sdk/models/common/model_traits.h"
#include "sdk/usb/cio_usb.h"
#include "sdk/usb/cusb.h"

namespace orvex {

/// What a driver is built from. All three outlive it.
struct DriverArgs {
  std::string_view id;
  const Model& model;
  const Implcfg& config;
};

/// The base of every camera's driver: it opens the board, starts and stops it, and reads its frames. A family supplies
/// `InitSensor`, and the features of `DeviceOperations` that its sensor has.
///
/// A public operation that reads timing state, or sends more than one list, begins with `Lock()`. The protected ones
/// are called with the lock held, except `Trailer` and `ReadTrailer`.
class SensorDriver : public CUsb, public CIoUsb {
 public:
  HRESULT OpenUSB() final;
  HRESULT StartStream(uint8_t resolution) final;
  void StopStream() final;
  void EnableIsp() override;
  int GrabRaw(FrontBuffer& frame, Size size, Event& stop) override;
  CIo* Io() override { return traits_.hasIo ? this : nullptr; }

  Capabilities bQueryCaps() const override { return CUsb::bQueryCaps() | traits_.caps; }
  Rect bAdjustRoi(const Rect& roi) override { return AlignRoi(roi, traits_.roi, GetBinSize()); }
  HRESULT bFpgaVersion(uint16_t& version) override;
  uint32_t bGetLineLength() override;
  HRESULT bSetRealtime(bool newestOnly) override;
  HRESULT bSetSequencer(bool on) override;
  HRESULT bSetFan(uint16_t speed) override;
  HRESULT bSetTec(bool on) override;
  HRESULT bSetTecTarget(int32_t target) override;
  int bGetTecVoltage() override;

 protected:
  /// Where a sensor's thermometer is latched and read.
  struct Thermometer {
    RegPair latch;
    RegPair release;
    uint16_t lowByte;
    uint16_t highByte;
  };

  SensorDriver(const DriverArgs& args, const ModelTraits& traits);

  /// Programs sensor and FPGA for the current resolution, pixel format and trigger mode.
  virtual HRESULT InitSensor() = 0;
  /// The model's own steps of an open, after its identity and versions are known.
  virtual HRESULT OnOpened() { return S_OK; }
  /// By default `ModelTraits::stop`.
  virtual void StopSensor();
  /// By default `ModelTraits::trailer`.
  virtual TrailerLayout Trailer() const { return traits_.trailer; }
  /// Takes what a trailer holds beyond the frame number and the time.
  virtual void ReadTrailer(FrontBuffer& /*frame*/, std::span<const uint8_t> /*trailer*/) {}

  // The state that drivers choose by.
  DeviceSettings Settings() const { return Host().Settings(); }
  uint8_t Resolution() const { return Host().ResolutionIndex(); }
  uint16_t FpgaVersion() const { return fpgaVersion_; }
  /// Whether the device sends two bytes a sample.
  bool Is16BitPipeline() const;
  /// Whether the camera is on a SuperSpeed connection.
  bool IsFastLink() const;
  bool PlCgIsLcg() const { return Settings().conversionGain == 0; }
  bool PlCgIsHdr() const { return Settings().conversionGain == 2; }
  /// The frame rate to time a frame by: the chosen one or, while there is none, the highest. Never 0.
  uint32_t Precise();
  /// `roi`, or the whole binned frame for an all-zero rectangle.
  Rect WindowOf(const Rect& roi) const { return roi.IsNull() ? Rect::FromSize(GetBinSize()) : roi; }

  /// How long a frame may take; without limit in a trigger mode.
  std::optional<std::chrono::milliseconds> FrameTimeout() const;

  // Sequences that the families share.
  HRESULT WriteDeepOutput();
  /// Lays out the frame memory, and remembers its depth for `bSetRealtime`.
  HRESULT WriteFrameMemory(Send how, const FrameMemory& memory);
  /// Writes the trigger source that the trigger mode calls for.
  HRESULT ArmTriggerSource();
  /// A software trigger pulse, unless only an input line may trigger.
  HRESULT PulseTrigger(Send how);
  /// Fires `count` frames, or frames without end for `kTriggerContinuous`.
  HRESULT FireTrigger(Send how, uint16_t count);
  /// Tenths of a degree Celsius; unchanged on failure.
  HRESULT ReadSensorRegs(const Thermometer& thermometer, int16_t& temperature);
  /// Reads a register of the cooler's controller, which must be woken while the cooler is off.
  HRESULT ReadSensorReg(uint16_t address, uint16_t& value);
  /// Reads a factory record that follows `tag` in the EEPROM, after `gap` more bytes. False when there is none.
  bool ReadTaggedRecord(uint32_t address, std::string_view tag, std::span<uint8_t> record, uint32_t gap = 0);
  /// Opens or closes the gate of the cooler's controller.
  HRESULT bSensorEnable(bool on);

  const ModelTraits traits_;
  uint32_t lineLength_;        ///< In sensor clocks.
  uint16_t bufferFrames_ = 0;  ///< As of the last layout of the frame memory.
  bool sensorEnabled_ = false;

 private:
  HRESULT WaitForChipId();

  std::atomic<uint16_t> fpgaVersion_{0};
};

/// A row of a family's list of models.
struct DriverEntry {
  std::string_view modelCode;
  std::unique_ptr<Cam> (*make)(const DriverArgs& args);
};

/// The `DriverEntry::make` of a family whose constructor takes a model's descriptor.
template <typename Family, const auto& Descriptor>
std::unique_ptr<Cam> MakeDriver(const DriverArgs& args) {
  return std::make_unique<Family>(args, Descriptor);
}

}  // namespace orvex
