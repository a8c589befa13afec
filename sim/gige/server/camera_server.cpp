#include "sim/gige/server/camera_server.h"

#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <system_error>

#include "sim/gige/server/private_network.h"

namespace orvex::sim {
namespace {

NetworkTime Now() {
  return std::chrono::duration_cast<NetworkTime>(std::chrono::steady_clock::now().time_since_epoch());
}

sockaddr_in ToSocketAddress(NetworkAddress address) {
  return {.sin_family = AF_INET, .sin_port = htons(address.port), .sin_addr = {htonl(address.ip)}};
}

/// A socket on every address, since most of what a camera hears is broadcast.
int Listen(uint16_t port) {
  const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  const int roomy = 4 << 20;
  const sockaddr_in address = ToSocketAddress({INADDR_ANY, port});
  setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &roomy, sizeof roomy);
  setsockopt(descriptor, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  if (bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::system_error(errno, std::generic_category(), "port " + std::to_string(port));
  }
  return descriptor;
}

/// The one control message that names the camera's own address in a datagram.
struct AddressMessage {
  cmsghdr* Header() { return reinterpret_cast<cmsghdr*>(bytes); }
  in_pktinfo& Info() { return *reinterpret_cast<in_pktinfo*>(CMSG_DATA(Header())); }

  alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(in_pktinfo))]{};
};

}  // namespace

CameraServer::CameraServer(const NetworkDescription& description)
    : camera_(description, [this](uint16_t port, NetworkAddress to, ByteSpan head, ByteSpan body) {
        if (plugged_) Forge({camera_.description.ip, port}, to, head, body);
      }) {
  if (if_nametoindex(kAdapterName) == 0) throw std::runtime_error("a network camera needs orvex-sim's private network");
  for (const uint16_t port : {kDiscoveryPort, description.commandPort, description.streamPort})
    sockets_[port] = Listen(port);
  doorbell_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { Serve(); });
}

CameraServer::~CameraServer() {
  running_ = false;
  Wake();
  thread_.join();
  for (const auto& [port, descriptor] : sockets_) close(descriptor);
  close(doorbell_);
}

void CameraServer::Wake() const { eventfd_write(doorbell_, 1); }

void CameraServer::Forge(NetworkAddress from, NetworkAddress to, ByteSpan head, ByteSpan body) const {
  AddressMessage source;
  *source.Header() = {.cmsg_len = CMSG_LEN(sizeof(in_pktinfo)), .cmsg_level = IPPROTO_IP, .cmsg_type = IP_PKTINFO};
  source.Info().ipi_spec_dst.s_addr = htonl(from.ip);
  sockaddr_in target = ToSocketAddress(to);
  iovec parts[] = {{const_cast<uint8_t*>(head.data()), head.size()}, {const_cast<uint8_t*>(body.data()), body.size()}};
  const msghdr message{&target, sizeof target, parts, std::size(parts), &source, sizeof source};
  sendmsg(sockets_.at(from.port), &message, 0);
}

void CameraServer::Receive(uint16_t port, int socket) {
  for (std::array<uint8_t, 2048> buffer;;) {
    AddressMessage destination;
    sockaddr_in sender{};
    iovec part{buffer.data(), buffer.size()};
    msghdr message{&sender, sizeof sender, &part, 1, &destination, sizeof destination};
    const ssize_t length = recvmsg(socket, &message, MSG_DONTWAIT);
    if (length < 0) return;

    const uint32_t to = ntohl(destination.Info().ipi_addr.s_addr);
    if (!plugged_ || (to != INADDR_BROADCAST && to != camera_.description.ip)) continue;
    camera_.OnDatagram(port, {ntohl(sender.sin_addr.s_addr), ntohs(sender.sin_port)}, ByteSpan(buffer).first(length),
                       Now());
  }
}

void CameraServer::Serve() {
  std::vector<pollfd> waiting{{doorbell_, POLLIN, 0}};
  for (const auto& [port, descriptor] : sockets_) waiting.push_back({descriptor, POLLIN, 0});

  while (running_) {
    std::unique_lock lock(mutex_);
    eventfd_t rings = 0;
    eventfd_read(doorbell_, &rings);
    for (const auto& [port, descriptor] : sockets_) Receive(port, descriptor);
    const NetworkTime next = camera_.Run(Now());
    lock.unlock();

    const int64_t pause = std::max<int64_t>((next - Now()).count(), 0);
    const timespec timeout{pause / 1'000'000, pause % 1'000'000 * 1000};
    ppoll(waiting.data(), waiting.size(), &timeout, nullptr);
  }
}

}  // namespace orvex::sim
