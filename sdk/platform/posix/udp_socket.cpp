#include "sdk/platform/udp_socket.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <tuple>
#include <vector>

#include "sdk/platform/flavour.h"
#include "sdk/platform/posix/linux_kernel.h"

namespace orvex {
namespace {

sockaddr_in ToAddress(Endpoint endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  address.sin_addr.s_addr = htonl(endpoint.address);
  return address;
}

Endpoint ToEndpoint(const sockaddr_in& address) { return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)}; }

const sockaddr* Generic(const sockaddr_in& address) { return reinterpret_cast<const sockaddr*>(&address); }

bool SetOption(int socket, int option, int value) {
  return setsockopt(socket, SOL_SOCKET, option, &value, sizeof value) == 0;
}

/// Bound by name, since old C libraries lack it.
auto* BatchReceiver() {
  static auto* const function = []() -> decltype(&recvmmsg) {
    unsigned major = 0, minor = 0, patch = 0;
    if (ThisFlavour() == Flavour::Macos) return nullptr;
    if (std::sscanf(KernelRelease().c_str(), "%u.%u.%u", &major, &minor, &patch) != 3) return nullptr;
    if (std::tuple(major, minor, patch) < std::tuple(2U, 6U, 33U)) return nullptr;
    return reinterpret_cast<decltype(&recvmmsg)>(dlsym(RTLD_DEFAULT, "recvmmsg"));
  }();
  return function;
}

int LengthOf(const msghdr& message, size_t received) {
  return (message.msg_flags & MSG_TRUNC) != 0 ? UdpSocket::kOversized : static_cast<int>(received);
}

}  // namespace

bool StartNetworking() { return true; }

bool CanReceiveBatches() { return BatchReceiver() != nullptr; }

int LastSocketError() { return errno; }

SocketFault ClassifySocketError(int error) {
  if (error == EAGAIN || error == EINTR) return SocketFault::WouldBlock;
  if (error == ECONNREFUSED || error == EHOSTUNREACH) return SocketFault::Refused;
  return error == ENETUNREACH ? SocketFault::Unreachable : SocketFault::Other;
}

UdpSocket::~UdpSocket() {
  const int error = errno;
  if (*this) close(handle_);
  errno = error;
}

UdpSocket UdpSocket::Open(uint32_t address, bool broadcast) {
  UdpSocket opened;
  const int descriptor = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  opened.handle_ = descriptor;
  const sockaddr_in local = ToAddress({address, 0});
  const bool ready =
      opened && fcntl(descriptor, F_SETFD, FD_CLOEXEC) == 0 && fcntl(descriptor, F_SETFL, O_NONBLOCK) == 0 &&
      (!broadcast || SetOption(descriptor, SO_BROADCAST, 1)) && bind(descriptor, Generic(local), sizeof local) == 0;
  return ready ? std::move(opened) : UdpSocket();
}

bool UdpSocket::Connect(Endpoint peer) {
  const sockaddr_in address = ToAddress(peer);
  return connect(handle_, Generic(address), sizeof address) == 0;
}

Endpoint UdpSocket::Local() const {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  return getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &size) == 0 ? ToEndpoint(address) : Endpoint{};
}

int UdpSocket::SetReceiveBuffer(int bytes) {
  int granted = 0;
  socklen_t size = sizeof granted;
  if (!SetOption(handle_, SO_RCVBUF, bytes) || getsockopt(handle_, SOL_SOCKET, SO_RCVBUF, &granted, &size) != 0) {
    return -1;
  }
  // Linux reports twice the size, half of it being for its own bookkeeping.
  return ThisFlavour() == Flavour::Macos ? granted : granted / 2;
}

bool UdpSocket::Send(ByteSpan datagram) const { return send(handle_, datagram.data(), datagram.size(), 0) > 0; }

bool UdpSocket::SendTo(ByteSpan datagram, Endpoint target) const {
  const sockaddr_in address = ToAddress(target);
  return sendto(handle_, datagram.data(), datagram.size(), 0, Generic(address), sizeof address) > 0;
}

int UdpSocket::Receive(std::span<uint8_t> buffer, Endpoint* sender) const {
  sockaddr_in address{};
  iovec part{buffer.data(), buffer.size()};
  msghdr message{.msg_name = &address, .msg_namelen = sizeof address, .msg_iov = &part, .msg_iovlen = 1};
  const ssize_t received = recvmsg(handle_, &message, 0);
  if (received < 0) return -1;
  if (sender) *sender = ToEndpoint(address);
  return LengthOf(message, received);
}

int UdpSocket::ReceiveBatch(std::span<uint8_t* const> buffers, size_t capacity, std::span<int> lengths) const {
  const size_t count = std::min(buffers.size(), kLargestBatch);
  if (count == 1 || !CanReceiveBatches()) {
    lengths[0] = Receive({buffers[0], capacity});
    return lengths[0] < 0 ? -1 : 1;
  }

  iovec parts[kLargestBatch];
  mmsghdr messages[kLargestBatch];
  for (size_t i = 0; i < count; ++i) {
    parts[i] = {buffers[i], capacity};
    messages[i] = {.msg_hdr = {.msg_iov = &parts[i], .msg_iovlen = 1}};
  }
  const int received = BatchReceiver()(handle_, messages, count, 0, nullptr);
  for (int i = 0; i < received; ++i) lengths[i] = LengthOf(messages[i].msg_hdr, messages[i].msg_len);
  return received;
}

bool UdpSocket::Wait(std::span<Watch> watches, std::chrono::milliseconds timeout) {
  std::vector<pollfd> polled;
  polled.reserve(watches.size());
  for (const Watch& watch : watches) polled.push_back({static_cast<int>(watch.socket->handle_), POLLIN, 0});
  const int ready = poll(polled.data(), polled.size(), static_cast<int>(timeout.count()));
  for (size_t i = 0; i < watches.size(); ++i) watches[i].readable = ready > 0 && polled[i].revents != 0;
  return ready > 0;
}

}  // namespace orvex
