/*
 * Sends datagrams between two of a hundred loopback sockets while one wait watches them all, and
 * checks what the receiver reports.
 */
#include "sdk/platform/udp_socket.h"

#include <gtest/gtest.h>

#include "tests/support/eventually.h"

namespace orvex {
namespace {

TEST(UdpSocket, WaitsOnManySocketsAndTellsAnOversizedDatagram) {
  ASSERT_TRUE(StartNetworking());
  // More than the 64 that a Windows wait or a default select set holds.
  std::vector<UdpSocket> sockets(100);
  std::vector<UdpSocket::Watch> watches;
  for (UdpSocket& socket : sockets) {
    socket = UdpSocket::Open(kLoopbackAddress, false);
    ASSERT_TRUE(socket);
    watches.push_back({&socket});
  }
  ASSERT_TRUE(sockets[0].Connect(sockets[99].Local()));

  std::array<uint8_t, 8> buffer;
  for (const auto& [sent, reported] : {std::pair(8, 8), std::pair(9, UdpSocket::kOversized)}) {
    ASSERT_TRUE(sockets[0].Send(Bytes(sent)));
    ASSERT_TRUE(UdpSocket::Wait(watches, kPatience));
    EXPECT_TRUE(watches[99].readable && !watches[98].readable);
    Endpoint sender;
    EXPECT_EQ(sockets[99].Receive(buffer, &sender), reported);
    EXPECT_TRUE(sent == 9 || sender == sockets[0].Local());
  }
  // The oversized datagram was used up by its Receive, so nothing is left to read.
  EXPECT_LT(sockets[99].Receive(buffer), 0);
  EXPECT_EQ(ClassifySocketError(LastSocketError()), SocketFault::WouldBlock);
}

}  // namespace
}  // namespace orvex
