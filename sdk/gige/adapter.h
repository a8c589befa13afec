#pragma once

// The sockets of the network transport: those of the platform, with the protocol's padding and with logged failures.

#include <atomic>
#include <vector>

#include "sdk/base/result.h"
#include "sdk/platform/adapters.h"
#include "sdk/platform/udp_socket.h"

namespace orvex::gige {

/// From one socket in one pass of the manager, so that a flood on it cannot starve the others.
inline constexpr int kMostDatagramsAtOnce = 256;

/// A network adapter in use. Its socket and counters belong to the manager thread.
struct AdapterEntry {
  AdapterEntry(AdapterInfo adapter, UdpSocket opened) : info(std::move(adapter)), socket(std::move(opened)) {}

  const AdapterInfo info;
  UdpSocket socket;  ///< For discovery; closed once the adapter has gone.
  std::atomic<bool> present = true;
  int sent = 0;
  int received = 0;
};

std::vector<AdapterInfo> enum_adapter();

UdpSocket socknew(uint32_t address, bool broadcast);
bool sockconn(UdpSocket& socket, Endpoint peer);
bool socksend(const UdpSocket& socket, ByteSpan datagram);
bool socksendto(const UdpSocket& socket, ByteSpan datagram, Endpoint target);

/// The camera is on a subnet that the adapter cannot reach.
inline constexpr HRESULT kUnreachable = ORVEX_RESULT(0x80072743);

/// Why the calling thread's last call of one of these four failed.
HRESULT LastSocketResult();

}  // namespace orvex::gige
