#include "sdk/platform/udp_socket.h"

namespace orvex {

std::string IpText(uint32_t address) {
  std::string text = std::to_string(address >> 24);
  for (const int shift : {16, 8, 0}) text.append(".").append(std::to_string(address >> shift & 0xFF));
  return text;
}

std::string addr_text(Endpoint endpoint) { return IpText(endpoint.address) + ":" + std::to_string(endpoint.port); }

}  // namespace orvex
