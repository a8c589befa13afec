#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <random>

#include "sim/gige/description.h"

namespace orvex::sim {

using NetworkTime = std::chrono::microseconds;

/// Sends a datagram, which is `head` followed by `body`, from one of the camera's ports.
using NetworkSender = std::function<void(uint16_t fromPort, NetworkAddress to, ByteSpan head, ByteSpan body)>;

/// What a bad network does to stream packets, each in percent.
struct LinkFaults {
  double loss = 0;
  double duplication = 0;
  double reordering = 0;
};

/// The head of a stream packet, in its two lengths: the long one leads with two more bytes, both zero.
inline constexpr size_t kShortPacketHead = 16;
inline constexpr size_t kLongPacketHead = 18;

/// One acquisition as the camera sees it: cuts frames into packets, keeps them until they are acknowledged, and sends
/// again what is asked for.
class FrameSender {
 public:
  struct Target {
    uint8_t session = 0;
    uint16_t fromPort = 0;
    std::vector<NetworkAddress> streams;
    size_t headerBytes = kShortPacketHead;
    size_t payloadBytes = 0;
  };

  FrameSender(Target target, NetworkSender send) : target_(std::move(target)), send_(std::move(send)) {}

  const Target& target() const { return target_; }
  void SetFaults(LinkFaults faults) { faults_ = faults; }
  /// Spreads a frame's packets as a cable of this speed would; 0 sends them in one burst.
  void SetLinkSpeed(uint32_t mbps) { mbps_ = mbps; }

  /// Whether the host has room for another frame, and the last one has left.
  bool CanSend() const;
  void Send(Bytes frame, NetworkTime now);
  /// An acknowledgement or a resend request.
  void OnDatagram(ByteSpan datagram);
  /// Sends what is due, and returns when to be called again.
  NetworkTime Run(NetworkTime now);

 private:
  struct Frame {
    uint32_t number;
    Bytes bytes;
  };

  uint32_t PacketCount(const Frame& frame) const;
  void Resend(uint32_t number, uint32_t first, uint32_t last);
  void SendDamaged(const Frame& frame, uint32_t packet);
  void SendPacket(const Frame& frame, uint32_t packet) const;
  void SendLate(const Frame& frame);
  void Report(char type, uint32_t number) const;
  bool Happens(double percent) { return percent > 0 && random_() % 10000 < percent * 100; }

  const Target target_;
  const NetworkSender send_;
  LinkFaults faults_;
  uint32_t mbps_ = 0;
  std::mt19937 random_;
  std::vector<uint32_t> late_;

  std::deque<Frame> frames_;
  uint32_t begun_ = 0;
  uint32_t sent_ = 0;  ///< The newest frame that has left whole.
  uint32_t acknowledged_ = 0;
  uint32_t nextPacket_ = 0;
  NetworkTime begunAt_{};
  NetworkTime reportedAt_{};
};

}  // namespace orvex::sim
