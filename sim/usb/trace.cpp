#include "sim/usb/trace.h"

#include <array>
#include <cstdio>

namespace orvex::sim {

std::ostream& operator<<(std::ostream& out, const Request& request) {
  std::array<char, 32> line{};
  std::snprintf(line.data(), line.size(), "req %02X %04X %04X %04X", request.code, request.value, request.index,
                request.length);
  return out << line.data();
}

std::ostream& operator<<(std::ostream& out, const RegisterWrite& write) {
  std::array<char, 32> line{};
  std::snprintf(line.data(), line.size(), "reg %04X %04X", write.address, write.value);
  return out << line.data();
}

std::vector<Request> Trace::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RegisterWrite> Trace::Writes() const {
  const std::lock_guard lock(mutex_);
  return writes_;
}

void Trace::Clear() {
  const std::lock_guard lock(mutex_);
  requests_.clear();
  writes_.clear();
}

}  // namespace orvex::sim
