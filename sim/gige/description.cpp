/*
 * Makes up the identity and abilities of a simulated network camera and packs them into its
 * discovery reply. `Of` fills in what all products share, then adds what the named product has;
 * the caller may change the fields before `Encode` writes them out. The reply has no field names,
 * so the order of the writes is the format, and `version` decides which parts are present. Lens,
 * image processor and stream count are read from `flags`, so the trailer's size and its table of
 * fields follow a change made there.
 */
#include "sim/gige/description.h"

#include <stdexcept>

#include "include/orvex/constants.h"
#include "sim/gige/parameters.h"

namespace orvex::sim {
namespace {

// Single bits, or-ed together into `features`.
constexpr uint32_t kCurve = 0x1;
constexpr uint32_t kExposureSignal = 0x20;
constexpr uint32_t kRangeResend = 0x200;
constexpr uint32_t kResendAtStart = 0x400;

/// Red and green on the row that is read first, which the protocol calls RGGB.
constexpr uint8_t kRggb = 1;
// The four colours must stay in the order that `kRggb` announces. The last nine numbers are an
// identity matrix, which leaves colours unchanged.
constexpr ColourFilter kFilter{{kRed, kGreen, kGreen, kBlue}, {1, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};

// The length goes out twice, then the characters without a terminator: "2.0" becomes 3, 3 and
// three characters. Each length is one byte, so a text must stay below 256 bytes.
void AppendText(ByteWriter& out, std::string_view text) {
  const auto length = static_cast<uint8_t>(text.size());
  out.U8(length).U8(length).Append(AsBytes(text.substr(0, length)));
}

// The size in bytes comes before the items, so they are written to a buffer of their own first.
// Three 32-bit numbers give 12, then 3, then the 12 bytes; an empty list is just its zero size and
// zero count.
template <typename Items, typename Append>
void AppendArray(ByteWriter& out, const Items& items, Append append) {
  ByteWriter body;
  for (const auto& item : items) append(body, item);
  out.Le<uint16_t>(static_cast<uint16_t>(body.Size())).U8(static_cast<uint8_t>(items.size())).Append(body.View());
}

// A braced list tells the compiler no type, so calls that pass one must name `Number`, which also
// sets the width sent.
template <typename Number>
void AppendNumbers(ByteWriter& out, const std::vector<Number>& numbers) {
  AppendArray(out, numbers, [](ByteWriter& body, Number number) { body.Le<Number>(number); });
}

void AppendMode(ByteWriter& out, const SensorMode& mode, const NetworkDescription& camera) {
  constexpr uint32_t kShortestLine = 1000;
  out.Le<uint32_t>(mode.width).Le<uint32_t>(mode.height).Le<uint32_t>(camera.framesPerSecond);
  out.Le<uint32_t>(mode.binning).Le<uint32_t>(1);
  // Before version 5 the shortest line is two plain numbers; from then on it is a list, followed
  // by one for low noise.
  if (camera.version < 5) {
    out.Le<uint32_t>(kShortestLine).Le<uint32_t>(kShortestLine);
  } else {
    AppendNumbers<uint32_t>(out, {kShortestLine});
    AppendNumbers<uint8_t>(out, {});  // No low-noise mode.
  }
  out.Zeros(8);
  AppendNumbers<uint32_t>(out, {});
  if (camera.version >= 2) AppendNumbers<uint8_t>(out, {});
}

}  // namespace

// For number 2 the serial is NET1003, the MAC ends in 3 and the ports are 20004 and 20005.
NetworkDescription NetworkDescription::Of(std::string_view product, int number) {
  NetworkDescription camera;
  camera.model = "Net-" + std::string(product);
  camera.serial = "NET" + std::to_string(1001 + number);
  // The first byte, 2, marks the address as locally administered, so it can't be that of a real
  // maker.
  camera.mac = {0x02, 0, 0, 0, 0, static_cast<uint8_t>(number + 1)};
  camera.ip = kFirstCameraIp + number;
  camera.commandPort = static_cast<uint16_t>(20000 + 2 * number);
  camera.streamPort = camera.commandPort + 1;
  camera.flags = ORVEX_FLAG_CMOS | ORVEX_FLAG_RAW8 | ORVEX_FLAG_RAW12 | ORVEX_FLAG_HARDWARE_ROI | ORVEX_FLAG_DDR |
                 ORVEX_FLAG_TEMPERATURE | ORVEX_FLAG_TRIGGER_SOFTWARE | ORVEX_FLAG_TRIGGER_EXTERNAL;
  camera.features = kResendAtStart;
  // The second mode is the first one binned by 2, hence half the size each way.
  camera.modes = {{1280, 960}, {640, 480, 2}};
  camera.ranges = {{para::kExpoTime, 50, 5'000'000, 3000},
                   {para::kExpoGain, 100, 1600, 100},
                   {para::kSpeed, 0, 2, 2},
                   {para::kTestPattern, 0, 9, 0},
                   {para::kUartEnable, 0, 1, 0}};

  // These two return early and so keep the default `bayer`, no filter and none of the colour
  // features.
  if (product == "mono" || product == "quad") {
    camera.flags |= ORVEX_FLAG_MONO;
    if (product == "mono") return camera;
    camera.flags |= ORVEX_FLAG_NETWORK_CLASS_C;
    camera.headerCode = 1;
    return camera;
  }

  camera.bayer = kRggb;
  camera.filter = kFilter;
  camera.features |= kCurve | kRangeResend;
  // "colour" matches no branch and leaves with what is set above; the last test lets it pass and
  // throws for unknown names.
  if (product == "lens") {
    camera.flags |= ORVEX_FLAG_AUTOFOCUS | ORVEX_FLAG_HARDWARE_EVENTS;
  } else if (product == "rich") {
    camera.flags |= ORVEX_FLAG_ISP | ORVEX_FLAG_LIGHT_SOURCE | ORVEX_FLAG_SELF_TRIGGER | ORVEX_FLAG_FOCUS_MOTOR |
                    ORVEX_FLAG_RAW10PACK | ORVEX_FLAG_RAW12PACK | ORVEX_FLAG_RAW14PACK | ORVEX_FLAG_GMCY8 |
                    ORVEX_FLAG_GMCY12 | ORVEX_FLAG_UYVY | ORVEX_FLAG_VUYY | ORVEX_FLAG_YUV444 | ORVEX_FLAG_RGB888;
    camera.ranges.push_back({para::kLightSource, 0, 20, 4});
  } else if (product == "io") {
    // Signals its exposure over a window of rows, and saves power after a while.
    camera.features |= kExposureSignal;
    camera.lowPowerTime = 500'000;
    camera.ranges.push_back({para::kLowPower, 0, 1, 0});
  } else if (product != "colour") {
    throw std::invalid_argument("there is no network camera '" + std::string(product) + "'; see --help");
  }
  return camera;
}

bool NetworkDescription::HasFourStreams() const { return (flags & ORVEX_FLAG_NETWORK_CLASS_C) != 0; }

bool NetworkDescription::HasLens() const { return (flags & ORVEX_FLAG_AUTOFOCUS) != 0; }

bool NetworkDescription::HasIsp() const { return (flags & ORVEX_FLAG_ISP) != 0; }

// 40 bytes, or 64 with an image processor. Field positions count from the frame's end, so the sums
// in front do not shift them.
uint16_t NetworkDescription::TrailerBytes() const { return kTrailerBytes + (HasIsp() ? kExposureSumsBytes : 0); }

Bytes NetworkDescription::Encode() const {
  constexpr float kPixelMicrons = 3.45F;
  constexpr uint32_t kEraseBlock = 65536;
  ByteWriter out;
  out.Append(AsBytes("XW")).U8(0).U8('B').U8(version);
  for (const std::string& text : {std::string(), serial, userName, productionDate}) AppendText(out, text);
  out.Append(mac).U8(ipMode);
  // Big-endian, unlike the other numbers, and each padded to 16 bytes.
  for (const uint32_t address : {ip, uint32_t{0}, mask}) out.Be<uint32_t>(address).Zeros(12);
  out.Le<uint64_t>(flags).Le<uint32_t>(features).Le<float>(kPixelMicrons).Le<float>(kPixelMicrons);
  out.U8(ioLines).U8(bayer).U8(headerCode).U8(0).U8(0);
  for (int gain = 0; gain < 3; ++gain) out.Le<uint16_t>(filter ? 256 : 0);
  // Without a filter nine zeros go out, so that what follows keeps its place.
  for (const float element : filter ? filter->matrix : Matrix3{}) out.Le<double>(element);
  out.Le<uint16_t>(commandPort).Le<uint16_t>(streamPort);

  AppendNumbers(out, flashZones);
  out.Le<uint32_t>(kEraseBlock).Le<uint32_t>(eepromSize);
  for (const std::string& text : std::array<std::string, 5>{model, oem, "1.4.2", "2.0", "3.17"}) AppendText(out, text);
  for (const uint16_t step : {8, 4, 8, 4, 32, 16}) out.Le<uint16_t>(step);  // The grid and the least size of a window.
  AppendNumbers<uint16_t>(out, {});
  out.Le<uint32_t>(40).Le<uint32_t>(300'000'000).Le<uint32_t>(65535);  // Blank rows, pixel clock, most rows.
  out.Le<uint32_t>(102).Le<uint32_t>(4000).Le<uint32_t>(8000);         // Trigger time-outs.
  out.Le<uint32_t>(TrailerBytes()).Le<uint32_t>(lowPowerTime).Le<double>(1);

  // Pairs of a field's id and its distance from the end of the frame.
  std::vector<std::array<uint16_t, 2>> trailer{{0, kSequenceAt}, {1, kTimestampAt}, {2, kExpoTimeAt}};
  if (HasLens()) trailer.insert(trailer.end(), {{6, kLuminanceAt}, {7, kFocusValueAt}});
  AppendArray(out, trailer,
              [](ByteWriter& body, auto field) { body.Le<uint16_t>(field[0]).template Le<uint16_t>(field[1]); });
  AppendArray(out, modes, [this](ByteWriter& body, const SensorMode& mode) { AppendMode(body, mode, *this); });
  AppendArray(out, ranges, [](ByteWriter& body, const ParameterRange& range) {
    body.Le<uint32_t>(range.id).Le<int32_t>(range.min).Le<int32_t>(range.max).Le<int32_t>(range.initial);
  });

  // From here on each version only adds to the end, so version 3 stops after the listed formats.
  if (version >= 2) {
    AppendNumbers<uint16_t>(out, {});
    AppendText(out, "0.9");
  }
  if (version >= 3) AppendNumbers(out, listedFormats);
  if (version >= 4) AppendNumbers<uint8_t>(out, {});
  if (version >= 5) AppendNumbers<uint32_t>(out, {});
  return out.Append(AsBytes("XW")).Take();
}

}  // namespace orvex::sim
