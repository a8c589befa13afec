#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "sdk/device/autofocus.h"
#include "sdk/device/capability.h"
#include "sdk/device/cio.h"
#include "sdk/device/device_host.h"
#include "sdk/device/device_operations.h"
#include "sdk/device/front_buffer.h"

namespace orvex {

class Clock;
class Implcfg;
struct Model;

/// A device, whatever its transport: its features, the steps of its life, and the state that it shares with the camera
/// object. The state may be read and written from any thread.
class Cam : public DeviceOperations {
 public:
  using EventCallback = std::function<void(uint32_t event, std::span<const uint8_t> data)>;
  using DeviceLock = std::unique_lock<std::recursive_mutex>;

  /// `model` and `config` outlive the device. Both are null in a bare device, which only answers simple requests.
  Cam(const Model* model, const Implcfg* config);
  ~Cam() override;
  Cam(const Cam&) = delete;
  Cam& operator=(const Cam&) = delete;

  /// Called once, before the device is opened. The host is not used while the device is destroyed.
  void AttachHost(DeviceHost& host) { host_ = &host; }
  DeviceHost& Host() const { return *host_; }
  const Model& GetModel() const { return *model_; }
  const Implcfg& Config() const { return *config_; }

  /// The one lock over timing state and request sequences. It is recursive, and never held while a frame is read.
  [[nodiscard]] DeviceLock Lock() const { return DeviceLock(mutex_); }

  // Opening and closing.
  /// Opens a USB device and checks its identity.
  virtual HRESULT OpenUSB() { return E_NOTIMPL; }
  /// Opens a network or frame-grabber device, which keeps `frames` until `release`.
  virtual HRESULT acquire(FrontBufferSource& /*frames*/) { return E_NOTIMPL; }
  /// The last step of the camera object's first open.
  virtual HRESULT bFirstOpen() { return S_OK; }
  /// Ends the session and lets go of the device, on every transport.
  virtual void release() {}
  virtual bool bIsOpen() const { return true; }
  /// E_UNEXPECTED until the camera object has stored the result of an open, and again after a close.
  HRESULT OpenResult() const { return openResult_; }
  void SetOpenResult(HRESULT result) { openResult_ = result; }

  // Streaming, in the order of use.
  /// Runs `DeviceHost::InitPipeLineStep1` and starts the sensor.
  virtual HRESULT StartStream(uint8_t resolution);
  /// Switches on the device's white balance and colour matrix.
  virtual void EnableIsp() {}
  /// The model's last step of a start, once settings and region are written.
  virtual HRESULT bStartStream() { return S_FALSE; }
  /// Tells a USB device to begin sending frames.
  virtual HRESULT StartTransfer() { return S_OK; }
  /// Front buffers wanted beyond the configured number.
  virtual uint32_t bExtraBytes() { return 0; }
  /// Hands all front buffers to the transport, or none to take them back. S_FALSE asks for `cycle`.
  virtual HRESULT bEng(std::span<FrontBuffer* const> /*frames*/) { return S_FALSE; }
  virtual HRESULT cycle(std::span<FrontBuffer* const> /*frames*/) { return E_NOTIMPL; }
  /// Halts (`enter`) or resumes a transport's own stream thread.
  virtual bool interrupt_grab(bool /*enter*/) { return false; }
  /// Whether the caller is one of a transport's own threads, which must not wait for the stream to end.
  virtual bool IsOwnThread() const { return false; }
  /// Clears a USB frame pipe before the first read; true when the device is gone.
  virtual bool ResetPipe() { return false; }
  /// Reads one frame of `size`, or of the frame's delivered area, with its trailer. One of the `kGrab` results.
  virtual int GrabRaw(FrontBuffer& /*frame*/, Size /*size*/, Event& /*stop*/) { return kGrabFailed; }
  /// Moves to a still resolution (`still`) or back to video. A `raw` still bypasses the device's image processor.
  virtual HRESULT SwitchResolution(uint8_t /*resolution*/, bool /*still*/, bool /*raw*/) { return S_OK; }
  /// Stops the sensor, or a transport's own stream.
  virtual void StopStream() {}
  /// Tells a USB device to stop sending. An old-protocol device is closed by this, and opened again on the next need.
  virtual void StopTransfer() {}

  // What the pipeline control passes down.
  /// The defect block as it was read, for transports that keep further records in it.
  virtual void PutDeviceData(std::span<const uint8_t> /*block*/) {}
  /// The defect block announced an area of the data flash that stands in for the EEPROM.
  virtual void SetReservedEeprom(uint32_t /*length*/, uint32_t /*address*/) {}
  virtual void PutThreadPriority(uint32_t /*priority*/) {}
  /// For a device that does not keep its serial number in the defect block.
  virtual std::string SerialNumber() const { return {}; }
  /// Fills what it knows of the focus motor into a zeroed record.
  virtual HRESULT GetExtInfo(FocusMotor& /*motor*/) { return S_OK; }

  // Further faces of the device. Those of accessories are found with dynamic_cast.
  virtual CIo* Io() { return nullptr; }
  /// The controller of the camera's motorised lens, made once after the device has opened. `camera` and `clock`
  /// outlive it.
  virtual std::unique_ptr<Autofocus> MakeAutofocus(IAF& /*camera*/, Clock& /*clock*/) { return nullptr; }
  /// Runs one action of an FPGA programming image.
  virtual HRESULT ProgramFpga(uint8_t /*action*/, const void* /*image*/, OrvexProgressCallback /*progress*/,
                              void* /*context*/) {
    return E_NOTIMPL;
  }
  /// Whether this is a USB controller's boot loader, which takes firmware into its RAM.
  virtual bool IsBootDevice() const { return false; }
  /// Empty unless this is a USB device.
  virtual std::optional<UsbCounters> GetUsbCounters() const { return std::nullopt; }
  /// An application's own vendor request; `scramble` applies the register key to value and index. A byte count.
  virtual int RawVenReq(VenReqSetup /*setup*/, bool /*scramble*/, std::span<uint8_t> /*data*/) { return E_NOTIMPL; }

