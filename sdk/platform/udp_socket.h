#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "common/byte_io.h"

namespace orvex {

inline constexpr uint32_t kLoopbackAddress = 0x7F000001;
inline constexpr uint32_t kBroadcastAddress = 0xFFFFFFFF;

/// An IPv4 address and a port, both in host order.
struct Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;

  bool operator==(const Endpoint&) const = default;
};

/// "192.168.1.5".
std::string IpText(uint32_t address);
/// "192.168.1.5:59018".
std::string addr_text(Endpoint endpoint);

/// Readies the system's sockets. False on a system that is too old. Call it once, first.
bool StartNetworking();

/// Whether `UdpSocket::ReceiveBatch` takes several datagrams in one system call.
bool CanReceiveBatches();

/// The system's number for the calling thread's last socket failure.
int LastSocketError();

enum class SocketFault {
  WouldBlock,   ///< Nothing to receive; also an interrupted call.
  Refused,      ///< An earlier datagram met a closed port or no host. The socket is as good as before.
  Unreachable,  ///< No route leads to the address.
  Other,
};

SocketFault ClassifySocketError(int error);

/// A non-blocking IPv4 datagram socket. After a failure, `LastSocketError` tells why.
class UdpSocket {
 public:
  /// The length of a datagram that did not fit its buffer.
  static constexpr int kOversized = INT32_MAX;
  static constexpr size_t kLargestBatch = 64;

  UdpSocket() = default;
  UdpSocket(UdpSocket&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
  UdpSocket& operator=(UdpSocket other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~UdpSocket();

  /// A socket on a free port of `address`. Tests false on failure.
  static UdpSocket Open(uint32_t address, bool broadcast);

  explicit operator bool() const { return handle_ != kNone; }

  /// From now on the socket sends to `peer`, and receives from nobody else.
  bool Connect(Endpoint peer);
  /// All zero on failure.
  Endpoint Local() const;
  /// The size that was granted, which may be less than was asked for; negative on failure.
  int SetReceiveBuffer(int bytes);

  bool Send(ByteSpan datagram) const;
  bool SendTo(ByteSpan datagram, Endpoint target) const;

  /// The datagram's length or `kOversized`; negative on failure.
  int Receive(std::span<uint8_t> buffer, Endpoint* sender = nullptr) const;
  /// Fills some of `buffers`, of `capacity` bytes each, and their `lengths`. Their number; negative on failure.
  int ReceiveBatch(std::span<uint8_t* const> buffers, size_t capacity, std::span<int> lengths) const;

  struct Watch {
    const UdpSocket* socket = nullptr;
    bool readable = false;
  };
  /// Waits until one of any number of open sockets can be read, and marks those that can. False when none can.
  static bool Wait(std::span<Watch> watches, std::chrono::milliseconds timeout);

 private:
  static constexpr intptr_t kNone = -1;

  intptr_t handle_ = kNone;
};

}  // namespace orvex
