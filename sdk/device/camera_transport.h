#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/base/model.h"

namespace orvex {

class Cam;
class Implcfg;

/// What is known of a camera without opening it.
struct CameraIdentity {
  const Model* model = nullptr;  ///< A record of the model table; never null.
  std::string id;
  std::string displayName;
  std::string userName;  ///< Empty when none is set.
  std::string serialNumber;
  std::string address;  ///< A network camera's IP address.
};

/// A running way of reaching cameras other than USB. It is called from any thread, and ends when it is destroyed.
class CameraTransport {
 public:
  virtual ~CameraTransport() = default;

  /// The cameras discovered so far, in the transport's own order.
  virtual std::vector<CameraIdentity> List() = 0;

  /// By one of the transport's own forms of id, by "sn:" or by "name:".
  virtual std::optional<CameraIdentity> Find(std::string_view camId) = 0;

  /// Builds the device part of a camera without opening it; null when the camera has gone. `config` outlives it.
  virtual std::unique_ptr<Cam> MakeDevice(const CameraIdentity& camera, const Implcfg& config) = 0;
};

}  // namespace orvex
