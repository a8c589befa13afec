#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/camera/usb_camera.h"
#include "sim/gige/server/camera_server.h"
#include "sim/launcher/command_line.h"
#include "sim/launcher/posix.h"
#include "sim/launcher/usb_port.h"
#include "sim/usb/hub.h"

namespace orvex::sim {

/// The devices that a command line asks for, attached to a testbed that child processes see in place of /sys and /dev.
class Rig {
 public:
  explicit Rig(const CommandLine& line);

  /// A private folder that goes with the rig.
  std::string Folder() const;

  /// Carries out an order such as "unplug 0". Throws with a text for the user.
  void Obey(const std::string& order);

  /// Polls as readable when a program has switched a port of the hub; then `UpdatePorts` is due.
  int Doorbell() const { return doorbell_->Get(); }
  /// Puts on the bus the devices that are plugged in and have power, and takes off the others.
  void UpdatePorts();

 private:
  /// "stage X Y" or "focus Z"; throws `std::invalid_argument` for numbers that are missing or malformed.
  void MoveOptics(const std::string& verb, const std::string& object);

  struct Slot {
    std::shared_ptr<Controller> device;
    std::shared_ptr<UsbCamera> camera;  ///< Null for an accessory.
    UsbPort port;
    bool pluggedIn = true;
  };

  Flaws flaws_;
  Optics optics_;
  std::shared_ptr<Descriptor> doorbell_;
  std::shared_ptr<Hub> hub_;
  Ref<UMockdevTestbed> testbed_;
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<CameraServer>> networkCameras_;
};

}  // namespace orvex::sim
