#include "sim/gige/network_camera.h"

#include <algorithm>

#include "sim/gige/picture.h"

namespace orvex::sim {
namespace {

using namespace std::chrono_literals;

constexpr size_t kShortestDatagram = 30;
constexpr size_t kLongReply = 1288;
constexpr size_t kPage = 1024;
constexpr uint32_t kZoneMask = 0x00FF0000;
constexpr uint32_t kInvalidArgument = 0x80070057;
constexpr uint32_t kContinuousTrigger = 0xFFFF;
constexpr uint8_t kErased = 0xFF;
/// The registers that a lens answers, first and last.
constexpr std::array<uint32_t, 2> kLensRegisters{0x3100, 0x311F};

constexpr NetworkTime kSessionTimeout = 10s;
constexpr NetworkTime kEventRepeat = 20ms;
constexpr NetworkTime kNotificationPeriod = 200ms;

/// Per-line settings keep a value for each of the four IO lines.
constexpr uint32_t kLines = 4;
constexpr size_t kQuadStreams = 4;

/// By the start datagram's MTU class.
constexpr size_t kPayloadBytes[] = {8000, 1408, 4000, 8800, 6400, 8832, 3968};

/// The settings of single IO lines, which are put as a line and a value, and got by line.
bool IsPerLine(uint32_t id) {
  constexpr uint32_t kLineFree[] = {8284, 8288, 8289, 8290, 8294, 8305, 8307, 8308, 8309, 8310};
  return id >= 8280 && id <= 8318 && std::ranges::count(kLineFree, id) == 0;
}

std::span<uint8_t> Within(Bytes& memory, uint32_t address, uint32_t length) {
  return address <= memory.size() && length <= memory.size() - address ? std::span(memory).subspan(address, length)
                                                                       : std::span<uint8_t>();
}

Bytes Word(uint32_t value) { return ByteWriter().Le<uint32_t>(value).Take(); }

/// The IP mode in which the host chooses the address.
constexpr uint8_t kManualIp = 2;

/// Neither zero nor a group address.
bool IsUnicastMac(ByteSpan mac) {
  return (mac[0] & 1) == 0 && std::ranges::any_of(mac, [](uint8_t byte) { return byte != 0; });
}

/// Neither zero, nor on the loopback network, nor a group or broadcast address.
bool IsHostIp(ByteSpan address) {
  constexpr uint8_t kLoopback = 127;
  constexpr uint8_t kFirstGroup = 224;
  return address[0] != 0 && address[0] != kLoopback && address[0] < kFirstGroup;
}

}  // namespace

NetworkCamera::NetworkCamera(NetworkDescription described, NetworkSender send)
    : description(std::move(described)),
      eeprom(description.eepromSize, kErased),
      send_(std::move(send)),
      sensor_({description.modes.front().width, description.modes.front().height, 16, description.filter}),
      stage_(std::make_shared<Stage>(Stage{ChartScene(), kFlawless})) {
  for (const uint32_t size : description.flashZones) flash.emplace_back(size, kErased);
  for (const ParameterRange& range : description.ranges) parameters[range.id][0] = range.initial;
  if (description.HasLens()) lens = std::make_unique<SimulatedLens>(SimulatedLens::Spec{});
}

void NetworkCamera::OnDatagram(uint16_t port, NetworkAddress sender, ByteSpan datagram, NetworkTime now) {
  if (datagram.size() < kShortestDatagram || !AsText(datagram).starts_with("XW")) return;
  if (port == description.commandPort) {
    OnCommand(sender, datagram, now);
  } else if (port == description.streamPort) {
    OnStreamDatagram(sender, datagram, now);
  } else if (datagram[3] == 'B') {
    send_(kDiscoveryPort, sender, description.Encode(), {});
  } else if (datagram[3] == 'P') {
    OnAddressCommand(sender, datagram);
  }
}

ByteWriter NetworkCamera::Begin(char type, uint32_t sequence, uint32_t code) const {
  ByteWriter datagram;
  datagram.Append(AsBytes("XW")).U8(session_).U8(type).Le<uint32_t>(sequence).Le<uint32_t>(code);
  return datagram;
}

void NetworkCamera::OnAddressCommand(NetworkAddress sender, ByteSpan datagram) {
  ByteReader in(datagram.subspan(4));
  const uint32_t sequence = in.Le<uint32_t>();
  const uint32_t id = in.Le<uint32_t>();
  const ByteSpan address = in.Take(id == para::kMacAddress ? 6 : 4);
  if (id > para::kIpAddress || !std::ranges::equal(in.Take(6), description.mac)) return;
  const uint32_t mask = in.Be<uint32_t>();
  const uint8_t mode = in.U8();

  // A camera keeps an address that no one could reach it by, and says so.
  const bool unusable = id == para::kMacAddress ? !IsUnicastMac(address) : mode == kManualIp && !IsHostIp(address);
  if (unusable) {
    send_(kDiscoveryPort, sender, Begin('r', sequence, id).Le<uint32_t>(kInvalidArgument).View(), {});
    return;
  }
  send_(kDiscoveryPort, sender, Begin('R', sequence, id).View(), {});
  if (id == para::kMacAddress) {
    // A fixed extent, so that the compiler sees the copy fit.
    std::ranges::copy(address.first<6>(), description.mac.begin());
    return;
  }
  description.ip = LoadBe<uint32_t>(address.data());
  description.mask = mask;
  description.ipMode = mode;
}

void NetworkCamera::OnCommand(NetworkAddress sender, ByteSpan datagram, NetworkTime now) {
  const uint8_t session = datagram[2];
  const uint8_t type = datagram[3];
  if (type == 'O' && session_ == 0) {
    session_ = session;
    host_ = sender;
    lastSequence_ = eventSequence_ = 0;
    notifiedAt_ = {};
  }
  const bool isOwner = session != 0 && session == session_ && sender == host_;
  if (type == 'O' || type == 'C') {
    const std::array<uint8_t, 5> reply{'X', 'W', session, type, static_cast<uint8_t>(isOwner ? 0 : 'B')};
    send_(description.commandPort, sender, reply, {});
  }
  if (!isOwner) return;
  heardAt_ = now;
  if (type == 'C') return EndSession();

  ByteReader in(datagram.subspan(4));
  const uint32_t sequence = in.Le<uint32_t>();
  const uint32_t id = in.Le<uint32_t>();
  if (type == 'A' && !events_.empty() &&
      std::ranges::equal(datagram.subspan(4, 8), ByteSpan(events_.front()).subspan(4, 8))) {
    events_.pop_front();
    eventSentAt_ = {};
  }
  if ((type != 'P' && type != 'G') || id == para::kKeepAlive || sequence < lastSequence_) return;

  // A repeated command is answered again, but not carried out again.
  if (std::exchange(lastSequence_, sequence) != sequence) {
    const std::optional<Bytes> data = type == 'P' ? Put(id, in) : Get(id, in);
    lastReply_ = Begin(data ? 'R' : 'r', sequence, id).Append(data.value_or(Word(kInvalidArgument))).Take();
  }
  send_(description.commandPort, sender, lastReply_, {});
}

std::string* NetworkCamera::TextOf(uint32_t id) {
  if (id == para::kUserName) return &description.userName;
  if (id == para::kOemName) return &description.oem;
  return id == para::kProductionDate ? &description.productionDate : nullptr;
}

std::span<uint8_t> NetworkCamera::FlashRange(uint32_t id, uint32_t address, uint32_t length) {
  const size_t zone = id >> 16;
  return zone < flash.size() ? Within(flash[zone], address, length) : std::span<uint8_t>();
}

std::optional<Bytes> NetworkCamera::Put(uint32_t id, ByteReader in) {
  if (id == para::kUartWrite) {
    const ByteSpan data = in.Rest();
    uart_.insert(uart_.end(), data.begin(), data.end());
    return Bytes();
  }

  const uint32_t first = in.Le<uint32_t>();
  const uint32_t second = in.Le<uint32_t>();
  if (std::string* text = TextOf(id)) {
    *text = in.Text(in.U8());
    return Bytes();
  }
  const auto range = std::ranges::find(description.ranges, id, &ParameterRange::id);
  const auto value = static_cast<int32_t>(first);
  if (range != description.ranges.end() && !IsPerLine(id) && (value < range->min || value > range->max)) return {};

  switch (id & ~kZoneMask) {
    case para::kEepromWrite: {
      const std::span target = Within(eeprom, second, first);
      if (target.empty()) return {};
      std::ranges::copy(in.Take(target.size()), target.begin());
      break;
    }
    case para::kFlashWrite: {
      const std::span page = FlashRange(id, first, kPage);
      if (page.empty()) return {};
      for (uint8_t& byte : page) byte &= in.U8();  // Only an erase sets bits.
      break;
    }
    case para::kFlashErase: std::ranges::fill(FlashRange(id, first, second), kErased); break;
    case para::kEnumWrite: enumBlock_ = ByteWriter().Append(in.Rest()).Take(); break;
    case para::kExpoBoth:
      parameters[para::kExpoTime][0] = first;
      parameters[para::kExpoGain][0] = second;
      break;
    case para::kTrigger: triggers_ = first == 0 || first == kContinuousTrigger ? first : triggers_ + first; break;
    case para::kWriteRegister:
      registers[first] = second;
      if (onRegisterWrite) onRegisterWrite(first, second);
      if (lens) {
        const auto address = static_cast<uint16_t>(first);
        if (const auto report = lens->Write(address, static_cast<uint16_t>(second))) {
          PostEvent(report->front(), std::span(*report).subspan(1));
        }
      }
      break;
    default:
      if (IsPerLine(id)) {
        parameters[id][first % kLines] = second;
      } else {
        parameters[id] = {first, second, in.Le<uint32_t>(), in.Le<uint32_t>()};
      }
  }
  return Bytes();
}

std::optional<Bytes> NetworkCamera::Get(uint32_t id, ByteReader in) {
  const uint32_t first = in.Le<uint32_t>();
  const uint32_t second = in.Le<uint32_t>();
  ByteWriter block;
  block.Le<uint32_t>(first).Le<uint32_t>(second);
  if (const std::string* text = TextOf(id)) {
    return block.U8(static_cast<uint8_t>(text->size())).Append(AsBytes(*text)).PadTo(kLongReply).Take();
  }
  switch (id & ~kZoneMask) {
    case para::kCommandSequence: return Word(1);
    case para::kReadRegister:
      if (lens && first >= kLensRegisters.front() && first <= kLensRegisters.back()) {
        return Word(lens->Read(static_cast<uint16_t>(first)));
      }
      return Word(registers[first]);
    case para::kHwEvent: return Word(parameters[id][1]);
    case para::kUartRead: return std::exchange(uart_, {});
    case para::kEnumRead: return block.Append(enumBlock_).PadTo(kLongReply).Take();
    case para::kFlashRead: return block.Append(FlashRange(id, first, kPage)).Take();
    case para::kEepromRead:
      if (first > kPage || Within(eeprom, second, first).empty()) return {};
      return block.Append(Within(eeprom, second, first)).PadTo(kLongReply).Take();
    default: return Word(parameters[id][IsPerLine(id) ? first % kLines : 0]);
  }
}

void NetworkCamera::EndSession() {
  session_ = 0;
  triggers_ = 0;
  events_.clear();
  acquisition_.reset();
}

void NetworkCamera::PostEvent(uint32_t code, ByteSpan data) {
  if (IsOpen()) events_.push_back(Begin('E', ++eventSequence_, code).Append(data).Take());
}

NetworkTime NetworkCamera::Run(NetworkTime now) {
  if (IsOpen() && now - heardAt_ > kSessionTimeout && parameters[para::kLongTimeout][0] == 0) EndSession();
  if (!IsOpen()) return now + kNotificationPeriod;

  if (now - notifiedAt_ >= kNotificationPeriod) {
    notifiedAt_ = now;
    send_(description.commandPort, host_, Begin('N', 0, para::kTemperature).Le<int32_t>(temperature).Zeros(12).View(),
          {});
  }
  const NetworkTime next = acquisition_ ? RunAcquisition(now) : now + kEventRepeat;
  if (!events_.empty() && now - eventSentAt_ >= kEventRepeat) {
    eventSentAt_ = now;
    send_(description.commandPort, host_, events_.front(), {});
  }
  return std::min(next, now + kEventRepeat);
}

// ---- Streaming ----

void NetworkCamera::OnStreamDatagram(NetworkAddress sender, ByteSpan datagram, NetworkTime now) {
  if (!IsOpen() || datagram[2] != session_) return;
  const uint8_t type = datagram[3];
  const bool isCurrent = acquisition_ && acquisition_->sender.target().streams.front() == sender;
  if (type == 'S' && !isCurrent) Start(sender, ByteReader(datagram.subspan(4)), now);
  if (type == 'T' && isCurrent) acquisition_.reset();
  if (acquisition_ && (type == 'A' || type == 'L')) acquisition_->sender.OnDatagram(datagram);
}

void NetworkCamera::Start(NetworkAddress host, ByteReader in, NetworkTime now) {
  const uint8_t resolution = in.U8();
  in.Skip(1);
  const uint8_t mtuClass = in.U8();
  const uint8_t format = in.U8();
  Window window{in.Le<uint16_t>(), in.Le<uint16_t>(), in.Le<uint16_t>(), in.Le<uint16_t>()};
  in.Skip(1);
  in.Skip(in.U8() * 8);  // Several regions are read out as the one window that they merge into.
  std::vector streams{host};
  while (description.HasFourStreams() && streams.size() < kQuadStreams) streams.push_back({host.ip, in.Le<uint16_t>()});
  if (!in.Ok() || resolution >= description.modes.size() || mtuClass >= std::size(kPayloadBytes)) return;

  const SensorMode& mode = description.modes[resolution];
  if (window == Window{}) window = {0, 0, mode.width, mode.height};
  if (!window.FitsIn(mode.width, mode.height) || FrameBytes(format, 16) == 0) return;
  const size_t headerBytes = description.headerCode == 0 ? kShortPacketHead : kLongPacketHead;
  acquisition_.emplace(
      Acquisition{{{session_, description.streamPort, streams, headerBytes, kPayloadBytes[mtuClass]}, send_},
                  {mode, window},
                  format,
                  now});
}

NetworkTime NetworkCamera::RunAcquisition(NetworkTime now) {
  auto& [sender, shot, format, nextFrame] = *acquisition_;
  sender.SetFaults(faults);
  sender.SetLinkSpeed(linkMbps);

  const bool triggered = parameters[para::kTriggerMode][0] != 0;
  const bool wanted = parameters[para::kPause][0] == 0 && (!triggered || triggers_ > 0);
  if (wanted && now >= nextFrame && sender.CanSend()) {
    if (triggered && triggers_ != kContinuousTrigger) --triggers_;
    sender.Send(TakePicture(now), now);
    // Each speed level below the highest halves the rate.
    const NetworkTime period = NetworkTime(1s) / description.framesPerSecond * (4 >> parameters[para::kSpeed][0]);
    nextFrame = std::max(nextFrame, now - period) + std::max(period, NetworkTime(parameters[para::kExpoTime][0]));
  }
  const NetworkTime next = sender.Run(now);
  return wanted && sender.CanSend() ? std::min(next, nextFrame) : next;
}

std::array<int64_t, 3> NetworkCamera::ExposureSums(std::span<const uint16_t> samples, const Window& window) const {
  // The exposure window is put in frame coordinates; none, or one outside the picture, measures all of it.
  const auto& [x, y, width, height] =
      parameters.contains(para::kAeRect) ? parameters.at(para::kAeRect) : std::array<uint32_t, 4>{};
  Window measured{static_cast<int>(x) - window.x, static_cast<int>(y) - window.y, static_cast<int>(width),
                  static_cast<int>(height)};
  if (!measured.FitsIn(window.width, window.height)) measured = {0, 0, window.width, window.height};

  // Each colour's mean over its own sites, counted for every pixel as a processed picture has it, at 14 bits.
  constexpr int kShift = 16 - 14;
  std::array<int64_t, 3> sums{};
  std::array<int64_t, 3> sites{};
  for (int row = measured.y; row < measured.y + measured.height; ++row) {
    for (int column = measured.x; column < measured.x + measured.width; ++column) {
      const size_t colour = description.filter ? description.filter->At(column, row) : kGreen;
      sums[colour] += samples[static_cast<size_t>(row) * window.width + column] >> kShift;
      ++sites[colour];
    }
  }
  const int64_t pixels = int64_t{measured.width} * measured.height;
  for (size_t colour = 0; colour < sums.size(); ++colour) {
    sums[colour] = sites[colour] != 0 ? sums[colour] * pixels / sites[colour] : 0;
  }
  return sums;
}

Bytes NetworkCamera::TakePicture(NetworkTime now) {
  Shot& shot = acquisition_->shot;
  const uint32_t exposure = parameters[para::kExpoTime][0];
  Focus focus = onFrame ? onFrame() : Focus{};
  if (lens && !onFrame) {
    const SimulatedLens::SharpnessReport report = lens->Frame();
    PostEvent(report.front(), std::span(report).subspan(1));
    const auto field = [&](size_t at, size_t size) {
      uint64_t value = 0;
      for (size_t i = size; i-- > 0;) value = value << 8 | report[at + i];
      return value;
    };
    focus = {field(1, 8), static_cast<uint32_t>(field(9, 4))};
  }
  const size_t bytes = FrameBytes(acquisition_->format, size_t{1} * shot.window.width * shot.window.height);

  Bytes frame;
  frame.reserve(bytes + description.TrailerBytes());
  std::array<int64_t, 3> sums{};
  if (parameters[para::kTestPattern][0] != 0) {
    frame.resize(bytes);
    FillPattern(frame, frameCount_);
  } else {
    shot.exposureUs = exposure;
    shot.gain = parameters[para::kExpoGain][0] / 100.0;
    shot.seconds = std::chrono::duration<double>(now).count();
    const std::span<const uint16_t> samples = sensor_.Expose(stage_, shot);
    if (description.HasIsp()) sums = ExposureSums(samples, shot.window);
    EncodePicture(samples, acquisition_->format, frame);
  }

  frame.resize(bytes + description.TrailerBytes());
  if (description.HasIsp()) {
    for (size_t colour = 0; colour < sums.size(); ++colour) StoreLe(&frame[bytes + 8 * colour], sums[colour]);
  }
  uint8_t* end = frame.data() + frame.size();
  StoreLe(end - kSequenceAt, frameCount_++);
  StoreLe(end - kExpoTimeAt, exposure);
  StoreLe<uint64_t>(end - kTimestampAt, now.count());
  StoreLe(end - kFocusValueAt, focus.value);
  StoreLe(end - kLuminanceAt, focus.luminance);
  return frame;
}

}  // namespace orvex::sim
