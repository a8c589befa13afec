#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "sim/windows/machine.h"

namespace orvex::sim {

/// An ST4 guide box, which the system lists under the maker's driver class and reaches through HID reports.
class GuideBox final : public SystemDevice, public std::enable_shared_from_this<GuideBox> {
 public:
  using Pulse = std::array<uint8_t, 4>;

  explicit GuideBox(int number) : number_(number) {}

  std::string InstanceId() const override;
  std::vector<std::string> Paths() const override;
  DWORD Open(std::string_view rest, std::shared_ptr<DriverFile>& file) override;

  /// An output report; false refuses it.
  bool Output(std::span<const uint8_t> report);
  /// Fills an input report; false refuses it.
  bool Input(std::span<uint8_t> report);

  /// The last pulse that it took.
  std::optional<Pulse> LastPulse() const;

 private:
  const int number_;
  mutable std::mutex mutex_;
  std::optional<Pulse> lastPulse_;
  bool running_ = false;  ///< A pulse runs until the program has once seen it running.
};

}  // namespace orvex::sim
