/*
 * Turns a parsed command line into simulated USB and network devices, and then changes them by
 * text orders. The constructor fills a slot for each USB device and a server for each network
 * camera; `Obey` splits an order into verb and object and applies it to them. Unplugging a slot
 * just clears a flag, and `UpdatePorts` then brings the bus in line with the flags and the hub's
 * power. `optics_` and `flaws_` are kept here so that later orders can pass them on again.
 */
#include "sim/launcher/rig.h"

#include <sys/eventfd.h>

#include <fstream>
#include <sstream>

#include "sim/accessories/accessories.h"
#include "sim/launcher/scene_file.h"

namespace orvex::sim {
namespace {

/// The file lives as long as the trace, which devices may hold on to after the rig has gone.
std::shared_ptr<Trace> OpenTrace(const std::string& path) {
  struct TraceFile {
    std::ofstream file;
    Trace trace{file};
  };
  const auto owner = std::make_shared<TraceFile>();
  owner->file.open(path);
  if (!owner->file) throw std::runtime_error("cannot write the trace '" + path + "'");
  // This pointer shares ownership of the whole `TraceFile` but points at its trace, so the last
  // device to let go closes the file.
  return {owner, &owner->trace};
}

}  // namespace

// The hub's callback holds its own share of the eventfd, so it can ring even if the hub outlives
// the rig. `doorbell_` is declared before `hub_`, whose callback copies it here.
Rig::Rig(const CommandLine& line)
    : flaws_(line.flawless ? kFlawless : Flaws()),
      doorbell_(std::make_shared<Descriptor>(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd")),
      // Requests arrive on the testbed's worker thread, which must not change the testbed.
      hub_(std::make_shared<Hub>(line.usb.size(), [doorbell = doorbell_] { eventfd_write(doorbell->Get(), 1); })) {
  // The scene and the trace come before the testbed, so a bad path throws before anything is
  // attached.
  const Scene scene = LoadScene(line.scene);
  const std::shared_ptr<Trace> trace = line.traceFile.empty() ? nullptr : OpenTrace(line.traceFile);
  testbed_.reset(umockdev_testbed_new());
  UsbPort::AddRootHub(testbed_.get(), hub_);
  for (const UsbArgument& usb : line.usb) {
    // Ports count from 1, while `Obey` counts devices from 0: port 1 is device 0 in an order.
    const int number = static_cast<int>(slots_.size()) + 1;
    const UnitOptions unit{.revision = usb.legacy ? kLegacyRevision : kCurrentRevision,
                           .serialNumber = SerialNumberOf(number)};
    std::shared_ptr<Controller> device = MakeAccessory(usb.productId, unit);
    std::shared_ptr<UsbCamera> camera;
    if (!device) {
      device = camera = std::make_shared<UsbCamera>(
          usb.productId,
          CameraOptions{.unit = unit, .scene = scene, .flaws = flaws_, .relief = ReliefByName(line.scene)});
    }
    device->SetTrace(trace);
    slots_.push_back({device, camera, UsbPort(testbed_.get(), number, device)});
  }
  for (const std::string& product : line.gige) {
    const auto description = NetworkDescription::Of(product, static_cast<int>(networkCameras_.size()));
    networkCameras_.push_back(std::make_unique<CameraServer>(description));
    networkCameras_.back()->With([&](NetworkCamera& camera) {
      camera.SetStage({scene, flaws_, optics_, ReliefByName(line.scene)});
    });
  }
  // The ports are still empty here, although slots start with `pluggedIn` set; this call fills
  // those that have power.
  UpdatePorts();
}

void Rig::UpdatePorts() {
  // The bell is reset before the hub is asked, so a switch that comes during the loop rings again
  // instead of being lost. Without a ring the non-blocking read just fails, and `rings` is not
  // used.
  eventfd_t rings = 0;
  eventfd_read(doorbell_->Get(), &rings);
  for (size_t number = 1; Slot & slot : slots_) {
    hub_->SetConnected(number, slot.pluggedIn);
    // Both calls do nothing when the port is already in that state, so this can run after an order
    // that plugged nothing.
    slot.pluggedIn && hub_->IsPowered(number) ? slot.port.Plug() : slot.port.Unplug();
    ++number;
  }
}

void Rig::MoveOptics(const std::string& verb, const std::string& object) {
  std::istringstream numbers(object);
  float first = 0;
  float second = 0;
  const bool stage = verb == "stage";
  // `optics_` is untouched until the text has passed: "12 " is a focus, "12 3" is not, and "stage
  // 12" lacks its second number.
  if (!(numbers >> first) || (stage && !(numbers >> second)) || !(numbers >> std::ws).eof()) {
    throw std::invalid_argument(stage ? "stage needs X and Y in pixels" : "focus needs a height in steps");
  }
  if (stage) {
    optics_.stageX = first;
    optics_.stageY = second;
  } else {
    optics_.focus = first;
  }
  for (Slot& slot : slots_) {
    if (slot.camera) slot.camera->SetOptics(optics_);
  }
  for (auto& server : networkCameras_) server->With([&](NetworkCamera& camera) { camera.SetOptics(optics_); });
}

std::string Rig::Folder() const { return RootOf(testbed_.get()); }

void Rig::Obey(const std::string& order) {
  const size_t blank = order.find(' ');
  const std::string verb = order.substr(0, blank);
  const std::string object = blank == std::string::npos ? "" : order.substr(blank + 1);
  if (verb == "stage" || verb == "focus") {
    MoveOptics(verb, object);
    return;
  }
  if (verb == "scene") {
    // A scene that cannot be loaded throws here, before the first camera has changed.
    const Scene scene = LoadScene(object);
    const Relief relief = ReliefByName(object);
    for (Slot& slot : slots_) {
      if (slot.camera) slot.camera->SetScene(scene, flaws_, relief);
    }
    for (auto& server : networkCameras_) {
      server->With([&](NetworkCamera& camera) { camera.SetStage({scene, flaws_, optics_, relief}); });
    }
    return;
  }

  static const std::map<std::string, void (*)(Slot&)> kActions{
      {"unplug", [](Slot& slot) { slot.pluggedIn = false; }},
      {"plug", [](Slot& slot) { slot.pluggedIn = true; }},
      {"pulse",
       [](Slot& slot) {
         if (slot.camera) slot.camera->PulseInput(0);
       }},
      {"stall", [](Slot& slot) { slot.device->FailBlock(1, BlockFault::Stall); }},
      {"short", [](Slot& slot) { slot.device->FailBlock(1, BlockFault::Short); }},
      {"stray", [](Slot& slot) { slot.device->FailBlock(1, BlockFault::Stray); }},
      {"refuse", [](Slot& slot) { slot.device->FailRequest(1, RequestFault::Stall); }},
  };
  static const std::map<std::string, void (*)(CameraServer&)> kNetworkActions{
      {"unplug", [](CameraServer& server) { server.SetPlugged(false); }},
      {"plug", [](CameraServer& server) { server.SetPlugged(true); }},
      {"pulse", [](CameraServer& server) { server.With([](NetworkCamera& camera) { camera.Pulse(); }); }},
      {"lossy", [](CameraServer& server) { server.With([](NetworkCamera& camera) {
                                             camera.faults = {5, 5, 5};
                                           }); }},
      {"clean", [](CameraServer& server) { server.With([](NetworkCamera& camera) { camera.faults = {}; }); }},
  };
  if (!kActions.contains(verb) && !kNetworkActions.contains(verb)) {
    throw std::invalid_argument("unknown order '" + verb + "'; see --help");
  }

  // Numbers run on from the USB slots to the network cameras: after two slots, "unplug 2" means
  // the first network camera. A numbered device that lacks the verb leaves `found` false; an empty
  // object addresses each device that knows the verb.
  bool found = object.empty();
  size_t number = 0;
  const auto apply = [&](const auto& actions, auto& device) {
    const bool isMeant = std::to_string(number++) == object || object.empty();
    if (!isMeant || !actions.contains(verb)) return;
    actions.at(verb)(device);
    found = true;
  };
  for (Slot& slot : slots_) apply(kActions, slot);
  for (auto& server : networkCameras_) apply(kNetworkActions, *server);
  if (!found) throw std::invalid_argument("there is no device " + object);
  UpdatePorts();
}

}  // namespace orvex::sim
