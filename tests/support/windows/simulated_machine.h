#pragma once

// For Windows programs that orvex_use_simulated_windows() has put beside the stand-in DLLs.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" __declspec(dllimport) bool OrvexSimOrder(const char* orders);
extern "C" __declspec(dllimport) void OrvexSimPowerSettings(std::array<unsigned long, 6>* values);
extern "C" __declspec(dllimport) bool OrvexSimLastGuidePulse(uint8_t* pulse);

namespace orvex {

/// The simulated Windows machine, with the devices that `orders` attach, for as long as this lives.
class SimulatedMachine {
 public:
  explicit SimulatedMachine(const std::string& orders = {}) { Order(orders); }
  ~SimulatedMachine() { OrvexSimOrder("clear"); }
  SimulatedMachine(const SimulatedMachine&) = delete;
  SimulatedMachine& operator=(const SimulatedMachine&) = delete;

  void Order(const std::string& orders) {
    if (!OrvexSimOrder(orders.c_str())) throw std::runtime_error("the machine refused: " + orders);
  }
};

}  // namespace orvex
