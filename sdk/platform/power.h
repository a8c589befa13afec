#pragma once

// The controls over processor idling that Windows offers. Elsewhere they are absent.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace orvex {

/// The processor settings of the system's power schemes.
class PowerSchemes {
 public:
  using Scheme = std::array<uint8_t, 16>;
  enum class Supply { Mains, Battery };
  enum class Setting { IdleScaling, IdleDemoteThreshold, IdlePromoteThreshold };

  /// Null when the system lacks any of the functions.
  static std::unique_ptr<PowerSchemes> Bind();

  virtual ~PowerSchemes() = default;

  virtual std::optional<Scheme> Active() = 0;
  /// Changes to a scheme take effect only once it is activated, even if it is the active one.
  virtual void Activate(const Scheme& scheme) = 0;
  virtual std::optional<uint32_t> Read(const Scheme& scheme, Supply supply, Setting setting) = 0;
  virtual void Write(const Scheme& scheme, Supply supply, Setting setting, uint32_t value) = 0;
};

/// Time spent by all processors since the system started, in the system's own unit.
struct ProcessorTimes {
  uint64_t busy = 0;
  uint64_t total = 0;
};

ProcessorTimes ReadProcessorTimes();

/// Lets the calling thread run only when a processor has nothing else to do.
void MakeCurrentThreadIdle();

/// Asks for the finest system timer for the rest of the process. Returns its period in units of 100 ns.
std::optional<uint32_t> SetPreciseTimer();

}  // namespace orvex
