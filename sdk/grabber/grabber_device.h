#pragma once

// The device part of a frame-grabber camera: every operation reads or writes a named feature of the camera's register
// map, and writes of the image geometry are repeated on the grabber so that both agree.

#include <memory>
#include <mutex>

#include "sdk/device/cam.h"
#include "sdk/grabber/manager.h"
#include "sdk/grabber/stream_engine.h"

namespace orvex::grabber {

/// The name that "PixelFormat" takes for a format and mosaic order, or empty for a format without one.
std::string_view PixelFormatName(PixelFormat format, uint8_t bayer);

class CtiImpl final : public Cam, public CIo {
 public:
  CtiImpl(std::shared_ptr<CtiCam> device, const Model& model, const Implcfg& config, Clock& clock);
  ~CtiImpl() override;

  HRESULT acquire(FrontBufferSource& frames) override;
  void release() override;
  HRESULT bFirstOpen() override;
  HRESULT StartStream(uint8_t resolution) override;
  uint32_t bExtraBytes() override { return 0; }
  HRESULT bStartStream() override { return S_FALSE; }
  HRESULT bEng(std::span<FrontBuffer* const> frames) override;
  HRESULT cycle(std::span<FrontBuffer* const> frames) override;
  bool interrupt_grab(bool enter) override;
  void StopStream() override;
  Capabilities bQueryCaps() const override;
  std::string SerialNumber() const override;

  HRESULT bDeviceReset() override { return WriteCommand("DeviceReset"); }
  HRESULT bIspEn(bool on) override { return WriteBool("ISP", on); }
  HRESULT bSetExpoTime(uint32_t time) override { return put_integral<uint32_t>("ExposureTime", time); }
  HRESULT bSetExpoGain(uint16_t gain) override { return put_integral<uint16_t>("Gain", gain); }
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  HRESULT bSetHeat(uint16_t level) override { return put_integral<uint16_t>("Heat", level); }
  HRESULT bSetTec(bool on) override { return WriteBool("TECEnable", on); }
  HRESULT bSetTecTarget(int32_t target) override { return put_integral<int32_t>("TECTarget", target); }
  HRESULT bSetFan(uint16_t speed) override { return put_integral<uint16_t>("Fan", speed); }
  HRESULT bSetBlackLevel(uint16_t level) override { return put_integral<uint16_t>("BlackLevel", level); }
  HRESULT bGetTemperature(int16_t& temperature) override;
  HRESULT bPause(bool pause) override { return put_integral<int32_t>("Pause", pause ? 1 : 0); }
  HRESULT bFlush() override { return WriteCommand("Flush"); }
  HRESULT bSetRealtime(bool newestOnly) override { return WriteBool("Realtime", newestOnly); }
  uint32_t bGetMaxFrameRate() override { return ReadOrZero("MaxFrameRate"); }
  uint32_t bGetMinFrameRate() override { return ReadOrZero("MinFrameRate"); }
  HRESULT bSetFrameRate(uint32_t precise) override { return put_integral<uint32_t>("AcquisitionFrameRate", precise); }
  HRESULT bSetGlobalReset(bool on) override { return WriteBool("GlobalReset", on); }
  HRESULT bSetDefectHw(bool on) override { return WriteBool("DPCEnable", on); }
  HRESULT bSetLowPower(bool on) override { return WriteBool("LowPower", on); }
  HRESULT bSetTaillight(bool on) override { return WriteBool("TailLight", on); }
  // The camera takes every level up to its maximum, not only on and off.
  HRESULT bSetCDS(uint8_t mode) override { return put_integral<uint8_t>("CDS", mode); }
  HRESULT bSetAntiBlooming(uint8_t level) override { return put_integral<uint8_t>("AntiBlooming", level); }
  HRESULT bSetLane(uint8_t count) override { return put_integral<uint8_t>("Lane", count); }
  HRESULT bSetVoltageBias(uint16_t bias) override { return put_integral<uint16_t>("VoltageBias", bias); }
  HRESULT bSetTestPattern(uint16_t pattern) override { return put_integral<int32_t>("TestPattern", pattern); }
  HRESULT bSetBitRange(uint8_t range) override { return put_integral<uint8_t>("BitRange", range); }

  // IO lines, the serial port, the EEPROM and the flash: grabber_io.cpp.
  CIo* Io() override { return this; }
  HRESULT IoControl(uint32_t line, uint32_t type, uint32_t value, int32_t* out) override;
  HRESULT SetTriggerSource(uint8_t source) override;
  int UartWrite(std::span<const uint8_t> data) override { return bWriteUART(data); }
  int UartRead(std::span<uint8_t> buffer) override { return bReadUART(buffer); }
  int bWriteUART(std::span<const uint8_t> data) override;
  int bReadUART(std::span<uint8_t> buffer) override;
  int bEEPROMSize() override;
  int bRdEEPROM(uint32_t address, std::span<uint8_t> buffer) override;
  int bWrEEPROM(uint32_t address, std::span<const uint8_t> data) override;
  int bRwcFlash(uint32_t action, uint32_t address, uint32_t length, void* data) override;

  HRESULT bSetPixelFormat(bool deep) override;
  HRESULT bSwitchPixelFormat(PixelFormat previous) override;
  std::vector<PixelFormat> bPixelFormatList() override;
  Rect bAdjustRoi(const Rect& roi) override;
  using Cam::bWriteRoi;
  HRESULT bWriteRoi(const Rect& roi) override;
  HRESULT bSetBinning() override { return WriteBinning(); }

  HRESULT WritePixelFormat();
  HRESULT WriteRoi();
  HRESULT WriteBinning();

  /// A camera feature write, repeated on the grabber's feature of that name.
  template <typename T>
  HRESULT put_integral(std::string_view name, T value, uint32_t index = 0);
  HRESULT WriteEnum(std::string_view name, std::string_view entry);
  HRESULT WriteBool(std::string_view name, bool on);
  HRESULT WriteCommand(std::string_view name);

 private:
  /// Ports that read the handles of the moment, null ones included.
  TLPort RemoteRead() const;
  TLPort RemoteWrite() const;
  TLPort DeviceWrite() const;
  std::shared_ptr<TLCamXml> Description() const;
  std::shared_ptr<CtiEng> Engine() const;
  uint32_t ReadOrZero(std::string_view name);
  bool IsCxp() const;
  void onframe(FrontBuffer& frame);
  /// Moves a block through the camera port in transfers that a producer takes: the bytes moved, or a failure. A
  /// short write fails; a short read ends with what came.
  int MoveBlock(bool write, std::string_view name, uint64_t address, void* data, uint32_t length);
  int TransferEeprom(bool write, uint32_t address, void* data, size_t length);
  int BlockSize(std::string_view name, uint32_t fallback);
  static HRESULT NotImplemented(const char* kind, std::string_view name);

  const std::shared_ptr<CtiCam> record_;
  Clock& clock_;
  mutable std::mutex mutex_;
  std::shared_ptr<CtiCam> device_;
  std::shared_ptr<CtiEng> engine_;
  FrontBufferSource* frames_ = nullptr;
  bool busyTaken_ = false;
  std::atomic<gentl::DEV_HANDLE> handle_{nullptr};
  std::atomic<gentl::PORT_HANDLE> remote_{nullptr};
  std::atomic<uint32_t> frameCount_{0};
};

}  // namespace orvex::grabber
