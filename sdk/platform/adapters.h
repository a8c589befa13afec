#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvex {

using MacAddress = std::array<uint8_t, 6>;

/// Below this an adapter cannot carry a camera's smallest stream packets.
inline constexpr int kSmallestMtu = 1460;

/// One IPv4 address of a network adapter.
struct AdapterInfo {
  uint32_t address = 0;  ///< In host order.
  MacAddress mac{};
  bool wired = true;
  uint32_t index = 0;
  int mtu = 0;
  int speed = 0;  ///< Mbit/s; not positive when unknown.
  std::string description;
  std::string pci;  ///< Where the adapter sits on its bus; may be empty.
  std::string name;
};

/// The physical Ethernet adapters that are up and have an address, and with `wireless` the wireless ones too.
std::vector<AdapterInfo> ListAdapters(bool wireless);

/// Lets a thread wait for changes of the computer's addresses.
class AdapterWatcher {
 public:
  enum class Signal {
    Changed,
    DisconnectAll,  ///< Another program, such as the filter driver's installer, takes the cameras away.
    Stopped,
  };

  /// Null where the system cannot tell.
  static std::unique_ptr<AdapterWatcher> Create();

  virtual ~AdapterWatcher() = default;

  virtual Signal Wait() = 0;
  /// Ends the wait, from any thread.
  virtual void Stop() = 0;
};

}  // namespace orvex
