#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "sdk/device/camera_transport.h"
#include "sdk/gige/network_camera.h"
#include "sdk/platform/thread.h"

namespace orvex::gige {

/// Runs the network transport of a process: one thread finds cameras on every usable adapter and serves their command
/// sockets, and another waits for the adapters to change.
class GMngr final : public CameraTransport {
 public:
  /// Called on the manager thread when the list of cameras has changed. That thread carries every command, so the
  /// callback may list the cameras but not open one.
  using ChangeCallback = std::function<void()>;

  /// `options` are words between semicolons; "wifi" admits wireless adapters. Null when the transport cannot run.
  static std::shared_ptr<GMngr> ginit(std::string_view options, ChangeCallback onChange);

  explicit GMngr(ChangeCallback onChange) : onChange_(std::move(onChange)) {}
  ~GMngr() override;

  /// Starts the threads, once the application can find the manager from its callback. False when there is none to be
  /// had.
  bool Start();

  /// False when there is a callback already.
  bool InstallCallback(ChangeCallback onChange);

  /// By "~" and a sid or a serial number, or by "ip:", "mac:", "sn:" or "name:". Null when there is none.
  std::shared_ptr<GCam> gige_find(std::string_view camId) const;

  std::vector<CameraIdentity> List() override;
  std::optional<CameraIdentity> Find(std::string_view camId) override;
  std::unique_ptr<Cam> MakeDevice(const CameraIdentity& camera, const Implcfg& config) override;

 private:
  void loop();
  void ServeSockets();
  void ReadAdapter(const std::shared_ptr<AdapterEntry>& adapter);
  void discovery(ByteSpan payload, const std::shared_ptr<AdapterEntry>& adapter, uint32_t sender);
  void Admit(DiscoveryRecord record, const std::shared_ptr<AdapterEntry>& adapter);
  void TickCameras();
  void broadcast();
  void SendAddressCommand(const GCmd& command);
  void notify_change();

  void notifyloop();
  void RequestScan(const char* logName);
  void ScanAdapters(const char* logName);
  void cleanadapter(bool scanAgain);

  const std::shared_ptr<NetworkHost> host_ =
      std::make_shared<NetworkHost>([this](const GCmd& command) { SendAddressCommand(command); });
  std::atomic<bool> running_ = true;
  std::atomic<uint32_t> scansRequested_ = 0;
  std::atomic<bool> disconnectAll_ = false;
  std::vector<std::shared_ptr<AdapterEntry>> adapters_;

  /// Only the manager thread changes the map, so it reads it without the lock.
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<GCam>, std::less<>> cameras_;
  ChangeCallback onChange_;

  const std::unique_ptr<AdapterWatcher> watcher_ = AdapterWatcher::Create();
  Thread thread_;
  Thread watcherThread_;
};

}  // namespace orvex::gige
