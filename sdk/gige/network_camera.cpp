#include "sdk/gige/network_camera.h"

#include <array>

#include "sdk/base/options.h"
#include "sdk/gige/admission.h"

namespace orvex::gige {
namespace {

// On a wired adapter; a wireless one is given twice as long.
constexpr uint64_t kGoneAfterMs = 3000;
constexpr uint64_t kStreamSilenceMs = 1500;

constexpr uint64_t kStatisticsPeriodMs = 60000;
constexpr uint32_t kEngineFailureEvent = 0x80000000;

}  // namespace

GCam::GCam(std::shared_ptr<NetworkHost> host, std::shared_ptr<AdapterEntry> adapter, DiscoveryRecord record,
           const Model& model)
    : host_(std::move(host)),
      adapter_(std::move(adapter)),
      record_(std::move(record)),
      model_(model),
      dsize_(ChoosePayloadSize(record_, Adapter().mtu)),
      socket_(socknew(Adapter().address, true)),
      channel_(SystemClock(), record_.sid, Adapter().wired, std::bind_front(&GCam::Send, this),
               [this] { host_->Wake(); }),
      replyLoss_(LiveOption(&SdkOptions::gvcpLost)),
      heardMs_(SystemClock().NowMs()),
      userName_(record_.userName) {
  LOG_DEBUG("GCam", "sid = %s, model = %s, ip = %s, hsize = %u, dsize = %u", record_.sid.c_str(), record_.model.c_str(),
            IpText(record_.address).c_str(), record_.HeaderSize(), dsize_);
  unreachable_ = socket_ && !socksendto(socket_, EncodeKeepAlive(0), {record_.address, record_.commandPort}) &&
                 LastSocketResult() == kUnreachable;
  if (unreachable_) LOG_ERROR("GCam", "unreach");
}

GCam::~GCam() { LOG_DEBUG("~GCam", "sid = %s", record_.sid.c_str()); }

CameraIdentity GCam::Identity() const {
  const std::lock_guard lock(mutex_);
  const std::string& productName = record_.oem.empty() ? record_.model : record_.oem;
  return {.model = &model_,
          .id = "~" + record_.sid,
          .displayName = userName_.empty() ? productName : userName_,
          .userName = userName_,
          .serialNumber = record_.serial,
          .address = IpText(record_.address)};
}

HRESULT GCam::open(CommandChannel::EventCallback onEvent) {
  if (unreachable_) return kUnreachable;
  return channel_.open([this] { return host_->NewSession(); }, std::move(onEvent));
}

void GCam::close() {
  stop();
  channel_.close();
}

HRESULT GCam::start(const StreamSetup& setup) {
  if (Engine()) return S_FALSE;
  std::shared_ptr<GEng> engine = StartEngine(setup);
  const HRESULT result = FAILED(engine->Status()) ? engine->Status() : S_FALSE;
  LOG_DEBUG("start", "hr = 0x%08x", result);
  if (FAILED(result)) return result;

  if (Options().gigepdrvLogtime) engine->put(EngineSetting::LogTime, 1);
  disconnectionReported_ = false;
  ++starts_;
  const std::lock_guard lock(mutex_);
  engine_ = std::move(engine);
  return result;
}

HRESULT GCam::stop() {
  std::unique_lock lock(mutex_);
  const std::shared_ptr<GEng> engine = std::exchange(engine_, nullptr);
  lock.unlock();
  if (!engine) {
    LOG_DEBUG("stop", "sfalse");
    return S_FALSE;
  }

  LOG_DEBUG("stop", "%p", static_cast<void*>(engine.get()));
  const StreamStatistics statistics = engine->getstat();
  engine->Stop();
  lock.lock();
  lastStatistics_ = statistics;
  return S_OK;
}

std::shared_ptr<GEng> GCam::Engine() const {
  const std::lock_guard lock(mutex_);
  return engine_;
}

StreamStatistics GCam::Statistics() const {
  if (const std::shared_ptr<GEng> engine = Engine()) return engine->getstat();
  const std::lock_guard lock(mutex_);
  return lastStatistics_;
}

Bytes GCam::DeviceData() const {
  const std::lock_guard lock(mutex_);
  return deviceData_;
}

void GCam::PutDeviceData(ByteSpan data) {
  const std::lock_guard lock(mutex_);
  deviceData_.assign(data.begin(), data.end());
}

void GCam::Send(ByteSpan datagram, CommandChannel::Route route) const {
  const uint32_t address = route == CommandChannel::Route::Unicast ? record_.address : kBroadcastAddress;
  socksendto(socket_, datagram, {address, record_.commandPort});
}

HRESULT GCam::PutAddress(GCmd command) {
  if (!adapter_->present) return E_INVALIDARG;
  command.adapter = Adapter().mac;
  GQueue& queue = host_->AddressQueue();
  command.extraMs += std::max(channel_.queue().TimeoutMs() - queue.TimeoutMs(), 0);
  return queue.Await(queue.Post(std::move(command), true)).result;
}

void GCam::ReadSocket() {
  std::array<uint8_t, kLongestDatagram> buffer;
  for (int count = 0; count < kMostDatagramsAtOnce; ++count) {
    Endpoint sender;
    const int length = socket_.Receive(buffer, &sender);
    if (length < 0 || replyLoss_.Drops()) return;
    if (length == UdpSocket::kOversized || sender.address != record_.address) continue;
    heardMs_ = SystemClock().NowMs();
    channel_.onread(ByteSpan(buffer).first(length));
  }
}

bool GCam::OnDiscovered(const std::string& userName) {
  heardMs_ = SystemClock().NowMs();
  const std::lock_guard lock(mutex_);
  return std::exchange(userName_, userName) != userName;
}

bool GCam::tick() {
  channel_.tick();

  const uint64_t now = SystemClock().NowMs();
  if (const std::shared_ptr<GEng> engine = Engine()) {
    WatchEngine(*engine, now);
    return false;
  }
  if (IsOpen() || now - heardMs_ <= kGoneAfterMs * (Adapter().wired ? 1 : 2)) return false;
  LOG_DEBUG("timeout", "disconnect, sid = %s", record_.sid.c_str());
  return true;
}

void GCam::WatchEngine(GEng& engine, uint64_t now) {
  if (const uint32_t start = starts_; watch_.start != start) watch_ = {start, now, now};

  if (engine.Fatal() != FatalReason::None && !std::exchange(watch_.fatalReported, true)) {
    channel_.Raise(kEngineFailureEvent | static_cast<uint32_t>(engine.Fatal()));
  }
  if (disconnectionReported_) return;

  if (now - watch_.loggedMs >= kStatisticsPeriodMs) {
    watch_.loggedMs = now;
    if (HasPrivateFlag(PrivateFlag::kDebugLines)) engine.logstat();
  }
  if (now - watch_.progressMs <= kStreamSilenceMs * (Adapter().wired ? 1 : 2) + LiveOption(&SdkOptions::gvspBlock))
    return;

  const uint32_t count = engine.ackcount();
  if (std::exchange(watch_.ackcount, count) != count) {
    watch_.progressMs = now;
  } else if (LiveOption(&SdkOptions::gvspBlock) == 0) {
    LOG_ERROR("timeout", "disconnect, newtick = %u, engtick = %u, delta = %u, newack = %u, lastack = %u",
              static_cast<unsigned>(now), static_cast<unsigned>(watch_.progressMs),
              static_cast<unsigned>(now - watch_.progressMs), count, count);
    ReportDisconnection();
  }
}

void GCam::ReportDisconnection() {
  if (!disconnectionReported_.exchange(true)) channel_.Raise(ORVEX_EVENT_DISCONNECTED);
}

}  // namespace orvex::gige
