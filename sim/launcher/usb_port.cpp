/*
 * Puts simulated USB devices on a umockdev testbed, where programs find them through sysfs and
 * drive them through device nodes. `Plug` takes a free address, attaches a `NodeServer` to its
 * node and then announces the device; `Unplug` undoes this and frees the address. The server gives
 * each client its own `UsbfsFile` at the first ioctl, passes the requests to it and completes them
 * with its result. A port counts as plugged while `node_` is set.
 */
#include "sim/launcher/usb_port.h"

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

#include "sim/launcher/usbfs_file.h"
#include "sim/usb/descriptors.h"

namespace orvex::sim {
namespace {

constexpr std::string_view kHubPath = "/devices/orvex-sim/usb1";
constexpr int kHubAddress = 1;
constexpr int kLastAddress = 127;
constexpr int kUsbMajor = 189;

// Pads with zeros but never cuts: `Digits(10, 2, 16)` gives "0A", and `Digits(7, 3, 10)` gives
// "007".
std::string Digits(unsigned value, int width, int base) {
  std::ostringstream text;
  text << std::setbase(base) << std::uppercase << std::setfill('0') << std::setw(width) << value;
  return text.str();
}

std::string NodeOf(int address) { return "/dev/bus/usb/001/" + Digits(address, 3, 10); }

std::string PathOfPort(int number) { return std::string(kHubPath) + "/1-" + std::to_string(number); }

/// As the kernel does, gives a device that returns a new address, so that stale ids do not reach it.
int NextAddress(UMockdevTestbed* testbed) {
  // Shared by the ports, and kept between calls so that a freed address is not used again at once.
  // The first device gets 2; after 127 comes 2 again, since 1 belongs to the hub.
  static int address = kHubAddress;
  for (int tries = 0; tries < kLastAddress; ++tries) {
    address = address == kLastAddress ? kHubAddress + 1 : address + 1;
    if (!std::filesystem::exists(RootOf(testbed) + NodeOf(address))) return address;
  }
  throw std::runtime_error("the bus is full");
}

/// Creates the device's sysfs entry, and announces it.
void AddToSysfs(UMockdevTestbed* testbed, const std::string& path, int address, const DeviceIdentity& identity) {
  std::ostringstream record;
  // In umockdev's format P is the path, E a udev property, H a binary attribute in hex and A a
  // text attribute. On bus 1 the kernel's minor number is the address less one, so node 005 has
  // minor 4.
  record << "P: " << path << "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=" << NodeOf(address)
         << "\nE: BUSNUM=001\nE: DEVNUM=" << Digits(address, 3, 10) << "\nE: MAJOR=" << kUsbMajor
         << "\nE: MINOR=" << address - 1 << "\nH: descriptors=";
  for (const uint8_t byte : Descriptors(identity)) record << Digits(byte, 2, 16);
  const std::map<std::string, std::string> attributes{
      {"busnum", "1"},
      {"devnum", std::to_string(address)},
      {"speed", identity.superSpeed ? "5000" : "480"},
      {"bConfigurationValue", "1"},
      {"idVendor", Digits(identity.vendorId, 4, 16)},
      {"idProduct", Digits(identity.productId, 4, 16)},
      {"manufacturer", std::string(kManufacturer)},
      {"product", identity.product},
  };
  // The record needs a backslash and an n here, which umockdev turns into the line end that sysfs
  // attributes have.
  for (const auto& [name, value] : attributes) record << "\nA: " << name << '=' << value << "\\n";
  record << '\n';
  OrThrow([&](GError** error) { return umockdev_testbed_add_from_string(testbed, record.str().c_str(), error); });
}

/// Serves the ioctls on one device node. It is owned by its handler, and runs on the testbed's worker thread.
class NodeServer {
 public:
  static void Attach(UMockdevTestbed* testbed, int address, std::shared_ptr<UsbDevice> device) {
    const std::string node = NodeOf(address);
    const Ref<UMockdevIoctlBase> handler(umockdev_ioctl_base_new());
    auto server = std::make_unique<NodeServer>(std::move(device), RootOf(testbed) + node, address);
    g_signal_connect(handler.get(), "handle-ioctl", G_CALLBACK(OnIoctl), server.get());
    g_signal_connect(handler.get(), "handle-read", G_CALLBACK(OnRead), server.get());
    // From here the handler owns the server, so the bare pointers given to the signals stay valid
    // as long as it lives. If attaching fails, dropping the handler also deletes the server.
    g_object_set_data_full(G_OBJECT(handler.get()), "server", server.release(), Destroy<NodeServer>);
    OrThrow([&](GError** error) { return umockdev_testbed_attach_ioctl(testbed, node.c_str(), handler.get(), error); });
  }

  NodeServer(std::shared_ptr<UsbDevice> device, const std::filesystem::path& node, int address)
      : device_(std::move(device)), node_(std::make_shared<DeviceNode>(node)), address_(address) {}

 private:
  template <typename T>
  static void Destroy(gpointer object) {
    std::default_delete<T>()(static_cast<T*>(object));
  }

