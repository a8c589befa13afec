#pragma once

#include <memory>
#include <mutex>

#include "sdk/device/camera_transport.h"
#include "sdk/gige/channel/command_channel.h"
#include "sdk/gige/network_host.h"
#include "sdk/gige/simulated_loss.h"
#include "sdk/gige/stream/stream_engine.h"

namespace orvex::gige {

/// A camera that answers on the network, open or not: its command socket, its running engine, and the watch over its
/// silence. The manager shares it with the camera objects that are made for it.
class GCam {
 public:
  GCam(std::shared_ptr<NetworkHost> host, std::shared_ptr<AdapterEntry> adapter, DiscoveryRecord record,
       const Model& model);
  ~GCam();

  const DiscoveryRecord& Record() const { return record_; }
  const AdapterInfo& Adapter() const { return adapter_->info; }
  uint32_t PayloadSize() const { return dsize_; }
  CameraIdentity Identity() const;
  CommandChannel& channel() { return channel_; }

  HRESULT open(CommandChannel::EventCallback onEvent);
  void close();
  bool IsOpen() const { return channel_.Session() != 0; }

  /// S_FALSE when an engine runs from now on, or ran already.
  HRESULT start(const StreamSetup& setup);
  /// S_FALSE when none ran.
  HRESULT stop();
  /// Null while stopped.
  std::shared_ptr<GEng> Engine() const;
  /// Of the running engine, or else of the last one.
  StreamStatistics Statistics() const;

  /// Gives the camera a new MAC or IP address. This needs no session.
  template <typename Address>
  HRESULT WriteAddress(const Address& address) {
    return PutAddress(MakeAddressCommand(record_.mac, address));
  }

  /// The defect table, kept for the next camera object.
  Bytes DeviceData() const;
  void PutDeviceData(ByteSpan data);

  /// Raises the disconnection, once for each start.
  void ReportDisconnection();

  // For the manager thread.
  const UdpSocket& Socket() const { return socket_; }
  bool IsBehind(const AdapterEntry& adapter) const { return adapter_.get() == &adapter; }
  void ReadSocket();
  /// The camera has answered a discovery request. True when its name has changed.
  bool OnDiscovered(const std::string& userName);
  /// Sends what is due and watches the stream. True when the camera has gone, and is to be forgotten.
  bool tick();

 private:
  void Send(ByteSpan datagram, CommandChannel::Route route) const;
  HRESULT PutAddress(GCmd command);
  void WatchEngine(GEng& engine, uint64_t now);

  const std::shared_ptr<NetworkHost> host_;
  const std::shared_ptr<AdapterEntry> adapter_;
  const DiscoveryRecord record_;
  const Model& model_;
  const uint32_t dsize_;
  const UdpSocket socket_;
  bool unreachable_ = false;

  CommandChannel channel_;
  SimulatedLoss replyLoss_;
  uint64_t heardMs_;

  /// What the manager thread has seen of the running engine.
  struct EngineWatch {
    uint32_t start = 0;  ///< Which of the camera's starts this is about.
    uint64_t progressMs = 0;
    uint64_t loggedMs = 0;
    std::optional<uint32_t> ackcount;
    bool fatalReported = false;
  };

  mutable std::mutex mutex_;
  std::string userName_;
  std::shared_ptr<GEng> engine_;
  StreamStatistics lastStatistics_;
  Bytes deviceData_;

  std::atomic<uint32_t> starts_ = 0;
  EngineWatch watch_;
  std::atomic<bool> disconnectionReported_ = false;
};

}  // namespace orvex::gige
