#include "sim/usb/controller.h"

#include <algorithm>
#include <stdexcept>

namespace orvex::sim {
namespace {

constexpr size_t kEepromSize = 0x4000;
constexpr size_t kDataAreaSize = 0x400000;
constexpr size_t kFlashSize = 0x1000000;
constexpr size_t kLargestTransfer = 4096;

constexpr std::string_view kHardwareVersion = "2.0";
constexpr uint8_t kStatusOk = 8;
constexpr uint8_t kEventWakeUp = 0xFF;
constexpr uint16_t kEventPipe = kEventEndpoint & ~kInEndpointBit;

// The steps of kReqEngine.
constexpr uint16_t kEngineIndex = 15;
enum EngineStep { kEngineStop = 0, kEngineInit = 1, kEngineStart = 3 };

// The tags of a list of triples.
constexpr uint16_t kTagWait = 0xFFFF;
constexpr uint16_t kTagSensor = 0x0134;

std::array<uint8_t, 2> BigEndian(uint16_t value) {
  return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

size_t LongAddress(const Request& request) { return size_t{request.index} << 16 | request.value; }

}  // namespace

std::string SerialNumberOf(int unit) {
  std::string serial = UnitOptions().serialNumber;
  const std::string digits = std::to_string(unit);
  return serial.replace(serial.size() - digits.size(), digits.size(), digits);
}

Controller::Controller(DeviceIdentity identity, UnitOptions unit)
    : UsbDevice(std::move(identity)),
      unit_(std::move(unit)),
      memories_{{Store::Eeprom, Memory(kEepromSize)},
                {Store::DataArea, Memory(kDataAreaSize)},
                {Store::Flash, Memory(kFlashSize)}} {
  StoreFactoryRecords();
}

void Controller::StoreFactoryRecords() {
  Bytes name(72);
  std::ranges::copy(AsBytes("$NAMEV1$"), name.begin());
  MemoryOf(Store::Eeprom).Write(0, name);
  if (unit_.serialNumber.empty()) return;

  // The serial number stands behind the defect block: its length, its format, and a bzip2 stream of no bytes.
  Bytes area{0, 0, 0, 0, '2', 0, 0, 0, 0, 'B', 'Z', 'h', '9', 0x17, 0x72, 0x45, 0x38, 0x50, 0x90, 0, 0, 0, 0};
  const size_t blockLength = area.size();
  constexpr size_t kRoomBehindBlock = 48;
  StoreLe(area.data(), static_cast<uint32_t>(blockLength));
  area.resize(blockLength + kRoomBehindBlock);
  unit_.serialNumber.copy(reinterpret_cast<char*>(&area[blockLength]), kRoomBehindBlock);
  MemoryOf(Store::DataArea).Write(0, area);
}

Bytes Controller::Peek(Store store, size_t address, size_t length) const {
  const auto lock = Lock();
  Bytes data(length);
  if (!memories_.at(store).Read(address, data)) throw std::out_of_range("read past the end of a device memory");
  return data;
}

void Controller::Poke(Store store, size_t address, ByteSpan data) {
  const auto lock = Lock();
  if (!MemoryOf(store).Write(address, data)) throw std::out_of_range("write past the end of a device memory");
}

void Controller::RefuseWritesTo(std::optional<uint16_t> address) {
  const auto lock = Lock();
  refusedRegister_ = address;
}

void Controller::PostEvent(Bytes record) {
  const auto lock = Lock();
  QueueEvent(std::move(record));
}

void Controller::QueueEvent(Bytes record) {
  constexpr size_t kMostEvents = 256;
  if (state_.events.size() == kMostEvents) state_.events.pop_front();
  state_.events.push_back(std::move(record));
  Wake();
}

Outcome Controller::OnRequest(const Request& request, std::span<uint8_t> data) {
  if (request.code == kReqWriteRegister || request.code == kReqWriteSensor) {
    if (!state_.key || !IsBareCommand(request)) return kRefused;
    const RegisterWrite write{static_cast<uint16_t>(request.index ^ *state_.key),
                              static_cast<uint16_t>(request.value ^ *state_.key)};
    const TaggedWrite tagged{write, request.code == kReqWriteSensor};
    return WriteRegisters({&tagged, 1}) == kAccepted ? Acknowledge(data) : kRefused;
  }
  // The oldest firmware takes this one as a query, later firmware as a command.
  if (request.code == kReqLegacyClose) return OnSessionCommand(request) == kAccepted ? Acknowledge(data) : kRefused;
  return request.in ? OnQuery(request, data) : OnCommand(request, data);
}

Outcome Controller::OnQuery(const Request& request, std::span<uint8_t> data) {
  if (request.code >= kReqFirstAnswer && request.code <= kReqLastAnswer && request.code != kReqNoAnswer) {
    return Answer(data);
  }
  switch (request.code) {
    case kReqSelfCheck:
      state_.key = RegisterKey(request.value);
      return Reply(data, Bytes{unit_.becomesReady ? kReadyByte : uint8_t{0}, 0});
    case kReqReadRegister:
      if (request.value != state_.key) return kRefused;
      // The register is only latched during the request, so the reply is that of the request before.
      return Reply(data, BigEndian(std::exchange(state_.latchedRegister, OnReadRegister(request.index ^ *state_.key))));
    case kReqReadFpga: {
      const auto [high, low] = BigEndian(OnReadRegister(request.index));
      return Reply(data, Bytes{high, low, kStatusOk, 0});
    }
    case kReqFirmwareVersion: return Reply(data, AsBytes(unit_.firmwareVersion));
    case kReqHardwareVersion: return Reply(data, AsBytes(kHardwareVersion));
    case kReqEepromSize: return Reply(data, BigEndian(kEepromSize));
    case kReqReadEeprom: return ReadMemory(Store::Eeprom, LongAddress(request), data);
    case kReqReadData: return ReadMemory(Store::DataArea, LongAddress(request), data);
    case kReqGetHeartbeat: return Reply(data, BigEndian(state_.heartbeat));
    case kReqGetHardwareEvent:
      if (!state_.key) return kRefused;
      return Reply(data, Bytes{WantsEvent(request.index ^ *state_.key)});
    case kReqGuideState: return Reply(data, Bytes{Now() < state_.guidingUntil});
    case kReqReadUart: {
      const Outcome outcome = Reply(data, state_.uart);
      state_.uart.erase(state_.uart.begin(), state_.uart.begin() + static_cast<ptrdiff_t>(outcome.length));
      return outcome;
    }
    default: return kRefused;
  }
}

Outcome Controller::OnCommand(const Request& request, ByteSpan data) {
  if (request.code >= kReqFirstChallenge && request.code <= kReqLastChallenge) {
    if (data.size() != Challenge().size()) return kRefused;
    std::ranges::copy(data, state_.challenge.emplace().begin());
    return kAccepted;
  }
  switch (request.code) {
    case kReqWritePairs:
    case kReqWriteTriples: return WriteList(data, request.code == kReqWriteTriples);
    case kReqWriteEeprom: return WriteMemory(Store::Eeprom, LongAddress(request), data);
    case kReqWriteData: return WriteMemory(Store::DataArea, LongAddress(request), data);
    case kReqWriteUart:  // Its two lines are wired together.
      if (state_.uart.size() < kLargestTransfer) state_.uart.insert(state_.uart.end(), data.begin(), data.end());
      return kAccepted;
    case kReqSetHeartbeat: state_.heartbeat = request.value; return kAccepted;
    case kReqSetHardwareEvent:
      if (!state_.key) return kRefused;
      state_.hardwareEvents.erase(request.index ^ *state_.key);
      if (request.value != *state_.key) state_.hardwareEvents.insert(request.index ^ *state_.key);
      return kAccepted;
    case kReqFeedPipe:
      if (request.value == kEventPipe) QueueEvent({kEventWakeUp});
      return kAccepted;
    case kReqGuideNorth:
    case kReqGuideSouth:
    case kReqGuideEast:
    case kReqGuideWest:
      state_.guidingUntil = Now() + std::chrono::milliseconds(request.value * 30 + request.index);
      return kAccepted;
    case kReqGuideStop: state_.guidingUntil = {}; return kAccepted;
    case kReqSetLed: return kAccepted;
    case kReqReset: OnReset(); return kAccepted;
    default: return data.empty() ? OnSessionCommand(request) : kRefused;
  }
}

Outcome Controller::OnSessionCommand(const Request& request) {
  // Both generations stop and start their frame engine this way; only the old one opens its session with it.
  if (request.code == kReqEngine && request.index == kEngineIndex) {
    if (request.value != kEngineStop && request.value != kEngineInit && request.value != kEngineStart) return kRefused;
    if (request.value == kEngineInit && IsLegacy()) state_.session = true;
    OnRun(request.value == kEngineStart);
    return kAccepted;
  }
  if (request.code == (IsLegacy() ? kReqLegacyClose : kReqClose)) {
    state_.session = false;
    state_.events.clear();
    OnRun(false);
    return kAccepted;
  }
  if (IsLegacy()) return kRefused;
  if (request.code == kReqOpen && state_.key) {
    state_.session = true;
    OnRun(false);
    return kAccepted;
  }
  if (!state_.session || (request.code != kReqStart && request.code != kReqStop)) return kRefused;
  OnRun(request.code == kReqStart);
  return kAccepted;
}

Outcome Controller::Answer(std::span<uint8_t> data) {
  if (!state_.challenge) return kRefused;
  Challenge answer = AnswerTo(*state_.challenge);
  if (!unit_.genuine) answer.back() ^= 1;
  return Reply(data, answer);
}

Outcome Controller::ReadMemory(Store store, size_t address, std::span<uint8_t> data) {
  if (data.size() > kLargestTransfer || !MemoryOf(store).Read(address, data)) return kRefused;
  return {Status::Ok, data.size()};
}

Outcome Controller::WriteMemory(Store store, size_t address, ByteSpan data) {
  return data.size() <= kLargestTransfer && MemoryOf(store).Write(address, data) ? kAccepted : kRefused;
}

Outcome Controller::WriteList(ByteSpan list, bool tagged) {
  const size_t stride = tagged ? 6 : 4;
  if (list.size() > kLargestTransfer || list.size() % stride != 0) return kRefused;
  std::vector<TaggedWrite> writes;
  for (; !list.empty(); list = list.subspan(stride)) {
    if (tagged && LoadLe<uint16_t>(list.data()) == kTagWait) continue;
    writes.push_back({{LoadLe<uint16_t>(&list[stride - 4]), LoadLe<uint16_t>(&list[stride - 2])},
                      tagged && LoadLe<uint16_t>(list.data()) == kTagSensor});
  }
  return WriteRegisters(writes);
}

Outcome Controller::WriteRegisters(std::span<const TaggedWrite> writes) {
  if (std::ranges::any_of(writes, [&](const TaggedWrite& step) { return step.write.address == refusedRegister_; })) {
    return kRefused;
  }
  for (const auto& [write, toSensor] : writes) {
    Note(write);
    if (toSensor) {
      OnWriteSensor(write.address, write.value);
    } else {
      OnWriteRegister(write.address, write.value);
    }
  }
  return kAccepted;
}

UsbDevice::Offer Controller::OnRead(uint8_t endpoint, TimePoint /*now*/) {
  if (endpoint != kEventEndpoint || state_.events.empty()) return {};
  Offer offer{[record = std::move(state_.events.front())](Bytes& message) { message = record; }};
  state_.events.pop_front();
  return offer;
}

void Controller::OnReset() { state_ = {}; }

bool Controller::IsBareCommand(const Request& request) const {
  return request.in == IsLegacy() && request.length == (IsLegacy() ? 1 : 0);
}

Outcome Controller::Acknowledge(std::span<uint8_t> data) { return Reply(data, Bytes{kStatusOk, 0}); }

}  // namespace orvex::sim
