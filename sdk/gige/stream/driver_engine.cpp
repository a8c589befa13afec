#include "sdk/gige/stream/driver_engine.h"

#include <cstdio>
#include <cstring>

#include "common/byte_io.h"
#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/gige/adapter.h"
#include "sdk/platform/clock.h"

namespace orvex::gige {
namespace {

using ull = unsigned long long;

constexpr uint32_t kSelectAdapter = 0x17001C;
constexpr uint32_t kVersion = 0x170004;
constexpr uint32_t kPut = 0x170014;
constexpr uint32_t kStatistics = 0x170018;
constexpr uint32_t kLogTime = 0x170010;
constexpr uint32_t kFirstReturn = 0x17002B;
constexpr uint32_t BindCode(uint32_t major) { return major >= 5 ? 0x17003C : 0x170020; }
constexpr uint32_t NextReportCode(uint32_t major) { return major >= 5 ? 0x17003B : 0x170027; }

constexpr uint32_t kErrorBusy = 170, kErrorNotFound = 1168;
constexpr uint32_t kDisabledStatus = 0xC00002B6;
constexpr uint32_t kLogTimeRecord = 0x40000007;
constexpr uint32_t kTick01ms = 0x40000006, kForwardLost = 0x40000005, kBlock = 0x4000000A;
constexpr auto kPollTime = std::chrono::milliseconds(5);

enum ReportType : uint32_t { kStatusReport = 0, kFrameReady = 1, kSendStart = 2 };

HRESULT FromError(uint32_t error) { return ORVEX_RESULT(0x80070000U | (error & 0xFFFF)); }

template <typename T>
void PutLe(std::span<uint8_t> bytes, size_t at, T value) {
  std::memcpy(&bytes[at], &value, sizeof value);
}
template <typename T>
T GetLe(std::span<const uint8_t> bytes, size_t at) {
  T value{};
  std::memcpy(&value, &bytes[at], sizeof value);
  return value;
}

uint64_t AddressOf(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

}  // namespace

uint16_t Ipv4Checksum(ByteSpan header) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < header.size(); i += 2) sum += uint32_t{header[i]} << 8 | header[i + 1];
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

std::unique_ptr<FilterDriver> chkdrv(std::unique_ptr<FilterDriver> driver, const StreamSetup& setup,
                                     DriverVersion& version) {
  version = {};
  if (!driver) {
    LOG_DEBUG("chkdrv", "gigepdrv not found, maybe not installed or enabled");
    return nullptr;
  }
  if (const FilterDriver::Result selected = driver->Control(kSelectAdapter, setup.adapter.mac, {});
      selected.error != 0) {
    if (setup.gigepdrvBusy && selected.error == kErrorBusy) {
      LOG_DEBUG("chkdrv", "NIC busy");
    } else if (selected.error == kErrorNotFound) {
      LOG_DEBUG("chkdrv", "find mac failed, maybe disabled for this NIC");
    } else {
      LOG_DEBUG("chkdrv", "errno = %u", selected.error);
    }
    return nullptr;
  }
  std::array<uint8_t, 12> reply{};
  if (driver->Control(kVersion, {}, reply).error == 0) {
    version = {GetLe<uint32_t>(reply, 0), GetLe<uint32_t>(reply, 4), GetLe<uint32_t>(reply, 8)};
    LOG_DEBUG("chkdrv", "ver = %u.%u.%u", version.major, version.minor, version.build);
  }
  if (version.major < (setup.StreamCount() == 4 ? 5U : 2U)) {
    LOG_DEBUG("chkdrv", "version too low, %u", version.major);
    return nullptr;
  }
  LOG_DEBUG("chkdrv", "ok");
  return driver;
}

Bytes BindBlock(const StreamSetup& setup, uint32_t major, std::span<const uint16_t> localPorts, uint32_t hostAddress,
                uint64_t event, uint64_t status, std::span<FrontBuffer* const> buffers) {
  const size_t prefix = major >= 5 ? 16 : 0;
  Bytes block(prefix + 200 + 64 * buffers.size());
  const std::span<uint8_t> all(block);
  if (prefix != 0) {
    for (size_t i = 1; i < 4; ++i) StoreBe<uint16_t>(&block[(i - 1) * 2], i < localPorts.size() ? localPorts[i] : 0);
    PutLe<uint16_t>(all, 6, kBaskets);
    PutLe<uint32_t>(all, 8, static_cast<uint32_t>(setup.camera.flags >> 32));
  }
  const std::span<uint8_t> c = all.subspan(prefix);
  const uint16_t localPort = localPorts.empty() ? 0 : localPorts[0];
  PutLe<uint32_t>(c, 0, setup.maxnum());
  PutLe<uint32_t>(c, 4, setup.camera.headerCode);
  PutLe<uint32_t>(c, 8, setup.hsize());
  PutLe<uint32_t>(c, 12, setup.dsize);
  PutLe<uint32_t>(c, 16, setup.hsize() + setup.dsize);
  PutLe<uint32_t>(c, 20, setup.gsize());
  PutLe<uint32_t>(c, 24, setup.waitPercent);
  c[28] = setup.session;
  std::memcpy(&c[40], setup.adapter.mac.data(), 6);
  std::memcpy(&c[46], setup.camera.mac.data(), 6);
  StoreBe<uint16_t>(&c[52], 0x0800);
  StoreBe<uint32_t>(&c[56], setup.camera.address);
  StoreBe<uint32_t>(&c[60], hostAddress);
  StoreBe<uint16_t>(&c[64], setup.camera.streamPort);
  StoreBe<uint16_t>(&c[66], localPort);
  // The host's own stream datagrams to the camera: Ethernet, IPv4 and UDP for a 30-byte payload, broadcast.
  std::memset(&c[68], 0xFF, 6);
  std::memcpy(&c[74], setup.adapter.mac.data(), 6);
  StoreBe<uint16_t>(&c[80], 0x0800);
  const std::span<uint8_t> ip = c.subspan(82, 20);
  ip[0] = 0x45;
  StoreBe<uint16_t>(&ip[2], 58);
  ip[8] = 64;
  ip[9] = 17;
  StoreBe<uint32_t>(&ip[12], hostAddress);
  StoreBe<uint32_t>(&ip[16], 0xFFFFFFFF);
  StoreBe<uint16_t>(&ip[10], Ipv4Checksum(ip));
  StoreBe<uint16_t>(&c[102], localPort);
  StoreBe<uint16_t>(&c[104], setup.camera.streamPort);
  StoreBe<uint16_t>(&c[106], 38);
  PutLe<uint64_t>(c, 112, event);
  PutLe<uint64_t>(c, 120, status);
  PutLe<uint32_t>(c, 128, setup.fsize());
  PutLe<uint32_t>(c, 132, static_cast<uint32_t>(buffers.size()));
  for (size_t i = 0; i < buffers.size(); ++i) {
    PutLe<uint64_t>(c, 176 + 64 * i, AddressOf(buffers[i]->data));
    PutLe<uint64_t>(c, 176 + 64 * i + 16, AddressOf(buffers[i]));
  }
  return block;
}

GDrv::GDrv(const StreamSetup& setup, std::unique_ptr<FilterDriver> driver, const DriverVersion& version)
    : GEng(setup), driver_(std::move(driver)), version_(version) {
  if (setup_.StreamCount() == 4) LOG_DEBUG("GDrv", "spktlen = %hu", static_cast<uint16_t>(startDatagram_.size()));
  if (FAILED(status_)) return;
  binddrv();
  if (FAILED(status_)) return;
  gate_.Reset();
  if (!thread_.Start("orvex driver", [this] { loopdrv(); })) status_ = E_OUTOFMEMORY;
}

void GDrv::putdrv(uint32_t code, uint32_t value) {
  if (!driver_) return;
  std::array<uint8_t, 8> input{};
  PutLe<uint32_t>(input, 0, code);
  PutLe<uint32_t>(input, 4, value);
  if (const FilterDriver::Result put = driver_->Control(kPut, input, {}); put.error != 0) {
    LOG_DEBUG("putdrv", "errno = %u", put.error);
  }
}

void GDrv::binddrv() {
  putdrv(static_cast<uint32_t>(EngineSetting::SimulatedLoss), LiveOption(&SdkOptions::gvspLost));
  putdrv(kBlock, LiveOption(&SdkOptions::gvspBlock));
  putdrv(kForwardLost, LiveOption(&SdkOptions::gvspForwardLost));
  std::vector<uint16_t> ports;
  ports.reserve(receiveSockets_.size());
  for (const UdpSocket& socket : receiveSockets_) ports.push_back(socket.Local().port);
  const uint32_t host = receiveSockets_.empty() ? setup_.adapter.address : receiveSockets_.front().Local().address;
  for (size_t i = 0; i < setup_.buffers.size(); ++i) setup_.buffers[i]->transportWord = i;
  const Bytes block = BindBlock(setup_, version_.major, ports, host, driver_->EventHandle(),
                                AddressOf(status_record_.bytes.data()), setup_.buffers);
  if (const FilterDriver::Result bound = driver_->Control(BindCode(version_.major), block, {}); bound.error != 0) {
    if (bound.error == kErrorNotFound) {
      LOG_ERROR("binddrv", "bind failed, maybe disabled for this NIC");
    } else {
      LOG_ERROR("binddrv", "bind failed, errno = %u", bound.error);
    }
    status_ = FromError(bound.error);
    driver_.reset();
    return;
  }
  putdrv(kTick01ms, setup_.tick01ms());
  LOG_DEBUG("binddrv", "ok");
}

void GDrv::loopdrv() {
  LOG_DEBUG("loopdrv", "<--");
  ThreadPriority priority = ThreadPriority::Normal;
  const std::span<const uint8_t> record(status_record_.bytes);
  while (true) {
    if (flushRequested_.exchange(false)) putdrv(static_cast<uint32_t>(EngineSetting::Flush), 0);
    if (!gate_.Pass()) break;
    if (priority != priority_) SetCurrentThreadPriority(priority = priority_);
    if (Fatal() != FatalReason::None) {
      SystemClock().Sleep(kPollTime);
      continue;
    }
    if (const FilterDriver::Result next = driver_->Control(NextReportCode(version_.major), {}, {}); next.error != 0) {
      LOG_ERROR("loopdrv", "errno = %u", next.error);
    } else {
      const auto type = GetLe<uint32_t>(record, 0);
      const auto code = GetLe<uint32_t>(record, 8);
      if (type == kFrameReady) {
        auto* frame = reinterpret_cast<FrontBuffer*>(static_cast<uintptr_t>(GetLe<uint64_t>(record, 16)));
        const auto handle = GetLe<uint64_t>(record, 24);
        const auto length = GetLe<uint32_t>(record, 12);
        LOG_VERBOSE("loopdrv", "fno = %u, length = %u, ptr = %p, kptr = %p", code, length, static_cast<void*>(frame),
                    reinterpret_cast<void*>(static_cast<uintptr_t>(handle)));
        if (frame) {
          frame->transportWord = handle;
          // A buffer that the pool does not have free goes straight back to the driver.
          if (setup_.sink.Take(frame)) {
            setup_.sink.Done(*frame, length);
          } else {
            FrontBuffer* const back[] = {frame};
            cycle(back);
          }
        }
        continue;
      }
      if (type == kSendStart) {
        SendStart();
      } else if (type == kStatusReport) {
        if (code != 0) {
          if (code == kDisabledStatus) {
            LOG_ERROR("loopdrv", "fatal, maybe disabled for this NIC");
          } else {
            LOG_ERROR("loopdrv", "fatal, status = 0x%08x", code);
          }
          Fail(FatalReason::Receive);
        }
      } else {
        LOG_ERROR("loopdrv", "bad type = %d", static_cast<int>(type));
      }
    }
    driver_->WaitEvent(kPollTime);
  }
  LOG_DEBUG("loopdrv", "-->");
}

HRESULT GDrv::Return(size_t channel, FrontBuffer& frame) {
  const std::span<uint8_t> slot =
      std::span(status_record_.bytes).subspan(DriverStatus::SlotOffset(version_.major) + 16 * channel, 16);
  PutLe<uint64_t>(slot, 0, AddressOf(&frame));
  PutLe<uint64_t>(slot, 8, frame.transportWord);
  const FilterDriver::Result returned = driver_->Control(kFirstReturn + 4 * static_cast<uint32_t>(channel), {}, {});
  if (returned.error != 0) {
    LOG_ERROR("cycle", "c = %u, fptr = %p, kptr = %p, errno = %u", static_cast<unsigned>(channel),
              static_cast<void*>(&frame), reinterpret_cast<void*>(static_cast<uintptr_t>(frame.transportWord)),
              returned.error);
    return FromError(returned.error);
  }
  LOG_DEBUG("cycle", "ok, c = %u, fptr = %p, kptr = %p", static_cast<unsigned>(channel), static_cast<void*>(&frame),
            reinterpret_cast<void*>(static_cast<uintptr_t>(frame.transportWord)));
  return S_OK;
}

HRESULT GDrv::cycle(std::span<FrontBuffer* const> frames) {
  const std::shared_lock lock(using_);
  if (!driver_ || stopped_) return E_UNEXPECTED;
  if (version_.major <= 3) {
    const std::lock_guard serial(oldReturns_);
    for (FrontBuffer* frame : frames) RETURN_IF_FAILED(Return(0, *frame));
    return S_OK;
  }
  size_t channel = 0;
  while (channels_[channel].exchange(true)) {
    if (++channel == channels_.size()) {
      channel = 0;
      std::this_thread::yield();
    }
  }
  HRESULT result = S_OK;
  for (FrontBuffer* frame : frames) {
    result = Return(channel, *frame);
    if (FAILED(result)) break;
  }
  channels_[channel] = false;
  return result;
}

void GDrv::put(EngineSetting setting, uint32_t value) {
  if (setting == EngineSetting::ThreadPriority) priority_ = static_cast<ThreadPriority>(value);
  LogSetting(setting, value);
  if (setting == EngineSetting::Flush) {
    flushRequested_ = true;
    return;
  }
  if (setting != EngineSetting::ThreadPriority) putdrv(static_cast<uint32_t>(setting), value);
}

HRESULT GDrv::query(std::string_view name, std::span<uint8_t> out) {
  if (name == "gigepapi") {
    if (out.size() < sizeof version_.major) return E_INVALIDARG;
    PutLe<uint32_t>(out, 0, version_.major);
    return S_OK;
  }
  if (name == "gigepdrv") {
    char text[48];
    const int length = std::snprintf(text, sizeof text, "%u.%u.%u", version_.major, version_.minor, version_.build);
    const size_t room = out.size() / sizeof(OrvexChar);
    if (room == 0) return E_INVALIDARG;
    auto* wide = reinterpret_cast<OrvexChar*>(out.data());
    const size_t count = std::min(room - 1, static_cast<size_t>(length));
    for (size_t i = 0; i < count; ++i) wide[i] = static_cast<OrvexChar>(text[i]);
    wide[count] = 0;
    return S_OK;
  }
  if (name == "gigepdrvlogtime" && driver_) {
    std::array<uint8_t, 32> record{};
    PutLe<uint32_t>(record, 0, kLogTimeRecord);
    const FilterDriver::Result logged = driver_->Control(kLogTime, record, record);
    if (logged.error != 0 || logged.bytes != record.size() || out.size() < record.size()) return E_NOTIMPL;
    std::memcpy(out.data(), record.data(), record.size());
    return S_OK;
  }
  return E_NOTIMPL;
}

StreamStatistics GDrv::getstat() {
  StreamStatistics statistics;
  std::array<uint8_t, 64> record{};
  const FilterDriver::Result read =
      driver_ ? driver_->Control(kStatistics, {}, record) : FilterDriver::Result{.error = 6};
  if (read.error != 0) {
    LOG_ERROR("statdrv", "errno = %u", read.error);
    return statistics;
  }
  const std::span<const uint8_t> r(record);
  statistics.recv = GetLe<uint64_t>(r, 0);
  statistics.forwardlost = GetLe<uint64_t>(r, 8);
  statistics.totalframe = GetLe<uint32_t>(r, 16);
  statistics.discard = GetLe<uint32_t>(r, 20);
  statistics.ack = GetLe<uint32_t>(r, 24);
  statistics.drop = GetLe<uint32_t>(r, 28);
  statistics.duplicated = GetLe<uint64_t>(r, 32);
  statistics.beind = GetLe<uint64_t>(r, 40);
  statistics.backwardlost = GetLe<uint64_t>(r, 48);
  statistics.overflow = GetLe<uint64_t>(r, 56);
  return statistics;
}

void GDrv::logstat() {
  if (!HasPrivateFlag(PrivateFlag::kDebugLines) || !driver_) return;
  std::array<uint8_t, 72> record{};
  const size_t size = version_.major >= 5 ? 72 : 64;
  if (driver_->Control(kStatistics, {}, std::span(record).first(size)).error != 0) return;
  const std::span<const uint8_t> r(record);
  const std::string camera = IpText(setup_.camera.address);
  const char* format =
      "%s, totalframe = %u, recv = %llu, backwardlost = %llu, forwardlost = %llu, ack = %u, drop = %u, discard = %u, "
      "duplicated = %llu, beind = %llu, overflow = %llu";
  if (version_.major < 5) {
    LOG_DEBUG("logstat", format, camera.c_str(), GetLe<uint32_t>(r, 16), ull{GetLe<uint64_t>(r, 0)},
              ull{GetLe<uint64_t>(r, 48)}, ull{GetLe<uint64_t>(r, 8)}, GetLe<uint32_t>(r, 24), GetLe<uint32_t>(r, 28),
              GetLe<uint32_t>(r, 20), ull{GetLe<uint64_t>(r, 32)}, ull{GetLe<uint64_t>(r, 40)},
              ull{GetLe<uint64_t>(r, 56)});
  } else {
    LOG_DEBUG("logstat",
              "%s, totalframe = %u, recv = %llu, backwardlost = %llu, forwardlost = %llu, ack = %u, drop = %u, "
              "discard = %u, duplicated = %llu, beind = %llu, overflow = %llu, pct100lost = %u, catchup = %u",
              camera.c_str(), GetLe<uint32_t>(r, 16), ull{GetLe<uint64_t>(r, 0)}, ull{GetLe<uint64_t>(r, 48)},
              ull{GetLe<uint64_t>(r, 8)}, GetLe<uint32_t>(r, 24), GetLe<uint32_t>(r, 28), GetLe<uint32_t>(r, 20),
              ull{GetLe<uint64_t>(r, 32)}, ull{GetLe<uint64_t>(r, 40)}, ull{GetLe<uint64_t>(r, 56)},
              GetLe<uint32_t>(r, 64), GetLe<uint32_t>(r, 68));
  }
}

uint32_t GDrv::ackcount() {
  std::array<uint8_t, 56> record{};
  PutLe<uint32_t>(record, 24, 1);
  if (driver_) driver_->Control(kStatistics, record, record);
  return GetLe<uint32_t>(record, 24);
}

bool GDrv::interrupt_grab(bool enter) {
  if (thread_.IsCurrent()) {
    LOG_DEBUG("interrupt_grab", "ignore, wrong thread");
    return false;
  }
  if (!enter) {
    LOG_DEBUG("interrupt_grab", "leave");
    gate_.Release();
    return true;
  }
  LOG_DEBUG("interrupt_grab", "<--, enter");
  gate_.Request();
  if (!gate_.WaitParked()) {
    gate_.Release();
    return false;
  }
  LOG_DEBUG("interrupt_grab", "-->, enter");
  return true;
}

void GDrv::Stop() {
  if (stopped_.exchange(true)) return;
  LOG_DEBUG("~GDrv", "%s", setup_.camera.sid.c_str());
  gate_.Shutdown();
  thread_.Join();
  logstat();
  const std::unique_lock lock(using_);
  driver_.reset();
}

}  // namespace orvex::gige
