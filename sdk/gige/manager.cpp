#include "sdk/gige/manager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "sdk/base/options.h"
#include "sdk/gige/admission.h"
#include "sdk/gige/device/network_device.h"
#include "sdk/platform/flavour.h"
#include "sdk/platform/kernel_files.h"

namespace orvex::gige {
namespace {

constexpr std::chrono::milliseconds kPollTime{5};
constexpr uint64_t kDiscoveryPeriodMs = 1000;
/// Each camera takes a socket. Forged ones must leave the process enough descriptors for its own work.
constexpr size_t kMostCameras = 512;

void LogReception() {
  if (ThisFlavour() == Flavour::Windows || ThisFlavour() == Flavour::Macos) return;
  if (Options().recvMmsg >= 2 && !CanReceiveBatches()) {
    LOG_DEBUG("ginit", "recvmmsg missing");
    Options().recvMmsg = 0;
  }
  LOG_DEBUG("ginit", "recvmmsg = %u", Options().recvMmsg);
  if (const std::string limit = ReadFirstLine("/proc/sys/net/core/rmem_max"); !limit.empty()) {
    LOG_DEBUG("ginit", "net.core.rmem_max = %d", std::atoi(limit.c_str()));
  }
}

std::string SpeedText(int mbps) {
  char text[32] = "";
  if (mbps >= 1000) {
    std::snprintf(text, sizeof text, "%.1fG", mbps / 1000.0);
  } else if (mbps > 0) {
    std::snprintf(text, sizeof text, "%dM", mbps);
  }
  return text;
}

void SendToDiscoveryPort(AdapterEntry& adapter, ByteSpan datagram) {
  if (adapter.socket && socksendto(adapter.socket, datagram, {kBroadcastAddress, kDiscoveryPort})) ++adapter.sent;
}

bool IsUnchanged(const AdapterInfo& a, const AdapterInfo& b) {
  return a.index == b.index && a.mtu == b.mtu && a.mac == b.mac && a.name == b.name && a.address == b.address;
}

bool IsSameAdapter(const AdapterInfo& a, const AdapterInfo& b) {
  return a.index == b.index || a.mac == b.mac || a.name == b.name;
}

/// A MAC address as `MacText` writes it, however its user did.
std::string PlainMac(std::string_view text) {
  std::string digits;
  for (const unsigned char c : text) {
    if (c != ':' && c != '-') digits += static_cast<char>(std::tolower(c));
  }
  return digits;
}

bool Matches(const GCam& camera, std::string_view camId) {
  const DiscoveryRecord& record = camera.Record();
  const size_t prefixLength = camId.starts_with('~') ? 1 : camId.find(':') + 1;
  const std::string_view prefix = camId.substr(0, prefixLength);
  const std::string_view key = camId.substr(prefixLength);
  if (prefix == "~" || prefix == "sn:") return key == record.serial;
  if (prefix == "ip:") return key == IpText(record.address);
  if (prefix == "name:") return !key.empty() && key == camera.Identity().userName;
  return prefix == "mac:" && (key == record.serial || PlainMac(key) == MacText(record.mac));
}

}  // namespace

std::shared_ptr<GMngr> GMngr::ginit(std::string_view options, ChangeCallback onChange) {
  if ((";" + std::string(options) + ";").find(";wifi;") != std::string::npos)
    SetLiveOption(&SdkOptions::supportWifi, true);
  if (!StartNetworking()) return nullptr;
  LogReception();
  LOG_DEBUG("ginit", "resendTrigger = %hu, timeout = %hu, retry = %hu", Options().gvcpResendTrigger,
            LiveOption(&SdkOptions::gvcpTimeout), LiveOption(&SdkOptions::gvcpRetry));
  return std::make_shared<GMngr>(std::move(onChange));
}

bool GMngr::Start() {
  if (watcher_) watcherThread_.Start("orvex adapters", [this] { notifyloop(); });
  return thread_.Start(
      "orvex network", [this] { loop(); }, ThreadPriority::Highest);
}

GMngr::~GMngr() {
  LOG_DEBUG("~GMngr", "<--");
  running_ = false;
  host_->Wake();
  thread_.Join();
  if (watcher_) watcher_->Stop();
  watcherThread_.Join();
  cameras_.clear();
  LOG_DEBUG("~GMngr", "-->");
}

bool GMngr::InstallCallback(ChangeCallback onChange) {
  const std::lock_guard lock(mutex_);
  if (onChange_ || !onChange) return false;
  onChange_ = std::move(onChange);
  return true;
}

std::shared_ptr<GCam> GMngr::gige_find(std::string_view camId) const {
  const std::lock_guard lock(mutex_);
  if (camId.starts_with('~')) {
    if (const auto found = cameras_.find(camId.substr(1)); found != cameras_.end()) return found->second;
  }
  for (const auto& [sid, camera] : cameras_) {
    if (Matches(*camera, camId)) return camera;
  }
  return nullptr;
}

std::vector<CameraIdentity> GMngr::List() {
  const std::lock_guard lock(mutex_);
  std::vector<CameraIdentity> list;
  list.reserve(cameras_.size());
  for (const auto& [sid, camera] : cameras_) list.push_back(camera->Identity());
  return list;
}

std::optional<CameraIdentity> GMngr::Find(std::string_view camId) {
  const std::shared_ptr<GCam> camera = gige_find(camId);
  return camera ? std::optional(camera->Identity()) : std::nullopt;
}

std::unique_ptr<Cam> GMngr::MakeDevice(const CameraIdentity& identity, const Implcfg& config) {
  std::shared_ptr<GCam> camera = gige_find(identity.id);
  if (!camera || camera->Identity().model != identity.model) return nullptr;
  const DiscoveryRecord& record = camera->Record();
  LOG_DEBUG("new_gcam", "sid = %s, oem = %s, model = %s", record.sid.c_str(), record.oem.c_str(), record.model.c_str());
  return std::make_unique<GImpl>(std::move(camera), *identity.model, config);
}

// ---- The manager thread ----

void GMngr::loop() {
  LOG_DEBUG("loop", "<--");
  ScanAdapters("initloop");
  for (uint64_t nextBroadcastMs = 0; running_;) {
    if (const uint64_t now = SystemClock().NowMs(); now >= nextBroadcastMs) {
      broadcast();
      nextBroadcastMs = now + kDiscoveryPeriodMs;
    }
    ServeSockets();
    host_->AddressQueue().Tick();
    TickCameras();
    if (scansRequested_.exchange(0) != 0) ScanAdapters("notifyproc");
  }
  LOG_DEBUG("loop", "-->");
}

void GMngr::ServeSockets() {
  std::vector<UdpSocket::Watch> watches;
  std::vector<std::function<void()>> readers;
  const auto watch = [&](const UdpSocket& socket, std::function<void()> reader) {
    if (!socket) return;
    watches.push_back({&socket});
    readers.push_back(std::move(reader));
  };

  watch(host_->WakeSocket(), [this] {
    for (uint8_t byte; host_->WakeSocket().Receive({&byte, 1}) >= 0;) continue;
  });
  for (const auto& [sid, camera] : cameras_) watch(camera->Socket(), [&camera = *camera] { camera.ReadSocket(); });
  for (const auto& adapter : adapters_) watch(adapter->socket, [this, &adapter] { ReadAdapter(adapter); });

  if (!UdpSocket::Wait(watches, kPollTime) || !running_) return;
  for (size_t i = 0; i < watches.size(); ++i) {
    if (watches[i].readable) readers[i]();
  }
}

void GMngr::ReadAdapter(const std::shared_ptr<AdapterEntry>& adapter) {
  std::array<uint8_t, kLongestDatagram> buffer;
  for (int count = 0; count < kMostDatagramsAtOnce; ++count) {
    Endpoint sender;
    const int length = adapter->socket.Receive(buffer, &sender);
    if (length < 0) return;
    const ByteSpan datagram(buffer.data(), length == UdpSocket::kOversized ? 0 : length);
    const std::optional<Type> type = TypeOf(datagram);
    if (!type) continue;

    ++adapter->received;
    if (type == Type::Discovery) {
      discovery(datagram.subspan(kHeaderBytes), adapter, sender.address);
    } else if (type == Type::Reply || type == Type::ReplyWithResult) {
      // A camera that refuses an address says why.
      if (const std::optional<Message> reply = DecodeMessage(datagram)) host_->AddressQueue().OnReply(*reply);
    }
  }
}

void GMngr::discovery(ByteSpan payload, const std::shared_ptr<AdapterEntry>& adapter, uint32_t sender) {
  std::optional<DiscoveryRecord> head = parse_discovery_head(payload);
  if (!head || !fix_sn(*head, adapter->info.index)) return;

  const auto known = cameras_.find(head->sid);
  if (known == cameras_.end()) {
    if (auto record = gige_unpack(payload, sender, adapter->info.index)) Admit(std::move(*record), adapter);
    return;
  }

  // This is an impostor, or the camera has a new address. Then its old self falls silent, and it is admitted afresh.
  GCam& camera = *known->second;
  if (camera.Adapter().mac != adapter->info.mac || camera.Record().address != sender ||
      camera.Record().mac != head->mac) {
    LOG_DEBUG("discovery", "conflict, sid = %s, status = %d", head->sid.c_str(), -2);
  } else if (camera.OnDiscovered(head->userName)) {
    LOG_DEBUG("discovery", "update name");
    notify_change();
  }
}

void GMngr::Admit(DiscoveryRecord record, const std::shared_ptr<AdapterEntry>& adapter) {
  const std::string sid = record.sid;
  const Model* model = cameras_.size() < kMostCameras ? build_model_descriptor(record) : nullptr;
  const auto camera = model ? std::make_shared<GCam>(host_, adapter, std::move(record), *model) : nullptr;
  if (!camera || !camera->Socket()) {
    LOG_ERROR("discovery", "refused, sid = %s", sid.c_str());
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    cameras_.emplace(sid, camera);
  }
  LOG_DEBUG("discovery", "ok, sid = %s", sid.c_str());
  notify_change();
}

void GMngr::TickCameras() {
  if (disconnectAll_.exchange(false)) {
    LOG_DEBUG("notifystop");
    for (const auto& [sid, camera] : cameras_) {
      LOG_DEBUG("notifystop", "sid = %s, model = %s, ifindex = %u", sid.c_str(), camera->Record().model.c_str(),
                camera->Adapter().index);
      camera->ReportDisconnection();
    }
  }

  const size_t before = cameras_.size();
  for (auto entry = cameras_.begin(); entry != cameras_.end();) {
    if (entry->second->tick()) {
      const std::lock_guard lock(mutex_);
      entry = cameras_.erase(entry);
    } else {
      ++entry;
    }
  }
  if (cameras_.size() == before) return;
  notify_change();
  cleanadapter(true);
}

void GMngr::broadcast() {
  constexpr int kLogEvery = 10;
  const Bytes request = GigeHeader(Type::Discovery, 0).Take();
  for (const auto& adapter : adapters_) {
    if (adapter->sent % kLogEvery == 0) {
      LOG_VERBOSE("broadcast", "%s, send = %d, recv = %d", IpText(adapter->info.address).c_str(), adapter->sent,
                  adapter->received);
    }
    SendToDiscoveryPort(*adapter, request);
  }
}

void GMngr::SendAddressCommand(const GCmd& command) {
  const auto adapter = std::ranges::find(adapters_, command.adapter, [](const auto& each) { return each->info.mac; });
  if (adapter != adapters_.end()) SendToDiscoveryPort(**adapter, EncodeCommand(command));
}

void GMngr::notify_change() {
  std::unique_lock lock(mutex_);
  const ChangeCallback callback = onChange_;
  lock.unlock();
  if (callback) callback();
}

// ---- Adapters ----

void GMngr::notifyloop() {
  LOG_DEBUG("notifyloop", "<--");
  for (AdapterWatcher::Signal signal; (signal = watcher_->Wait()) != AdapterWatcher::Signal::Stopped;) {
    if (signal == AdapterWatcher::Signal::Changed) {
      RequestScan("notifyloop");
    } else {
      disconnectAll_ = true;
    }
    host_->Wake();
  }
  LOG_DEBUG("notifyloop", "-->");
}

void GMngr::RequestScan(const char* logName) {
  const uint32_t requests = ++scansRequested_;
  LOG_DEBUG(logName, "notify = %u", requests);
}

void GMngr::ScanAdapters(const char* logName) {
  LOG_DEBUG(logName);
  const std::vector<AdapterInfo> fresh = enum_adapter();

  bool anyVanished = false;
  for (const auto& adapter : adapters_) {
    const AdapterInfo& info = adapter->info;
    if (!adapter->present || std::ranges::any_of(fresh, std::bind_front(IsUnchanged, std::cref(info)))) continue;
    LOG_DEBUG(logName, "del, %s, mtu = %d, ifindex = %u", IpText(info.address).c_str(), info.mtu, info.index);
    adapter->present = false;
    adapter->socket = {};
    anyVanished = true;
  }
  if (anyVanished) cleanadapter(false);

  // Only against those from before, so that an adapter with several addresses gets an entry for each.
  const size_t kept = adapters_.size();
  for (const AdapterInfo& info : fresh) {
    const auto isThis = [&](const auto& adapter) { return IsSameAdapter(adapter->info, info); };
    if (std::any_of(adapters_.begin(), adapters_.begin() + kept, isThis)) continue;
    UdpSocket socket = socknew(info.address, true);
    if (!socket) continue;
    LOG_DEBUG(logName, "%s, mtu = %d, speed = %s, ifindex = %u, desc = %s, pci = %s", IpText(info.address).c_str(),
              info.mtu, SpeedText(info.speed).c_str(), info.index, info.description.c_str(), info.pci.c_str());
    adapters_.push_back(std::make_shared<AdapterEntry>(info, std::move(socket)));
  }
}

/// An adapter that has gone stays while a camera is behind it, and until then it is not opened again.
void GMngr::cleanadapter(bool scanAgain) {
  LOG_DEBUG("cleanadapter", "retry = %d", scanAgain);
  std::erase_if(adapters_, [this](const std::shared_ptr<AdapterEntry>& adapter) {
    const auto needsIt = [&](const auto& entry) { return entry.second->IsBehind(*adapter); };
    if (adapter->present || std::ranges::any_of(cameras_, needsIt)) return false;
    const AdapterInfo& info = adapter->info;
    LOG_DEBUG("cleanadapter", "%s, mtu = %d, ifindex = %u", IpText(info.address).c_str(), info.mtu, info.index);
    return true;
  });
  if (scanAgain) RequestScan("cleanadapter");
}

}  // namespace orvex::gige
