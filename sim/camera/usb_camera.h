#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "sim/camera/frame.h"
#include "sim/camera/frame_timer.h"
#include "sim/camera/profile.h"
#include "sim/usb/controller.h"

namespace orvex::sim {

struct CameraOptions {
  UnitOptions unit = {};
  Scene scene = ChartScene();
  Flaws flaws = kFlawless;
  /// When set, each frame takes this long, whatever the exposure and the frame rate. The time stamps still run as if
  /// it had taken its proper time.
  std::optional<Duration> pace = std::nullopt;
  Relief relief = {};
};

/// A USB camera. It learns all it does from the requests it is sent: its profile turns the registers into a window, a
/// depth, an exposure and a gain, and the sensor renders the scene with them.
class UsbCamera final : public Controller {
 public:
  /// Throws `std::invalid_argument` when no profile has the product id.
  explicit UsbCamera(uint16_t productId, CameraOptions options = {});

  void SetScene(Scene scene, Flaws flaws = kFlawless, Relief relief = {});
  /// Moves the stage and the focus; the scene keeps its relief.
  void SetOptics(const Optics& optics);

  /// A register as the host would read it.
  uint16_t Register(uint16_t address);
  /// Makes a register read as `value` for good: a wrong chip id, another version, a busy flag.
  void PinRegister(uint16_t address, uint16_t value);

  /// Drives input line 0, 2 or 3. The chosen edge of the chosen trigger source starts a burst.
  void SetInput(int line, bool high);
  void PulseInput(int line);

  /// What the next frame would be taken with.
  Readout Settings() const;
  bool IsStreaming() const;
  /// Frames begun since the power came on, which is also the next sequence number.
  uint32_t FrameCount() const;
  /// Whether the host has told it to restart into its boot loader. The test plugs it out and the boot loader in, as
  /// the re-enumeration would.
  bool AskedToEnterBootLoader() const;

 private:
  /// What does not outlast a loss of power.
  struct Board {
    Registers registers;
    FrameTimer timer;
    bool running = false;
    bool paused = false;
    uint32_t sequence = 0;
    uint32_t sequencerFrame = 0;
    TimePoint poweredAt = Now();
    Duration clock{};
    std::shared_ptr<const std::vector<uint16_t>> gamma;
    std::shared_ptr<const Stage> testPattern;
    std::optional<FrameOrder> secondHalf;  ///< Of a line CCD's exposure, still to be sent.
    Bytes flashPage;
  };

  struct HardwareEvent {
    uint16_t id;         ///< By which the host switches it on.
    uint8_t recordType;  ///< The first byte of its record on the event pipe.
  };
  static constexpr HardwareEvent kExposureStart{0x4000, 1};
  static constexpr HardwareEvent kExposureStop{0x4001, 2};
  static constexpr HardwareEvent kTriggerAllowed{0x4002, 3};
  static constexpr HardwareEvent kTriggerIn{0x4004, 4};

  UsbCamera(const CameraProfile& profile, uint16_t productId, CameraOptions options);

  Outcome OnRequest(const Request& request, std::span<uint8_t> data) override;
  Offer OnRead(uint8_t endpoint, TimePoint now) override;
  void OnReset() override;
  uint16_t OnReadRegister(uint16_t address) override;
  void OnWriteRegister(uint16_t address, uint16_t value) override;
  void OnWriteSensor(uint16_t address, uint16_t value) override { board_.registers.WriteSensor(address, value); }
  void OnRun(bool running) override;

  void PowerOn();
  Outcome WriteTable(uint16_t index, ByteSpan data);
  void RequestFrames(uint16_t count);
  void Trigger();
  void Count(uint16_t counter);
  void Announce(const HardwareEvent& event);
  Readout Decode() const;
  bool CanTake(const Readout& readout) const;
  FrameOrder Order(const Readout& readout);
  /// The stage as it is behind a closed shutter: the same sensor flaws, and no light.
  const std::shared_ptr<const Stage>& DarkStage();

  const CameraProfile& profile_;
  FrameRenderer renderer_;
  std::shared_ptr<const Stage> stage_;
  std::shared_ptr<const Stage> darkStage_;  ///< Made when first needed after each change of `stage_`.
  std::optional<Duration> pace_;
  std::map<uint16_t, uint16_t> pinned_;
  Board board_;
  bool askedToEnterBootLoader_ = false;
};

}  // namespace orvex::sim
