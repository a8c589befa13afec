#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "sdk/platform/clock.h"
#include "sdk/usb/usb_backend.h"
#include "sim/camera/usb_camera.h"

namespace orvex {

inline constexpr uint16_t kColourCamera = 0x140A;  ///< Mdl39
inline constexpr uint16_t kMonoCamera = 0x13D4;    ///< Mdl37
inline constexpr uint16_t kIspCamera = 0x13D2;     ///< Mdl40

/// Real time in which sleeping is nearly free: a sleep moves the clock on at once. Unlike a `VirtualClock` it keeps
/// running, so time-outs still end while threads wait for each other.
class HastyClock final : public Clock {
 public:
  Duration Now() const override { return SystemClock().Now() + Duration(skipped_); }
  std::chrono::system_clock::time_point WallTime() const override { return SystemClock().WallTime(); }
  void Sleep(Duration duration) override;
  void Advance(Duration duration) { skipped_ += duration.count(); }

 private:
  std::atomic<Duration::rep> skipped_ = 0;
};

/// For as long as it lives, the SDK's USB devices are the simulated ones attached here, in this process.
class SimulatedBus {
 public:
  /// A camera without an own `pace` takes this long for a frame, whatever its exposure.
  static constexpr std::chrono::milliseconds kPace{10};

  explicit SimulatedBus(GrabPolicy policy = GrabPolicy::WholeFrame);
  SimulatedBus(const SimulatedBus&) = delete;
  SimulatedBus& operator=(const SimulatedBus&) = delete;
  ~SimulatedBus();

  /// Plugs in a camera, by default in front of the flawless chart. Each gets a serial number of its own.
  sim::UsbCamera& Attach(uint16_t productId = kColourCamera, sim::CameraOptions options = {});
  /// Plugs in any device.
  void Attach(std::shared_ptr<sim::UsbDevice> device);

  /// The id that opens the device.
  std::string IdOf(const sim::UsbDevice& device) const;

  /// What the devices were sent.
  sim::Trace& Trace() { return *trace_; }
  /// The clock that the drivers sleep and time out by.
  HastyClock& Time();

 private:
  class Backend;

  std::shared_ptr<Backend> backend_;
  std::shared_ptr<sim::Trace> trace_ = std::make_shared<sim::Trace>();
  int cameras_ = 0;
};

}  // namespace orvex
