#pragma once

#include <map>
#include <memory>
#include <optional>

#include "sim/accessories/lens.h"
#include "sim/gige/frame_sender.h"
#include "sim/gige/parameters.h"

namespace orvex::sim {

/// A network camera, without sockets or threads: it is given datagrams and the time. Used by one thread at a time.
class NetworkCamera {
 public:
  /// The autofocus figures of one frame.
  struct Focus {
    uint64_t value = 0;
    uint32_t luminance = 0;
  };

  NetworkCamera(NetworkDescription description, NetworkSender send);

  void OnDatagram(uint16_t port, NetworkAddress sender, ByteSpan datagram, NetworkTime now);
  /// Does what is due, and returns when to be called again.
  NetworkTime Run(NetworkTime now);

  void SetStage(Stage stage) { stage_ = std::make_shared<Stage>(std::move(stage)); }
  /// Moves the stage or the focus. A new stage, so that the sensor draws its plates again once, for this setting.
  void SetOptics(const Optics& optics) {
    Stage stage = *stage_;
    stage.optics = optics;
    SetStage(std::move(stage));
  }
  /// Sends an event to the host, and repeats it until it is acknowledged. Lens reports are the events 3 and 4.
  void PostEvent(uint32_t code, ByteSpan data = {});
  /// A pulse on the trigger input.
  void Pulse() { triggers_ += parameters[para::kTriggerMode][0] > 1; }
  uint32_t FrameCount() const { return frameCount_; }
  bool IsOpen() const { return session_ != 0; }

  NetworkDescription description;
  LinkFaults faults;
  uint32_t linkMbps = 1000;  ///< 0 sends each frame in one burst.
  int32_t temperature = 253;
  std::map<uint32_t, std::array<uint32_t, 4>> parameters;  ///< What was last put, by id.
  std::map<uint16_t, uint16_t> registers;
  Bytes eeprom;
  std::vector<Bytes> flash;

  /// For a lens or other hardware behind the registers. All may be empty.
  std::function<void(uint16_t address, uint16_t value)> onRegisterWrite;
  std::function<Focus()> onFrame;
  /// The lens of a product with one: it answers the lens registers and reports its moves and each frame's sharpness.
  std::unique_ptr<SimulatedLens> lens;

 private:
  struct Acquisition {
    FrameSender sender;
    Shot shot;
    uint8_t format;
    NetworkTime nextFrame;
  };

  void OnAddressCommand(NetworkAddress sender, ByteSpan datagram);
  void OnCommand(NetworkAddress sender, ByteSpan datagram, NetworkTime now);
  /// The reply's data; nothing to refuse the command.
  std::optional<Bytes> Put(uint32_t id, ByteReader in);
  std::optional<Bytes> Get(uint32_t id, ByteReader in);
  std::string* TextOf(uint32_t id);
  std::span<uint8_t> FlashRange(uint32_t id, uint32_t address, uint32_t length);
  ByteWriter Begin(char type, uint32_t sequence, uint32_t code) const;
  void EndSession();

  void OnStreamDatagram(NetworkAddress sender, ByteSpan datagram, NetworkTime now);
  void Start(NetworkAddress host, ByteReader in, NetworkTime now);
  NetworkTime RunAcquisition(NetworkTime now);
  Bytes TakePicture(NetworkTime now);
  std::array<int64_t, 3> ExposureSums(std::span<const uint16_t> samples, const Window& window) const;

  const NetworkSender send_;
  Sensor sensor_;
  std::shared_ptr<const Stage> stage_;

  uint8_t session_ = 0;
  NetworkAddress host_;
  NetworkTime heardAt_{};
  uint32_t lastSequence_ = 0;
  Bytes lastReply_;
  uint32_t eventSequence_ = 0;
  std::deque<Bytes> events_;
  NetworkTime eventSentAt_{};
  NetworkTime notifiedAt_{};
  Bytes uart_;  ///< The line is looped back.
  Bytes enumBlock_;

  std::optional<Acquisition> acquisition_;
  uint32_t triggers_ = 0;
  uint32_t frameCount_ = 0;
};

}  // namespace orvex::sim
