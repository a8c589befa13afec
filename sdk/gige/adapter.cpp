#include "sdk/gige/adapter.h"

#include <algorithm>
#include <array>

#include "sdk/base/options.h"
#include "sdk/gige/wire/header.h"
#include "sdk/platform/thread.h"

namespace orvex::gige {
namespace {

/// Logging must not change the error that a caller reads next.
ORVEX_THREAD_LOCAL int last_failure = 0;

unsigned NoteFailure() { return last_failure = LastSocketError(); }

template <typename Send>
bool SendPadded(const char* logName, ByteSpan datagram, Send send) {
  std::array<uint8_t, kShortestDatagram> padded{};
  const bool isShort = datagram.size() < padded.size();
  if (isShort) std::ranges::copy(datagram, padded.begin());
  if (send(isShort ? padded : datagram)) return true;

  const unsigned error = NoteFailure();
  LOG_ERROR(logName, "errno = %u, len = %u", error, static_cast<unsigned>(datagram.size()));
  return false;
}

}  // namespace

std::vector<AdapterInfo> enum_adapter() {
  std::vector<AdapterInfo> adapters = ListAdapters(LiveOption(&SdkOptions::supportWifi));
  LOG_DEBUG("enum_adapter", "%u", static_cast<unsigned>(adapters.size()));
  return adapters;
}

UdpSocket socknew(uint32_t address, bool broadcast) {
  UdpSocket socket = UdpSocket::Open(address, broadcast);
  if (!socket) {
    const unsigned error = NoteFailure();
    LOG_ERROR("socknew", "errno = %u", error);
  }
  return socket;
}

bool sockconn(UdpSocket& socket, Endpoint peer) {
  if (socket.Connect(peer)) return true;
  const unsigned error = NoteFailure();
  LOG_ERROR("sockconn", "errno = %u", error);
  return false;
}

bool socksend(const UdpSocket& socket, ByteSpan datagram) {
  return SendPadded("socksend", datagram, [&](ByteSpan padded) { return socket.Send(padded); });
}

bool socksendto(const UdpSocket& socket, ByteSpan datagram, Endpoint target) {
  return SendPadded("socksendto", datagram, [&](ByteSpan padded) { return socket.SendTo(padded, target); });
}

HRESULT LastSocketResult() {
  if (ClassifySocketError(last_failure) == SocketFault::Unreachable) return kUnreachable;
  return ORVEX_RESULT(0x80070000 | (last_failure & 0xFFFF));
}

}  // namespace orvex::gige
