#pragma once

#include <array>

#include "sim/windows/machine.h"

namespace orvex::sim {

/// The network card's filter driver, opened as "\\.\gigepdrv".
class FilterDriver final : public SystemDevice {
 public:
  FilterDriver(std::array<uint32_t, 3> versionOf, DWORD selectErrorOf)
      : version(versionOf), selectError(selectErrorOf) {}

  std::string InstanceId() const override { return R"(ROOT\NET\GIGEPDRV)"; }
  std::vector<std::string> Paths() const override;
  DWORD Open(std::string_view rest, std::shared_ptr<DriverFile>& file) override;

  const std::array<uint32_t, 3> version;
  /// The answer to a program that selects an adapter: 0, or the error of one that the driver is disabled for.
  const DWORD selectError;
};

}  // namespace orvex::sim
