#include "sdk/platform/adapters.h"

// clang-format off
#include "sdk/platform/windows/winsock.h"
#include <iphlpapi.h>
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <string_view>

#include "common/byte_io.h"
#include "sdk/platform/registry.h"

namespace orvex {
namespace {

constexpr std::wstring_view kVirtualAdapters[] = {L"VirtualBox", L"VMware", L"Hyper-V",
                                                  L"TAP",        L"Npcap",  L"Wi-Fi Direct Virtual Adapter"};
constexpr char kConnectionsKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";
constexpr wchar_t kDisconnectEvent[] = L"Global\\{8232453D-D49D-4B87-92E3-68FF4A8487E9}";
constexpr DEVPROPKEY kLocationPaths{{0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 37};

/// Empty unless every character is ASCII.
std::string AsciiText(std::wstring_view text) {
  if (std::ranges::any_of(text, [](wchar_t unit) { return unit >= 0x80; })) return {};
  return {text.begin(), text.end()};
}

/// The first location path of an adapter on a PCI bus.
std::string PciLocation(const std::string& adapterName) {
  const auto key = RegistryKey::OpenMachineKey(kConnectionsKey + adapterName + "\\Connection");
  const std::string instance = key ? key->ReadText("PnpInstanceID") : "";
  if (!instance.starts_with("PCI\\")) return {};

  const Module setupApi = Module::Load("setupapi.dll");
  decltype(&SetupDiCreateDeviceInfoList) createList;
  decltype(&SetupDiOpenDeviceInfoW) openDevice;
  decltype(&SetupDiGetDevicePropertyW) getProperty;
  decltype(&SetupDiDestroyDeviceInfoList) destroyList;
  if (!setupApi.Resolve("SetupDiCreateDeviceInfoList", createList) ||
      !setupApi.Resolve("SetupDiOpenDeviceInfoW", openDevice) ||
      !setupApi.Resolve("SetupDiGetDevicePropertyW", getProperty) ||
      !setupApi.Resolve("SetupDiDestroyDeviceInfoList", destroyList)) {
    return {};
  }

  const HDEVINFO list = createList(nullptr, nullptr);
  if (list == INVALID_HANDLE_VALUE) return {};
  SP_DEVINFO_DATA device{.cbSize = sizeof device};
  wchar_t paths[MAX_PATH + 1]{};
  DEVPROPTYPE type = 0;
  if (openDevice(list, std::wstring(instance.begin(), instance.end()).c_str(), nullptr, 0, &device)) {
    getProperty(list, &device, &kLocationPaths, &type, reinterpret_cast<BYTE*>(paths), MAX_PATH * sizeof(wchar_t),
                nullptr, 0);
  }
  destroyList(list);
  return AsciiText(paths);
}

/// The system's linked list, in the memory that holds it. Empty on failure.
std::vector<IP_ADAPTER_ADDRESSES> ReadAdapterTable() {
  constexpr ULONG kFirstGuess = 14080;
  constexpr ULONG kSlack = 1760;
  const Module helper = Module::Load("Iphlpapi.dll");
  decltype(&GetAdaptersAddresses) getAddresses;
  if (!helper.Resolve("GetAdaptersAddresses", getAddresses)) return {};

  for (ULONG size = kFirstGuess;; size += kSlack) {
    std::vector<IP_ADAPTER_ADDRESSES> table(size / sizeof(IP_ADAPTER_ADDRESSES) + 1);
    const ULONG result =
        getAddresses(AF_UNSPEC, GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME, nullptr, table.data(), &size);
    if (result == NO_ERROR) return table;
    if (result != ERROR_BUFFER_OVERFLOW) return {};
  }
}

bool IsUsable(const IP_ADAPTER_ADDRESSES& adapter, std::wstring_view description, bool wireless) {
  const bool rightKind = adapter.IfType == IF_TYPE_ETHERNET_CSMACD || (wireless && adapter.IfType == IF_TYPE_IEEE80211);
  const auto isNamed = [&](std::wstring_view mark) { return description.find(mark) != description.npos; };
  return rightKind && adapter.AdapterName && adapter.Mtu >= kSmallestMtu && adapter.OperStatus == IfOperStatusUp &&
         adapter.PhysicalAddressLength == sizeof(MacAddress) && std::ranges::none_of(kVirtualAdapters, isNamed);
}

uint32_t FirstIpv4Address(const IP_ADAPTER_ADDRESSES& adapter) {
  for (const auto* unicast = adapter.FirstUnicastAddress; unicast; unicast = unicast->Next) {
    const auto* address = reinterpret_cast<const sockaddr_in*>(unicast->Address.lpSockaddr);
    if (address && address->sin_family == AF_INET) return LoadBe<uint32_t>(&address->sin_addr);
  }
  return 0;
}

class AddressListWatcher final : public AdapterWatcher {
 public:
  explicit AddressListWatcher(SOCKET socket) : socket_(socket) {}

  ~AddressListWatcher() override {
    Winsock::Get()->closesocket(socket_);
    // Closing cancels the request, which writes to its record one last time.
    if (pending_) WaitForSingleObject(events_[kChanged], kCancelMs);
    for (const HANDLE event : events_) {
      if (event) CloseHandle(event);
    }
  }

  Signal Wait() override {
    for (;;) {
      if (!pending_ && Request()) return Signal::Changed;
      const DWORD count = events_[kDisconnect] ? 3 : 2;
      switch (WaitForMultipleObjects(count, events_, FALSE, pending_ ? INFINITE : kRetryMs) - WAIT_OBJECT_0) {
        case kStop: return Signal::Stopped;
        case kDisconnect: return Signal::DisconnectAll;
        case kChanged: pending_ = false; return Signal::Changed;
        case WAIT_TIMEOUT: break;
        default: Sleep(kRetryMs);
      }
    }
  }

  void Stop() override { SetEvent(events_[kStop]); }

 private:
  enum : DWORD { kStop, kChanged, kDisconnect };
  static constexpr DWORD kRetryMs = 15;
  static constexpr DWORD kCancelMs = 1000;

  /// True when the list has changed already.
  bool Request() {
    request_ = {};
    request_.hEvent = events_[kChanged];
    DWORD bytes = 0;
    const int result =
        Winsock::Get()->WSAIoctl(socket_, SIO_ADDRESS_LIST_CHANGE, nullptr, 0, nullptr, 0, &bytes, &request_, nullptr);
    pending_ = result != 0 && GetLastError() == WSA_IO_PENDING;
    return result == 0;
  }

  const SOCKET socket_;
  const HANDLE events_[3]{CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr),
                          CreateEventW(nullptr, FALSE, FALSE, kDisconnectEvent)};
  WSAOVERLAPPED request_{};
  bool pending_ = false;
};

}  // namespace

std::vector<AdapterInfo> ListAdapters(bool wireless) {
  constexpr uint64_t kBitsPerMegabit = 1'000'000;
  const std::vector<IP_ADAPTER_ADDRESSES> table = ReadAdapterTable();
  std::vector<AdapterInfo> adapters;
  for (const auto* entry = table.empty() ? nullptr : table.data(); entry; entry = entry->Next) {
    const std::wstring_view description = entry->Description ? entry->Description : L"";
    const uint32_t address = FirstIpv4Address(*entry);
    if (address == 0 || !IsUsable(*entry, description, wireless)) continue;

    // An unknown speed is reported as all ones.
    const uint64_t speed = (entry->TransmitLinkSpeed / 2 + entry->ReceiveLinkSpeed / 2) / kBitsPerMegabit;
    AdapterInfo& adapter = adapters.emplace_back();
    adapter.address = address;
    std::copy_n(entry->PhysicalAddress, adapter.mac.size(), adapter.mac.begin());
    adapter.wired = entry->IfType == IF_TYPE_ETHERNET_CSMACD;
    adapter.index = entry->IfIndex;
    adapter.mtu = static_cast<int>(std::min<ULONG>(entry->Mtu, INT32_MAX));
    adapter.speed = speed > INT32_MAX ? 0 : static_cast<int>(speed);
    adapter.description = AsciiText(description);
    adapter.name = entry->AdapterName;
    adapter.pci = PciLocation(adapter.name);
  }
  return adapters;
}

std::unique_ptr<AdapterWatcher> AdapterWatcher::Create() {
  const Winsock* winsock = Winsock::Get();
  const SOCKET socket = winsock ? winsock->socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP) : INVALID_SOCKET;
  return socket == INVALID_SOCKET ? nullptr : std::make_unique<AddressListWatcher>(socket);
}

}  // namespace orvex
