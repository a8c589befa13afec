#pragma once

#include <chrono>
#include <thread>

namespace orvex {

/// How long a test waits for what must happen. Generous, since it is only ever used up by a failure.
inline constexpr std::chrono::seconds kPatience{60};

/// Waits until `condition()` holds, for `patience` at the most; false when it never does.
template <typename Condition>
[[nodiscard]] bool Eventually(Condition condition, std::chrono::milliseconds patience = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace orvex