  static gboolean OnIoctl(UMockdevIoctlBase* /*handler*/, UMockdevIoctlClient* client, gpointer server) {
    // A client is one open descriptor, and its file goes when it does.
    if (FileOf(client) == nullptr) {
      const auto& self = *static_cast<NodeServer*>(server);
      auto file = std::make_unique<UsbfsFile>(self.device_, self.node_, self.address_);
      g_object_set_data_full(G_OBJECT(client), kFileKey, file.release(), Destroy<UsbfsFile>);
    }
    const int error = Run(client);
    // `UsbfsFile` answers EBUSY just when a claim is refused, so other errors go back at once.
    error == EBUSY ? RunAgainLater(client) : Complete(client, error);
    return TRUE;
  }

  /// Reading a node gives the device's descriptors, from their start.
  static gboolean OnRead(UMockdevIoctlBase* /*handler*/, UMockdevIoctlClient* client, gpointer server) {
    const UMockdevIoctlData* buffer = umockdev_ioctl_client_get_arg(client);
    const Outcome outcome = Reply({buffer->data, static_cast<size_t>(buffer->data_len)},
                                  Descriptors(static_cast<NodeServer*>(server)->device_->Identity()));
    umockdev_ioctl_client_complete(client, static_cast<glong>(outcome.length), 0);
    return TRUE;
  }

  static UsbfsFile* FileOf(UMockdevIoctlClient* client) {
    return static_cast<UsbfsFile*>(g_object_get_data(G_OBJECT(client), kFileKey));
  }

  static int Run(UMockdevIoctlClient* client) {
    // An exception must not unwind through GLib's C code, so it becomes EFAULT for the program.
    try {
      return FileOf(client)->Ioctl(umockdev_ioctl_client_get_request(client), umockdev_ioctl_client_get_arg(client));
    } catch (const std::exception& problem) {
      std::cerr << "orvex-sim: " << problem.what() << '\n';
      return EFAULT;
    }
  }

  /// The kernel frees an interface as its holder closes it, but here the news of that close may still be on its way.
  static void RunAgainLater(UMockdevIoctlClient* client) {
    constexpr guint kDelayMs = 20;
    const GSourceFunc again = [](gpointer data) {
      auto* waiting = static_cast<UMockdevIoctlClient*>(data);
      // The second answer is final: an interface that is still held now fails with EBUSY.
      Complete(waiting, Run(waiting));
      return gboolean{G_SOURCE_REMOVE};
    };
    GSource* timer = g_timeout_source_new(kDelayMs);
    // Low priority lets events that are already waiting, such as a close, be handled before the
    // retry.
    g_source_set_priority(timer, G_PRIORITY_LOW);
    // The timer keeps a reference to the client until it has run. It is attached to this thread's
    // own context, so the retry does not race with other ioctls.
    g_source_set_callback(timer, again, g_object_ref(client), g_object_unref);
    g_source_attach(timer, g_main_context_get_thread_default());
    g_source_unref(timer);
  }

  static void Complete(UMockdevIoctlClient* client, int error) {
    umockdev_ioctl_client_complete(client, error == 0 ? 0 : -1, error);
  }

  static constexpr const char* kFileKey = "file";

  std::shared_ptr<UsbDevice> device_;
  std::shared_ptr<DeviceNode> node_;
  int address_;
};

}  // namespace

void UsbPort::AddRootHub(UMockdevTestbed* testbed, const std::shared_ptr<UsbDevice>& hub) {
  NodeServer::Attach(testbed, kHubAddress, hub);
  AddToSysfs(testbed, std::string(kHubPath), kHubAddress, hub->Identity());
}

// The testbed is not owned, and has to outlive the port.
UsbPort::UsbPort(UMockdevTestbed* testbed, int number, std::shared_ptr<UsbDevice> device)
    : testbed_(testbed), number_(number), device_(std::move(device)) {}

void UsbPort::Plug() {
  if (!node_.empty()) return;
  device_->Plug();
  const int address = NextAddress(testbed_);
  node_ = NodeOf(address);
  // The node must work by the time that programs hear of the device.
  NodeServer::Attach(testbed_, address, device_);
  AddToSysfs(testbed_, PathOfPort(number_), address, device_->Identity());
}

void UsbPort::Unplug() {
  if (node_.empty()) return;
  device_->Unplug();
  const std::string path = "/sys" + PathOfPort(number_);
  // The event comes first because umockdev sends it for a device that still has its sysfs entry.
  umockdev_testbed_uevent(testbed_, path.c_str(), "remove");
  umockdev_testbed_remove_device(testbed_, path.c_str());
  umockdev_testbed_detach_ioctl(testbed_, node_.c_str(), nullptr);
  // Emptying `node_` marks the port as unplugged, and deleting the file lets `NextAddress` hand
  // out the address again.
  std::filesystem::remove(RootOf(testbed_) + std::exchange(node_, {}));
}

}  // namespace orvex::sim
