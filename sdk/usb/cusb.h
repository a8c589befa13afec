#pragma once

#include <array>
#include <memory>
#include <string>

#include "sdk/usb/frame_reader.h"
#include "sdk/usb/requests.h"
#include "sdk/usb/usb_link.h"

namespace orvex {

/// The steps of the old protocol's one control request, which also stops and starts the frame engine of any device.
enum class LegacyStep : uint8_t { Stop = 0, Reset = 1, Start = 3 };

/// A USB device with the features that the firmware of all cameras and accessories shares. Sensor drivers and
/// accessories derive from it. Each group of members below is defined in the cusb_*.cpp of its heading.
class CUsb : public UsbLink {
 public:
  /// A camera or accessory. `frameEndpoint` is the number of its bulk IN endpoint, or 0 when it sends no frames.
  CUsb(std::string_view id, const Model& model, const Implcfg& config, uint8_t frameEndpoint);
  /// A bare device, for errands that need only `NewHandle`.
  explicit CUsb(std::string_view id);
  ~CUsb() override;

  // Session.
  /// Opens the handle, checks the device and begins a session. `legacyInit`: reset an old-protocol device.
  HRESULT bOpenUSB(bool legacyInit);
  /// Ends the session. The handle stays open.
  virtual void bNewClose();
  /// Lets go of the handle.
  void DelHandle();
  void release() override;
  virtual HRESULT bLegacyInit(LegacyStep step);
  Capabilities bQueryCaps() const override;

  // Stream.
  HRESULT StartTransfer() override;
  void StopTransfer() override;
  bool ResetPipe() override;
  /// Reads one frame of exactly `frame.size()` bytes; one of the `kGrab` results.
  int UsbGrabFrame(std::span<uint8_t> frame, std::optional<std::chrono::milliseconds> timeout, const Event& stop);
  std::optional<UsbCounters> GetUsbCounters() const override;
  /// Drops the frames that are queued in the device.
  HRESULT VenFlush();
  HRESULT bPause(bool pause) override;
  HRESULT bFlush() override;
  HRESULT bSetRealtime(bool newestOnly) override;
  HRESULT bReload(uint32_t value) override;
  Rect bAdjustRoi(const Rect& roi) override;
  HRESULT bWriteRoi(const Rect& roi) override;
  HRESULT bWriteRoi(std::span<const Rect> regions, const Rect& merged) override;
  int bReadPipe(uint32_t pipe, std::span<uint8_t> buffer, Event& stop) override;
  int bWritePipe(uint32_t pipe, std::span<const uint8_t> data) override;
  HRESULT bFeedPipe(uint32_t pipe) override;

  // Storage.
  int bRdEEPROM(uint32_t address, std::span<uint8_t> buffer) override;
  int bWrEEPROM(uint32_t address, std::span<const uint8_t> data) override;
  int bEEPROMSize() override;
  void SetReservedEeprom(uint32_t length, uint32_t address) override;
  int bReadDefect(std::span<uint8_t> buffer) override;
  int bReadDefectBlock(std::vector<uint8_t>& block) override;
  int bWriteDefect(std::span<const uint8_t> block) override;
  int bRwcFlash(uint32_t action, uint32_t address, uint32_t length, void* data) override;

  // Identity.
  /// S_FALSE, and an empty name, when none is stored.
  HRESULT bReadName(std::string& name);
  HRESULT bWriteName(std::string_view name);
  HRESULT bReadSn(std::string& serial);
  int bQueryName(std::string_view key, void* value, int size) override;
  HRESULT bSetName(std::string_view key, const void* value, int size) override;

  // Isp.
  /// Switches the image processor on or off as configured, and tells it the mosaic and the demosaic method.
  HRESULT bIspSetup(uint16_t bayer, uint16_t demosaic);
  /// The state that `bIspSetup` gives the image processor: the one to return to after a still.
  bool IsIspConfiguredOn() const;
  HRESULT IspEnWB();
  HRESULT IspEnMatrix();
  HRESULT bIspEn(bool on) override;
  HRESULT bIspSetWB(std::span<const int32_t, 3> gains) override;
  HRESULT bIspSetBB(std::span<const uint16_t, 3> offsets) override;
  HRESULT bIspSetMatrix(std::span<const double, 9> matrix) override;
  HRESULT bIspSetGamma(std::span<const uint16_t> table, uint8_t bitDepth) override;
  HRESULT bIspSetAERect(const IspWindow& window) override;
  HRESULT bIspSetAWBRect(const IspWindow& window) override;
  HRESULT bIspSetABBRect(const IspWindow& window) override;
  HRESULT bEnableLevelRange(bool on) override;
  HRESULT bWriteLevelRange(uint16_t mode, const Rect* area, const DeviceLevels* levels) override;
  HRESULT bSetDynamicDefect(int32_t t1, int32_t t2) override;
  HRESULT bSetAEMode(uint8_t mode) override;
  HRESULT bSetAETarget(uint16_t target) override;
  HRESULT bSetAEPolicy(uint8_t policy) override;
  HRESULT bSetAETimeRange(uint32_t min, uint32_t max) override;
  HRESULT bSetAEGainRange(uint16_t min, uint16_t max) override;
  HRESULT bSetAEThreshold(uint8_t threshold) override;
  HRESULT bSetAEPeak(uint8_t peak) override;
  HRESULT bSetAEDamp(uint16_t time, uint16_t gain) override;
  HRESULT bSetAEOverThreshold(uint16_t threshold) override;
  HRESULT bSetAEOverPolicy(uint16_t policy) override;
  HRESULT bSetHz(uint8_t mainsCode) override;