  // Capabilities.
  virtual Capabilities bQueryCaps() const;
  bool Supports(Capability capability) const { return bQueryCaps().Has(capability); }
  bool IsSupportEnIsp() { return !bIspOffset().empty(); }
  /// Whether some resolution lacks some pixel format.
  bool IsEpf();
  bool IsFormatAvailable(PixelFormat format, uint8_t resolution);

  // Binning.
  /// Software binning: the factor in the low half of the byte, the method in the high half.
  uint8_t GetBinning() const { return binning_; }
  void PutBinning(uint8_t code) { binning_ = code; }
  HardwareBin GetHardwareBin() const { return hardwareBin_; }
  void PutHardwareBin(HardwareBin bin) { hardwareBin_ = bin; }
  /// The current resolution, before and after hardware binning.
  Size GetResolution() const;
  Size GetBinSize() const;
  int GetBinWidth() const { return GetBinSize().width; }
  int GetBinHeight() const { return GetBinSize().height; }

  // Regions. Storing a region marks it as pending until it is written.
  RoiState GetRoi() const;
  Rect RequestedRoi() const;
  Rect EffectiveRoi() const;
  /// Stores one region in place of any list.
  void SetRoi(const Rect& requested, const Rect& effective);
  /// Stores a list of regions and the window that they merge into; false when nothing changed.
  bool SetRoiN(const Rect& merged, std::span<const Rect> regions);
  void SetRoiGrid(std::vector<Range> columns, std::vector<Range> rows);
  void ClearRoi();
  bool IsRoiPending() const { return roiPending_; }
  /// Clears the pending mark and says whether it was set.
  bool TakeRoiPending() { return roiPending_.exchange(false); }
  /// Writes the list if there is one, else the single region, and clears the pending mark.
  HRESULT bUpdateRoi();

  // Triggering and delivery.
  TriggerMode GetTriggerMode() const { return triggerMode_; }
  void PutTriggerMode(TriggerMode mode) { triggerMode_ = mode; }
  bool IsVideoMode() const { return triggerMode_ == TriggerMode::Video; }
  /// Whether software triggers are accepted beside external ones.
  bool GetTriggerMix() const { return triggerMix_; }
  void PutTriggerMix(bool on) { triggerMix_ = on; }
  uint8_t GetTriggerSource() const { return triggerSource_; }
  void StoreTriggerSource(uint8_t source) { triggerSource_ = source; }
  /// Whether the frame memory keeps only the newest frame.
  bool GetRealtime() const { return realtime_; }
  void PutRealtime(bool on) { realtime_ = on; }
  /// Milliseconds of silence after which a video stream counts as broken; 0 for never.
  uint32_t GetNoPacketTimeout() const { return noPacketTimeout_; }
  void PutNoPacketTimeout(uint32_t milliseconds) { noPacketTimeout_ = milliseconds; }

  // Delays: sent to the device, and remembered once it has accepted them.
  HRESULT SetExpoPreDelay(uint32_t delay);
  HRESULT SetExpoPostDelay(uint32_t delay);
  HRESULT SetLinePreDelay(uint32_t delay);
  HRESULT SetLinePostDelay(uint32_t delay);
  uint32_t GetExpoPreDelay() const { return expoPreDelay_; }
  uint32_t GetExpoPostDelay() const { return expoPostDelay_; }
  uint32_t GetLinePreDelay() const { return linePreDelay_; }
  uint32_t GetLinePostDelay() const { return linePostDelay_; }

  // Events.
  void SetEventCallback(EventCallback callback);
  /// Raises a camera event. The application may be called, so the device lock should not be held.
  void bEvtCallback(uint32_t event, std::span<const uint8_t> data = {});

 protected:
  bool HasModel() const { return model_ != nullptr; }
  void ResetDelays();

 private:
  HRESULT SetDelay(HRESULT (DeviceOperations::*send)(uint32_t), std::atomic<uint32_t>& kept, uint32_t delay);

  const Model* model_;
  const Implcfg* config_;
  DeviceHost* host_ = nullptr;
  mutable std::recursive_mutex mutex_;

  std::atomic<HRESULT> openResult_{E_UNEXPECTED};
  std::atomic<uint8_t> binning_{1};
  std::atomic<HardwareBin> hardwareBin_{HardwareBin{}};
  std::atomic<TriggerMode> triggerMode_{TriggerMode::Video};
  std::atomic<bool> triggerMix_{false};
  std::atomic<uint8_t> triggerSource_{kSoftwareTriggerSource};
  std::atomic<bool> realtime_{false};
  std::atomic<bool> roiPending_{false};
  std::atomic<uint32_t> noPacketTimeout_{0};
  std::atomic<uint32_t> expoPreDelay_{0};
  std::atomic<uint32_t> expoPostDelay_{0};
  std::atomic<uint32_t> linePreDelay_{0};
  std::atomic<uint32_t> linePostDelay_{0};

  // Apart from the device lock, so that the grab thread never waits for a slow register sequence to read these.
  mutable std::mutex stateMutex_;
  RoiState roi_;
  EventCallback eventCallback_;
};

}  // namespace orvex
