#pragma once

#include <memory>

#include "sim/windows/machine.h"

namespace orvex::sim {

class PcieCamera;

/// A PCIe frame-grabber board. The board stays in the computer; unplugging it detaches its camera.
class PcieBoard final : public SystemDevice {
 public:
  explicit PcieBoard(int number);

  std::string InstanceId() const override;
  std::vector<std::string> Paths() const override;
  DWORD Open(std::string_view rest, std::shared_ptr<DriverFile>& file) override;
  void SetPower(bool on) override;

 private:
  const int number_;
  const std::shared_ptr<PcieCamera> camera_;
};

}  // namespace orvex::sim
