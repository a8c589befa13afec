#include "sdk/platform/udp_socket.h"

#include <algorithm>
#include <vector>

#include "sdk/platform/windows/winsock.h"

namespace orvex {
namespace {

constexpr unsigned kOldestWindows = 6;

bool Bind(Winsock& api) {
  api.library = Module::Load("ws2_32.dll");
  const Module& from = api.library;
  decltype(&::WSAStartup) startup = nullptr;
  WSADATA data;
  return from.Resolve("WSAStartup", startup) && startup(MAKEWORD(2, 2), &data) == 0 &&
         from.Resolve("socket", api.socket) && from.Resolve("closesocket", api.closesocket) &&
         from.Resolve("bind", api.bind) && from.Resolve("getsockname", api.getsockname) &&
         from.Resolve("connect", api.connect) && from.Resolve("send", api.send) &&
         from.Resolve("recvfrom", api.recvfrom) && from.Resolve("sendto", api.sendto) &&
         from.Resolve("select", api.select) && from.Resolve("ioctlsocket", api.ioctlsocket) &&
         from.Resolve("setsockopt", api.setsockopt) && from.Resolve("WSAIoctl", api.WSAIoctl);
}

const Winsock& Api() { return *Winsock::Get(); }

sockaddr_in ToAddress(Endpoint endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = ByteSwap(endpoint.port);
  address.sin_addr.s_addr = ByteSwap(endpoint.address);
  return address;
}

Endpoint ToEndpoint(const sockaddr_in& address) {
  return {LoadBe<uint32_t>(&address.sin_addr), ByteSwap(address.sin_port)};
}

sockaddr* Generic(sockaddr_in& address) { return reinterpret_cast<sockaddr*>(&address); }

bool SetOption(SOCKET socket, int option, int value) {
  return Api().setsockopt(socket, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

}  // namespace

const Winsock* Winsock::Get() {
  // Never destroyed: sockets are still closed while the library unloads.
  static union Storage {
    Storage() : api() {}
    ~Storage() {}
    Winsock api;
  } storage;
  static const bool bound = Bind(storage.api);
  return bound ? &storage.api : nullptr;
}

bool StartNetworking() { return LOBYTE(GetVersion()) >= kOldestWindows && Winsock::Get() != nullptr; }

bool CanReceiveBatches() { return false; }

int LastSocketError() { return static_cast<int>(GetLastError()); }

SocketFault ClassifySocketError(int error) {
  if (error == WSAEWOULDBLOCK || error == WSAEINTR) return SocketFault::WouldBlock;
  if (error == WSAECONNRESET || error == WSAECONNREFUSED || error == WSAENETRESET) return SocketFault::Refused;
  return error == WSAENETUNREACH ? SocketFault::Unreachable : SocketFault::Other;
}

UdpSocket::~UdpSocket() {
  const DWORD error = GetLastError();
  if (*this) Api().closesocket(handle_);
  SetLastError(error);
}

UdpSocket UdpSocket::Open(uint32_t address, bool broadcast) {
  UdpSocket opened;
  if (!Winsock::Get()) return opened;
  const SOCKET handle = Api().socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  opened.handle_ = static_cast<intptr_t>(handle);
  sockaddr_in local = ToAddress({address, 0});
  u_long nonBlocking = 1;
  const bool ready = opened && (!broadcast || SetOption(handle, SO_BROADCAST, 1)) &&
                     Api().ioctlsocket(handle, FIONBIO, &nonBlocking) == 0 &&
                     Api().bind(handle, Generic(local), sizeof local) == 0;
  return ready ? std::move(opened) : UdpSocket();
}

bool UdpSocket::Connect(Endpoint peer) {
  sockaddr_in address = ToAddress(peer);
  return Api().connect(handle_, Generic(address), sizeof address) == 0;
}

Endpoint UdpSocket::Local() const {
  sockaddr_in address{};
  int size = sizeof address;
  return Api().getsockname(handle_, Generic(address), &size) == 0 ? ToEndpoint(address) : Endpoint{};
}

int UdpSocket::SetReceiveBuffer(int bytes) { return SetOption(handle_, SO_RCVBUF, bytes) ? bytes : -1; }

bool UdpSocket::Send(ByteSpan datagram) const {
  return Api().send(handle_, AsText(datagram).data(), static_cast<int>(datagram.size()), 0) > 0;
}

bool UdpSocket::SendTo(ByteSpan datagram, Endpoint target) const {
  sockaddr_in address = ToAddress(target);
  return Api().sendto(handle_, AsText(datagram).data(), static_cast<int>(datagram.size()), 0, Generic(address),
                      sizeof address) > 0;
}

int UdpSocket::Receive(std::span<uint8_t> buffer, Endpoint* sender) const {
  sockaddr_in address{};
  int size = sizeof address;
  const int received = Api().recvfrom(handle_, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()),
                                      0, Generic(address), &size);
  if (sender) *sender = ToEndpoint(address);
  return received < 0 && LastSocketError() == WSAEMSGSIZE ? kOversized : received;
}

int UdpSocket::ReceiveBatch(std::span<uint8_t* const> buffers, size_t capacity, std::span<int> lengths) const {
  lengths[0] = Receive({buffers[0], capacity});
  return lengths[0] < 0 ? -1 : 1;
}

bool UdpSocket::Wait(std::span<Watch> watches, std::chrono::milliseconds timeout) {
  if (watches.empty()) {
    Sleep(static_cast<DWORD>(timeout.count()));
    return false;
  }

  // An fd_set is a count followed by sockets, and Winsock takes one of any length.
  static_assert(offsetof(fd_set, fd_array) == sizeof(SOCKET));
  std::vector<SOCKET> set{watches.size()};
  for (const Watch& watch : watches) set.push_back(watch.socket->handle_);
  timeval limit{static_cast<long>(timeout.count() / 1000), static_cast<long>(timeout.count() % 1000 * 1000)};
  const int ready = Api().select(0, reinterpret_cast<fd_set*>(set.data()), nullptr, nullptr, &limit);

  const auto readable = std::span(set).subspan(1, std::max(ready, 0));
  for (Watch& watch : watches) watch.readable = std::ranges::count(readable, SOCKET(watch.socket->handle_)) > 0;
  return ready > 0;
}

}  // namespace orvex
