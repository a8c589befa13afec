#pragma once

#include <cstdint>
#include <random>

#include "sdk/base/log.h"
#include "sdk/platform/clock.h"

namespace orvex::gige {

/// Drops a share of the received datagrams, for the options that let a user try out a bad network.
class SimulatedLoss {
 public:
  explicit SimulatedLoss(uint16_t perTenThousand) : share_(perTenThousand) {}

  bool Drops() { return share_ != 0 && random_() % 10000 < share_; }

 private:
  uint16_t share_;
  std::mt19937 random_{static_cast<uint32_t>(SystemClock().NowNs())};
};

/// Drops everything for a random while of up to `longestMs`, about once a minute.
class SimulatedBlock {
 public:
  explicit SimulatedBlock(uint16_t longestMs) : longestMs_(longestMs) {}

  bool Drops(const Clock& clock) {
    constexpr uint64_t kPeriodMs = 65535;
    if (longestMs_ == 0) return false;
    const uint64_t now = clock.NowMs();
    if (startMs_ == 0 || now - startMs_ > kPeriodMs) {
      // Every other stream starts undisturbed.
      if (startMs_ != 0 || (Draw() & 2) != 0) durationMs_ = Draw();
      startMs_ = now;
      LOG_DEBUG("reset", "duration = %u", durationMs_);
    }
    return now - startMs_ < durationMs_;
  }

 private:
  uint32_t Draw() { return std::uniform_int_distribution<uint32_t>(0, longestMs_)(random_); }

  uint16_t longestMs_;
  uint64_t startMs_ = 0;
  uint32_t durationMs_ = 0;
  std::mt19937 random_{static_cast<uint32_t>(SystemClock().NowNs())};
};

}  // namespace orvex::gige
