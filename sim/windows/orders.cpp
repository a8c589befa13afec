// What a user or a test can tell the machine: through the variable ORVEX_SIM, or by calling OrvexSimOrder.

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "sim/camera/usb_camera.h"
#include "sim/windows/filter_driver.h"
#include "sim/windows/guide_box.h"
#include "sim/windows/machine.h"
#include "sim/windows/pcie_board.h"
#include "sim/windows/usb_port.h"

namespace orvex::sim {
namespace {

/// "usb PID [SCENE]", and the same for "kernel-usb".
template <UsbDriver Driver>
void AttachCamera(Machine& machine, std::istream& arguments) {
  uint16_t productId = 0;
  std::string scene = "chart";
  arguments >> std::hex >> productId >> scene;
  const int number = static_cast<int>(machine.DeviceCount());
  const CameraOptions options{.unit = {.serialNumber = SerialNumberOf(number + 1)}, .scene = SceneByName(scene)};
  if (!options.scene) throw std::invalid_argument("unknown scene '" + scene + "'");
  machine.Attach(std::make_shared<UsbPort>(std::make_shared<UsbCamera>(productId, options), Driver, number));
}

/// "plug NUMBER" and "unplug NUMBER".
template <bool Plugged>
void SetPlugged(Machine& machine, std::istream& arguments) {
  size_t number = 0;
  if (!(arguments >> number) || !machine.SetPlugged(number, Plugged)) throw std::invalid_argument("no such device");
}

/// "stall NUMBER" and "short NUMBER" spoil the next block of a frame.
template <BlockFault Fault>
void SpoilBlock(Machine& machine, std::istream& arguments) {
  size_t number = 0;
  arguments >> number;
  const auto port = std::dynamic_pointer_cast<UsbPort>(machine.Present(number));
  if (!port) throw std::invalid_argument("no such USB device");
  port->Device().FailBlock(1, Fault);
}

/// "guide-box".
void AttachGuideBox(Machine& machine, std::istream& /*arguments*/) {
  machine.Attach(std::make_shared<GuideBox>(static_cast<int>(machine.DeviceCount())));
}

/// "pcie": a frame-grabber board with a camera.
void AttachPcieBoard(Machine& machine, std::istream& /*arguments*/) {
  machine.Attach(std::make_shared<PcieBoard>(static_cast<int>(machine.DeviceCount())));
}

/// "gigepdrv MAJOR [disabled]": the network card's filter driver of that major version, maybe disabled for the card.
void AttachFilterDriver(Machine& machine, std::istream& arguments) {
  uint32_t major = 0;
  std::string state;
  if (!(arguments >> major)) throw std::invalid_argument("no version");
  arguments >> state;
  constexpr DWORD kNotFound = 1168;
  machine.Attach(
      std::make_shared<FilterDriver>(std::array<uint32_t, 3>{major, 0, 0}, state == "disabled" ? kNotFound : 0));
}

constexpr std::pair<std::string_view, void (*)(Machine&, std::istream&)> kOrders[] = {
    {"usb", AttachCamera<UsbDriver::WinUsb>},
    {"kernel-usb", AttachCamera<UsbDriver::Kernel>},
    {"guide-box", AttachGuideBox},
    {"pcie", AttachPcieBoard},
    {"gigepdrv", AttachFilterDriver},
    {"plug", SetPlugged<true>},
    {"unplug", SetPlugged<false>},
    {"stall", SpoilBlock<BlockFault::Stall>},
    {"short", SpoilBlock<BlockFault::Short>},
    {"clear", [](Machine& machine, std::istream&) { machine.DetachAll(); }},
};

}  // namespace

void Obey(Machine& machine, std::string_view orders) {
  std::istringstream list{std::string(orders)};
  for (std::string order; std::getline(list, order, ',');) {
    std::istringstream words(order);
    std::string verb;
    if (!(words >> verb)) continue;
    const auto found = std::ranges::find_if(kOrders, [&](const auto& known) { return known.first == verb; });
    if (found == std::end(kOrders)) throw std::invalid_argument("unknown order '" + verb + "'");
    found->second(machine, words);
  }
}

/// Whether the orders were carried out.
SIM_EXPORT bool OrvexSimOrder(const char* orders) {
  try {
    Obey(Machine::Get(), orders);
    return true;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "OrvexSimOrder(%s): %s\n", orders, error.what());
    return false;
  }
}

}  // namespace orvex::sim
