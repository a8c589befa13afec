// The image-processing, user-set, naming and tap-geometry operations of a frame-grabber camera.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/utf.h"
#include "sdk/base/log.h"
#include "sdk/grabber/grabber_device.h"
#include "sdk/pipeline/engine_settings.h"

namespace orvex::grabber {
namespace {

/// Model flag bits: conversion gain with a high dynamic range mode, conversion gain of two or three levels, and
/// hardware events.
constexpr unsigned kHdrGainFlagBit = 35;
constexpr unsigned kConversionGainFlagBit = 26;
constexpr unsigned kHwEventFlagBit = 42;
/// The capability of a camera that has an OEM id.
constexpr uint64_t kOemIdCapability = 0x80000;
/// A colour matrix coefficient of 1 in the camera's fixed point.
constexpr double kMatrixUnit = 1023.0;

// The bit index must stay below 64, the width of the flags word, or the shift is undefined.
bool HasFlag(uint64_t flags, unsigned bit) { return ((flags >> bit) & 1) != 0; }

/// Copies a text with its terminator; a caller that gives no size has room for the longest text of the API.
HRESULT GiveText(void* value, int size, std::string_view text) {
  if (!value) return E_POINTER;
  // A size of zero or less counts as not given, and the caller then vouches for ORVEX_MAX_TEXT
  // characters of room.
  const size_t room = size > 0 ? static_cast<size_t>(size) : ORVEX_MAX_TEXT;
  // The span covers the text and its terminator at most, so a 5-character text in a 64-byte buffer
  // gets a span of 6 and the rest of the buffer is left alone.
  CopyText(std::span(static_cast<char*>(value), std::min(room, text.size() + 1)), text);
  return S_OK;
}

/// Writes the entry `entry` of the grabber's enumeration `name`.
HRESULT WriteGrabberEntry(const TLPort& write, const TLXml* grabber, std::string_view name, std::string_view entry) {
  // A transport without a grabber map fails here, and WriteTapGeometry passes that failure on.
  return grabber ? WriteEntry(write, *grabber, name, entry) : E_UNEXPECTED;
}

}  // namespace

// Bit 35 alone is enough to have conversion gain and also decides the third name. Modes above 2
// are not refused: they give the same entry as 2, "HDR" with bit 35 and "MCG" with only bit 26.
// The empty result is what bSetCG turns into E_NOTIMPL.
std::string_view ConversionGainEntry(uint8_t mode, uint64_t flags) {
  const bool hdr = HasFlag(flags, kHdrGainFlagBit);
  if (!hdr && !HasFlag(flags, kConversionGainFlagBit)) return {};
  if (mode == 0) return "LCG";
  if (mode == 1) return "HCG";
  return hdr ? "HDR" : "MCG";
}

// For example, 1.5 scales to 1534.5, is cut to 1534 (0x05FE) and is stored as FE 05. A negative
// coefficient goes out in two's complement: -0.5 becomes -511, stored as 01 FE.
std::array<uint8_t, 18> ColourMatrixBlock(std::span<const double, 9> matrix) {
  std::array<uint8_t, 18> block{};
  for (size_t i = 0; i < matrix.size(); ++i) {
    // Cut toward zero; only the low 16 bits are kept, whatever the coefficient.
    const double scaled = std::trunc(matrix[i] * kMatrixUnit);
    // Converting a NaN, an infinity or a value outside the 64-bit range to an integer is
    // undefined, so those become 0. Anything else wraps to 16 bits: 65 scales to 66495 and is sent
    // as 959.
    const auto element =
        static_cast<uint16_t>(std::isfinite(scaled) && std::fabs(scaled) < 9.2e18 ? static_cast<int64_t>(scaled) : 0);
    block[i * 2] = static_cast<uint8_t>(element);
    block[i * 2 + 1] = static_cast<uint8_t>(element >> 8);
  }
  return block;
}

size_t GammaTableBytes(uint8_t bitDepth) {
  // The remainder keeps the shift defined for any depth. A depth of 8 gives 256 entries in 256
  // bytes, and 12 gives 4096 entries in 8192 bytes.
  const size_t entries = size_t{1} << (bitDepth % 32);
  return bitDepth <= 8 ? entries : entries * 2;
}

std::string TapConfiguration(uint32_t tapValue, int bits) {
  // The tap count is the product of the top two hex digits. 0x14000000 gives 4 * 1 = 4 taps, which
  // at 8 bits make a load of 32 and the text "MEDIUM_4T8".
  const uint32_t taps = ((tapValue >> 24) & 0xF) * (tapValue >> 28);
  const uint32_t load = taps * static_cast<uint32_t>(bits);
  // The limits belong to the smaller width: a load of 24 is still BASE and 64 is still FULL, while
  // 10 taps of 8 bits, 80 in all, are DECA.
  const char* width = load > 64 ? "DECA" : load > 48 ? "FULL" : load > 24 ? "MEDIUM" : "BASE";
  char text[48];
  std::snprintf(text, sizeof text, "%s_%uT%d", width, taps, bits);
  return text;
}

// The wanted time is written to the feature, and reading the same feature back gives the time the
// camera reports for it. If the feature is absent or either access fails, the caller gets its own
// time back, so a failure can't be told from an exact match.
uint32_t GrabberDevice::bActualExpoTime(uint32_t time) {
  const auto camera = Description();
  if (!camera || !camera->hasNode("ActualExposureTime")) return time;
  if (FAILED(put_integral<uint32_t>("ActualExposureTime", time))) return time;
  uint32_t actual = 0;
  return SUCCEEDED(ReadInto("ActualExposureTime", actual)) ? actual : time;
}

HRESULT GrabberDevice::bSetCG(uint8_t mode) {
  const std::string_view entry = ConversionGainEntry(mode, GetModel().flags);
  return entry.empty() ? E_NOTIMPL : WriteEnum("ConversionGain", entry);
}

// The value written comes from the host's settings and not from the argument, so the setting has
// to be up to date before this call.
HRESULT GrabberDevice::bSetLowNoise(bool) { return WriteBool("LowNoise", Host().Settings().lowNoise); }

std::vector<uint8_t> GrabberDevice::bLaneList() {
  const auto camera = Description();
  if (!camera) return {};
  LaneList list;
  camera->laneList(list);
  // The reported count is capped at the array's size, so the copy can't run past its end.
  const size_t count = std::min<size_t>(list.count, list.lanes.size());
  return {list.lanes.begin(), list.lanes.begin() + static_cast<ptrdiff_t>(count)};
}

// Without a description the count is 0, which makes UserSet refuse every index.
int GrabberDevice::bUserSetCount() {
  const auto camera = Description();
  return camera ? static_cast<int>(camera->userSetCount()) : 0;
}

HRESULT GrabberDevice::UserSet(int index, std::string_view command) {
  // The unsigned comparison also catches negative indexes: -1 becomes 4294967295 and is refused.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(bUserSetCount())) return E_INVALIDARG;
  // The command carries no index, so the selector has to be written first. If that write fails,
  // the command is not sent, as it could act on another set.
  RETURN_IF_FAILED(put_integral<uint32_t>("UserSetSelector", static_cast<uint32_t>(index)));
  return WriteCommand(command);
}

int GrabberDevice::bGetHwEvent(uint16_t) {
  uint32_t value = 0;
  RETURN_IF_FAILED(ReadInto("HwEvent", value));
  return value == 0 ? 1 : 0;
}

HRESULT GrabberDevice::bSetHwEvent(uint16_t type, bool on) {
  if (!HasFlag(GetModel().flags, kHwEventFlagBit)) return E_NOTIMPL;
  // The block is two 32-bit little-endian words, the type and then the switch: type 3 turned on is
  // 03 00 00 00 01 00 00 00.
  ByteWriter block;
  block.Le<uint32_t>(type);
  block.Le<uint32_t>(on ? 1 : 0);
  return WriteData("HwEvent", block.View());
}

HRESULT GrabberDevice::bIspSetMatrix(std::span<const double, 9> matrix) {
  const std::array<uint8_t, 18> block = ColourMatrixBlock(matrix);
  if (HasPrivateFlag(PrivateFlag::kHardwareTrace)) {
    LOG_DEBUG("bIspSetMatrix", "%f, %f, %f, %f, %f, %f, %f, %f, %f", matrix[0], matrix[1], matrix[2], matrix[3],
              matrix[4], matrix[5], matrix[6], matrix[7], matrix[8]);
    // The trace reads the finished block back as signed values, so it shows the coefficients after
    // scaling and wrapping, beside the originals above.
    int16_t e[9];
    std::memcpy(e, block.data(), sizeof e);
    LOG_DEBUG("bIspSetMatrix", "%hd, %hd, %hd, %hd, %hd, %hd, %hd, %hd, %hd", e[0], e[1], e[2], e[3], e[4], e[5], e[6],
              e[7], e[8]);
  } else {
    LOG_DEBUG("bIspSetMatrix");
  }
  return WriteData("Matrix", block);
}

HRESULT GrabberDevice::bIspSetGamma(std::span<const uint16_t> table, uint8_t bitDepth) {
  const size_t bytes = GammaTableBytes(bitDepth);
  LOG_DEBUG("bIspSetGamma", "bitdepth = %u, n = %u", unsigned{bitDepth}, static_cast<unsigned>(1U << (bitDepth % 32)));
  // The byte count is turned back into entries, because the table is measured in 16-bit elements:
  // 8192 bytes at 12 bits are 4096 entries. A shorter table is refused before anything is written,
  // and entries beyond the count are ignored.
  const size_t entries = bitDepth <= 8 ? bytes : bytes / 2;
  // The table the caller gives may be shorter than its depth asks; only what it holds is sent.
  if (table.size() < entries) return E_INVALIDARG;
  if (bitDepth > 8) return WriteData("Gamma", {reinterpret_cast<const uint8_t*>(table.data()), bytes});
  // Up to 8 bits the camera takes one byte an entry, so the 16-bit elements can't be sent as they
  // lie in memory. Only the low byte of each is kept.
  std::vector<uint8_t> narrow(entries);
  for (size_t i = 0; i < entries; ++i) narrow[i] = static_cast<uint8_t>(table[i]);
  return WriteData("Gamma", narrow);
}

HRESULT GrabberDevice::WriteWindow(const char* logName, std::string_view name, const IspWindow& window) {
  // The white-balance window is also told at the error level.
  const uint32_t mask = name == "AwbRect" ? PrivateFlag::kErrorLines : PrivateFlag::kDebugLines;
  LOG_MASK(mask, logName, "%hu, %hu, %hu, %hu", window.x, window.y, window.width, window.height);
  // Each 16-bit value is widened to a 32-bit little-endian word, which makes a block of 16 bytes.
  ByteWriter block;
  for (const uint16_t value : {window.x, window.y, window.width, window.height}) block.Le<uint32_t>(value);
  return WriteData(name, block.View());
}

HRESULT GrabberDevice::bSetSharpen(int strength, int, int) {
  // Only the low 16 bits of the strength count. Multiplying before dividing keeps the fraction
  // that integer division would lose, and a strength of kMaxStrength gives exactly usmScale.
  const uint32_t value =
      uint32_t{GetModel().usmScale} * (static_cast<uint32_t>(strength) & 0xFFFF) / Sharpening::kMaxStrength;
  return put_integral<uint32_t>("Sharpen", value);
}

// The level is written before the switch, so denoising is not turned on if its level was refused.
// Level 0 only turns it off and leaves DenoiseLevel as it was. With a scale of 50, level 30 writes
// 15.
HRESULT GrabberDevice::bSetDenoise(uint8_t level) {
  if (level != 0) {
    RETURN_IF_FAILED(put_integral<uint32_t>("DenoiseLevel", uint32_t{GetModel().denoiseScale} * level / 100));
  }
  return WriteBool("DenoiseEnable", level != 0);
}

int GrabberDevice::bQueryName(std::string_view key, void* value, int size) {
  const auto camera = Description();
  if (key == "revision") return 0;
  if (key == "productiondate" || key == "hwversion" || key == "fpgaversion") {
    if (!camera) return E_UNEXPECTED;
    const std::string& text = key == "productiondate" ? camera->productionDate()
                              : key == "hwversion"    ? camera->hardwareVersion()
                                                      : camera->fpgaVersion();
    return GiveText(value, size, text);
  }
  if (key == "oemid") {
    // The capability is checked first, so a camera without an OEM id is never asked for the
    // feature.
    if ((bQueryCaps().Word() & kOemIdCapability) == 0) return E_NOTIMPL;
    int32_t id = 0;
    RETURN_IF_FAILED(ReadInto("OemID", id));
    if (!value) return E_POINTER;
    std::memcpy(value, &id, sizeof id);
    return S_OK;
  }
  return E_NOTIMPL;
}

// The producer's own keys are answered from the record, and other keys fall through to the base
// class.
int CtiImpl::bQueryName(std::string_view key, void* value, int size) {
  if (key == "ctipath") {
    // A null buffer is no error for this key: it returns 1 and copies nothing.
    if (!value) return 1;
    const std::basic_string<OrvexChar> path = record_->module->path().native();
    // The size is in bytes, but the path is counted in OrvexChar units. With 2-byte units, a size
    // of 10 has room for 5, so at most 4 characters and the terminator are written and a longer
    // path is cut.
    const size_t room = size > 0 ? static_cast<size_t>(size) / sizeof(OrvexChar) : path.size() + 1;
    if (room == 0) return E_INVALIDARG;
    const size_t count = std::min(room - 1, path.size());
    std::memcpy(value, path.c_str(), count * sizeof(OrvexChar));
    static_cast<OrvexChar*>(value)[count] = 0;
    return S_OK;
  }
  if (key == "vendor") return GiveText(value, size, record_->module->vendor_name());
  if (key == "tltype") {
    if (!record_->interface) return E_UNEXPECTED;
    return GiveText(value, size, record_->interface->tlType);
  }
  return GrabberDevice::bQueryName(key, value, size);
}

HRESULT GrabberDevice::bSetName(std::string_view key, const void* value, int size) {
  if (key != "name") return E_NOTIMPL;
  if (!value) return E_POINTER;
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  const auto* text = static_cast<const char*>(value);
  // With a positive size the text needs no terminator, as the search stops at the size. Otherwise
  // it must be terminated.
  const size_t length = size > 0 ? strnlen(text, static_cast<size_t>(size)) : std::strlen(text);
  return TLWriteString(RemoteWrite(), camera.get(), {text, length});
}

const VendorFlags& GrabberDevice::Vendor() const {
  // The local static outlives the call, so the returned reference stays valid.
  static const VendorFlags none{std::filesystem::path()};
  return none;
}

HRESULT GrabberDevice::WriteTapGeometry() {
  const VendorFlags& vendor = Vendor();
  const bool activeSilicon = vendor[Vendor::ActiveSilicon], magewell = vendor[Vendor::Magewell];
  // Other producers need nothing carried over, so this counts as success, as does a camera without
  // the feature below.
  if (!activeSilicon && !magewell) return S_OK;
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  const TLNode* node = camera->findNode("DeviceTapGeometry");
  if (!node) return S_OK;
  uint32_t tapValue = 0;
  // A feature with a single entry can have only that value, so the camera is not read.
  if (node->entries.size() == 1) {
    tapValue = node->entries.front().value;
  } else {
    RETURN_IF_FAILED(TLReadIntegral(RemoteRead(), camera.get(), "DeviceTapGeometry", tapValue));
  }
  // The name stays empty when no entry has the value, and the empty name is then passed on to the
  // grabber write.
  std::string_view tapName;
  for (const TLEnumEntry& entry : node->entries) {
    if (entry.value == tapValue) {
      tapName = entry.name;
      break;
    }
  }
  const TLXml* grabber = GrabberMap().get();
  if (activeSilicon) {
    RETURN_IF_FAILED(WriteGrabberEntry(DeviceWrite(), grabber, "DeviceTapGeometry", tapName));
    return S_OK;
  }
  // The bit depth comes from the pixel format in the host's settings, so the format must be
  // settled before this runs.
  const std::string configuration = TapConfiguration(tapValue, BitDepth(Host().Settings().pixelFormat));
  RETURN_IF_FAILED(WriteGrabberEntry(DeviceWrite(), grabber, "CLTapConfiguration", configuration));
  // Only the first underscore splits the name: "Geometry_1X_1Y" would give the area "1X_1Y".
  const size_t bar = tapName.find('_');
  // A tap name without an area part names no entry, and the write fails as for any unknown entry.
  const std::string_view area = bar == std::string_view::npos ? std::string_view() : tapName.substr(bar + 1);
  RETURN_IF_FAILED(WriteGrabberEntry(DeviceWrite(), grabber, "SelectAreaGeometry", area));
  return S_OK;
}

}  // namespace orvex::grabber