  // Features.
  HRESULT bDeviceReset() override;
  HRESULT bGetSequencer(bool& on) override;
  HRESULT bSetSequencerNumber(uint16_t count) override;
  HRESULT bGetHeartbeat(int32_t& milliseconds) override;
  HRESULT bSetHeartbeat(uint16_t milliseconds) override;
  int bGetHwEvent(uint16_t type) override;
  HRESULT bSetHwEvent(uint16_t type, bool on) override;
  HRESULT bSetTestPattern(uint16_t pattern) override;
  HRESULT bSetHdrKb(uint16_t k, uint16_t b) override;
  HRESULT bSetHdrThreshold(uint16_t threshold) override;
  HRESULT bSetReadoutMode(uint8_t mode) override;
  HRESULT bReadReg(uint16_t address, uint16_t& value) override;
  HRESULT bWriteReg(uint16_t address, uint16_t value) override;
  HRESULT bSetLEDState(uint16_t led, uint16_t state, uint16_t period) override;
  HRESULT bST4PlusGuide(uint32_t direction, uint32_t milliseconds) override;
  int bST4GuideState() override;
  int bReadUART(std::span<uint8_t> buffer) override;
  /// Programs the FPGA through the controller's SPI relay. `image` holds at least the size its header gives.
  HRESULT ProgramFpga(uint8_t action, const void* image, OrvexProgressCallback progress, void* context) override;
  int bWriteUART(std::span<const uint8_t> data) override;

 protected:
  /// A stretch of the serial flash that `bRwcFlash` offers.
  struct FlashZone {
    uint32_t address = 0;
    uint32_t size = 0;
  };

  // What a model may replace.
  /// Program the sensor's window; an all-zero rectangle is the whole frame. Called with the device lock held.
  virtual HRESULT bSetRoi(const Rect& /*roi*/) { return S_OK; }
  virtual HRESULT bSetRoiN(std::span<const Rect> /*regions*/, const Rect& /*merged*/) { return S_OK; }
  /// The two pixel counts of the level-range record.
  virtual std::array<uint32_t, 2> bAreaSplit(const Rect& /*area*/) { return {}; }
  virtual uint8_t bEEPROMReadReq() const { return request::kReadEeprom; }
  virtual uint8_t bEEPROMWriteReq() const { return request::kWriteEeprom; }
  virtual std::span<const FlashZone> FlashZones() const { return {}; }
  /// E_PENDING while the flash is busy.
  virtual HRESULT bFlashBusy();
  virtual HRESULT bFlashRead(uint32_t /*address*/, std::span<uint8_t> /*block*/) { return E_NOTIMPL; }
  virtual HRESULT bFlashWrite(uint32_t address, std::span<const uint8_t> block);
  virtual HRESULT bFlashErase(uint32_t address, uint32_t length);
  virtual HRESULT bCheckSelf();
  virtual HRESULT bCheckCRC();
  virtual void bLegacyFini();

  /// Asks the firmware for its level, which stays 0 when it does not answer.
  void ReadFwLevel();
  uint8_t FwLevel() const { return fwLevel_; }
  /// `bFlush` for a board whose FIFO is held by another register.
  HRESULT FlushWithHold(uint16_t holdRegister);
  /// `bReload` for a board with another reload register.
  HRESULT ReloadWith(uint16_t reloadRegister);

  /// Whether an old-protocol device is sent its stop steps at close.
  bool legacyClose_ = true;

 private:
  void EndSession();
  template <typename WriteWindow>
  HRESULT WriteRoiWith(WriteWindow writeWindow);
  int AccessFlash(FlashAction action, const FlashZone& zone, uint32_t address, uint32_t length, uint8_t* data);
  HRESULT QueryVersionText(uint8_t request, char* text);
  HRESULT QueryOemId(void* value);
  HRESULT QueryMcuVersion(char* text);
  HRESULT WriteIspWindow(uint16_t firstRegister, const IspWindow& window);
  FlashZone ReservedEeprom() const;

  const uint8_t frameEndpoint_ = 0;
  const uint32_t blockSize_ = 0;
  uint16_t sessionWord_ = 0;
  std::atomic<uint8_t> fwLevel_{0};
  FlashZone reservedEeprom_;  ///< In the data area; of size 0 on a device with a real EEPROM.

  /// Exists from `bOpenUSB` to `bNewClose`, neither of which runs beside a frame read.
  std::unique_ptr<FrameReader> reader_;
};

}  // namespace orvex
