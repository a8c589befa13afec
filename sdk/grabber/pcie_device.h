#pragma once

// A camera on a PCIe frame-grabber board: its features through the board's register port, and its stream, one
// read of the board's data channel for each frame.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "sdk/grabber/grabber_device.h"
#include "sdk/grabber/pcie_manager.h"

namespace orvex::grabber {

/// The bits of a sample that the board is told for a format.
uint8_t PcieBitsPerPixel(PixelFormat format);

/// The stream of one camera: it tells the board the camera's geometry, starts the board's stream, and reads one frame
/// at a time into the front buffers on its own thread. A failure is kept in `status`, and a failed engine has no
/// thread.
class PciEng {
 public:
  struct Setup {
    uint32_t tapGeometry = 0;
    uint8_t configuration = 0;
    PixelFormat format = PixelFormat::Raw8;
    ThreadPriority priority = ThreadPriority::Normal;
  };
  PciEng(std::shared_ptr<PciCam> camera, FrontBufferSource& frames, const Setup& setup);
  ~PciEng();
  PciEng(const PciEng&) = delete;
  PciEng& operator=(const PciEng&) = delete;

  /// Negative on failure, otherwise the bytes of the start command.
  [[nodiscard]] HRESULT status() const { return status_; }
  bool interrupt_grab(bool enter) { return ParkStreamThread(gate_, thread_, enter); }
  /// Asks the board to drop the frames it holds.
  void flush();
  /// The stream thread takes it before its next frame.
  void SetPriority(ThreadPriority priority) { priority_ = priority; }

 private:
  void loop();

  const std::shared_ptr<PciCam> camera_;
  FrontBufferSource& frames_;
  std::atomic<ThreadPriority> priority_;
  HRESULT status_ = S_OK;
  std::unique_ptr<PcieFile> data_;
  InterruptGate gate_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

class PciImpl final : public GrabberDevice {
 public:
  PciImpl(std::shared_ptr<PciCam> camera, const Model& model, const Implcfg& config, Clock& clock);
  ~PciImpl() override;

  HRESULT acquire(FrontBufferSource& frames) override;
  void release() override;
  HRESULT bEng(std::span<FrontBuffer* const> frames) override;
  HRESULT cycle(std::span<FrontBuffer* const>) override { return S_OK; }
  bool interrupt_grab(bool enter) override;
  void StopStream() override;
  HRESULT bFlush() override;
  void PutThreadPriority(uint32_t priority) override;

 private:
  TLPort RemoteRead() const override;
  TLPort RemoteWrite() const override;
  std::shared_ptr<TLCamXml> Description() const override;
  bool Streaming() const override { return Engine() != nullptr; }
  bool Opened() const override;
  std::shared_ptr<PciEng> Engine() const;
  std::shared_ptr<PciCam> Camera() const;
  /// The value of a feature for the board: that of its one entry, or the register's; 0 when it cannot be read.
  uint32_t SetupValue(std::string_view name);

  mutable std::mutex mutex_;
  std::shared_ptr<PciCam> camera_;
  std::shared_ptr<PciEng> engine_;
  FrontBufferSource* frames_ = nullptr;
  SlotHold hold_;
};

}  // namespace orvex::grabber
