#include "sdk/platform/adapters.h"

#include <ifaddrs.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "common/scope_exit.h"
#include "sdk/platform/flavour.h"
#include "sdk/platform/kernel_files.h"

namespace orvex {
namespace {

/// SIOCGIWNAME: only a wireless adapter answers it.
constexpr unsigned long kGetWirelessName = 0x8B01;

constexpr std::pair<unsigned, const char*> kPciVendors[] = {
    {0x8086, "Intel"},  {0x10EC, "Realtek"},  {0x14E4, "Broadcom"}, {0x11AB, "Marvell"},    {0x168C, "Qualcomm"},
    {0x15AD, "VMware"}, {0x1AF4, "Red Hat"},  {0x0E11, "HP"},       {0x1924, "Solarflare"}, {0x10B7, "3Com"},
    {0x19E5, "Huawei"}, {0x1D6A, "Aquantia"}, {0x1D94, "Hygon"},
};

std::optional<ifreq> Ask(const std::string& name, unsigned long question) {
  const int descriptor = socket(AF_INET, SOCK_DGRAM, 0);
  if (descriptor < 0) return std::nullopt;
  ifreq request{};
  name.copy(request.ifr_name, IFNAMSIZ - 1);
  const bool answered = ioctl(descriptor, question, &request) == 0;
  close(descriptor);
  return answered ? std::optional(request) : std::nullopt;
}

std::string LinkTarget(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::read_symlink(path, ignored).filename();
}

std::string VendorName(const std::string& idText) {
  unsigned id = 0;
  if (std::sscanf(idText.c_str(), "0x%x", &id) != 1) return {};
  for (const auto& [known, name] : kPciVendors) {
    if (known == id) return name;
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", id);
  return text;
}

void DescribeFromSysfs(AdapterInfo& adapter) {
  const std::string folder = "/sys/class/net/" + adapter.name;
  adapter.speed = std::atoi(ReadFirstLine(folder + "/speed").c_str());

  for (const std::string& word : {VendorName(ReadSysfsLine(folder + "/device/vendor")),
                                  ReadSysfsLine(folder + "/device/device"), LinkTarget(folder + "/device/driver")}) {
    if (!word.empty()) adapter.description += adapter.description.empty() ? word : " " + word;
  }

  adapter.pci = LinkTarget(folder + "/device");
  if (adapter.pci.empty()) return;
  const std::string device = "/sys/bus/pci/devices/" + adapter.pci;
  const std::string speed = ReadSysfsLine(device + "/current_link_speed");
  const std::string width = ReadSysfsLine(device + "/current_link_width");
  if (!speed.empty() || !width.empty()) adapter.pci += ": " + speed + ", x" + width;
}

/// False for an adapter that is virtual, not Ethernet, or wireless against the caller's wish.
bool DescribeLinuxAdapter(AdapterInfo& adapter, bool wireless) {
  adapter.wired = !Ask(adapter.name, kGetWirelessName);
  if (!adapter.wired && !wireless) return false;
  if (access(("/sys/devices/virtual/net/" + adapter.name).c_str(), F_OK) == 0) return false;

  const std::optional<ifreq> hardware = Ask(adapter.name, SIOCGIFHWADDR);
  if (!hardware || hardware->ifr_hwaddr.sa_family != ARPHRD_ETHER) return false;
  std::memcpy(adapter.mac.data(), hardware->ifr_hwaddr.sa_data, adapter.mac.size());
  DescribeFromSysfs(adapter);
  return true;
}

/// Without sysfs, all that is known is in the adapter's link-layer entry of the address list.
bool DescribeFromLinkEntry(AdapterInfo& adapter, const ifaddrs* list) {
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || adapter.name != entry->ifa_name) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    std::memcpy(adapter.mac.data(), link->sll_addr, adapter.mac.size());
    return link->sll_hatype == ARPHRD_ETHER;
  }
  return false;
}

class NetlinkWatcher final : public AdapterWatcher {
 public:
  ~NetlinkWatcher() override {
    close(netlink_);
    close(stop_);
  }

  bool Subscribe() const {
    const sockaddr_nl groups{.nl_family = AF_NETLINK, .nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR};
    return stop_ >= 0 && bind(netlink_, reinterpret_cast<const sockaddr*>(&groups), sizeof groups) == 0;
  }

  Signal Wait() override {
    pollfd waiting[] = {{stop_, POLLIN, 0}, {netlink_, POLLIN, 0}};
    while (poll(waiting, std::size(waiting), -1) <= 0) continue;
    if (waiting[0].revents != 0) return Signal::Stopped;
    // What has changed does not matter: the adapters are listed afresh.
    for (char unread; recv(netlink_, &unread, sizeof unread, MSG_DONTWAIT) > 0;) continue;
    return Signal::Changed;
  }

  void Stop() override { eventfd_write(stop_, 1); }

 private:
  const int netlink_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  const int stop_ = eventfd(0, EFD_CLOEXEC);
};

}  // namespace

std::vector<AdapterInfo> ListAdapters(bool wireless) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  const ScopeExit release([list] { freeifaddrs(list); });

  std::vector<AdapterInfo> adapters;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || !entry->ifa_name || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & (IFF_UP | IFF_LOOPBACK)) != IFF_UP) continue;

    AdapterInfo adapter;
    adapter.name = entry->ifa_name;
    adapter.index = if_nametoindex(entry->ifa_name);
    adapter.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    adapter.mtu = Ask(adapter.name, SIOCGIFMTU).value_or(ifreq{}).ifr_mtu;
    if (adapter.address == 0 || adapter.mtu < kSmallestMtu) continue;

    const bool usable = ThisFlavour() == Flavour::Macos ? DescribeFromLinkEntry(adapter, list)
                                                        : DescribeLinuxAdapter(adapter, wireless);
    if (usable) adapters.push_back(std::move(adapter));
  }
  return adapters;
}

std::unique_ptr<AdapterWatcher> AdapterWatcher::Create() {
  auto watcher = std::make_unique<NetlinkWatcher>();
  return watcher->Subscribe() ? std::move(watcher) : nullptr;
}

}  // namespace orvex
