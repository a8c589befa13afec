/*
 * Converts image processor settings to the fixed-point numbers, units and register layout of the
 * device and sends them. Most setters log the request first and then write one register or a list,
 * while a gamma table goes out in data blocks. `bIspSetup` sets the main switch, gamma, mosaic and
 * demosaic method; white balance and matrix have separate enable calls, apart from the setters of
 * their values. No setting is remembered here, so after a reset the caller has to send them again.
 */
#include <algorithm>

#include "common/byte_io.h"
#include "sdk/base/implcfg.h"
#include "sdk/base/log.h"
#include "sdk/usb/cusb.h"

namespace orvex {
namespace {

constexpr uint16_t kIspEnable = 0xF200;
constexpr uint16_t kIspBayer = 0xF400;
constexpr uint16_t kIspDemosaic = 0xF600;
constexpr uint16_t kIspMatrixEnable = 0xF800;
constexpr uint16_t kIspGammaEnable = 0xFA00;
constexpr uint16_t kIspWbEnable = 0xFC00;

// The first of several registers that lie `kIspStride` apart.
constexpr uint16_t kIspStride = 0x200;
// A window takes four registers, here 0x3200 to 0x3800. The nine of the matrix run from 0x6000 to
// 0x7000, just below the exposure window at 0x7200.
constexpr uint16_t kIspAwbWindow = 0x3200;
constexpr uint16_t kIspMatrix = 0x6000;
constexpr uint16_t kIspAeWindow = 0x7200;
constexpr uint16_t kIspWbGains = 0xD400;

// The register value of a coefficient of 1.0.
constexpr double kMatrixUnity = 1023;
constexpr uint16_t kGammaIndex = 0x2200;
constexpr size_t kGammaBlockEntries = 1024;
// Up to this firmware level windows are sent as single writes. A device that did not report its
// level counts as 0 and so gets them too.
constexpr uint8_t kLastLevelWithoutBulkWindows = 50;

constexpr uint16_t kLevelRangeEnable = 0x4000;
/// Mode; eight levels; left, top, width and height; two counts, high half first. Only monochrome boards have them.
constexpr std::array<uint16_t, 17> kLevelRangeRegisters{0x4E00, 0x4A00, 0x4A00, 0x4A00, 0x4A00, 0x4C00,
                                                        0x4C00, 0x4C00, 0x4C00, 0x3C00, 0x3E00, 0x3800,
                                                        0x3A00, 0x4400, 0x4200, 0x4800, 0x4600};
// Index of the grey entry in the arrays of `DeviceLevels`, the one a monochrome camera uses.
constexpr size_t kGreyChannel = 3;

constexpr uint16_t kDynamicDefectEnable = 0x6100;
constexpr uint16_t kDynamicDefectRatio = 0x6300;
constexpr uint16_t kDynamicDefectLevel = 0x6500;

constexpr uint16_t kAeMode = 0x5B01;
constexpr uint16_t kAePolicy = 0x5B02;
constexpr uint16_t kAeTarget = 0x5B03;
constexpr uint16_t kAeOverThreshold = 0x5B04;
constexpr uint16_t kAePeak = 0x5B05;
constexpr uint16_t kAe50Hz = 0x5B06;
constexpr uint16_t kAe60Hz = 0x5B07;
constexpr Reg32 kAeMinTime{0x5B09, 0x5B08};
constexpr Reg32 kAeMaxTime{0x5B0C, 0x5B0B};
constexpr uint16_t kAeMinGain = 0x5B0E;
constexpr uint16_t kAeMaxGain = 0x5B10;
constexpr uint16_t kAeThreshold = 0x5B14;
constexpr uint16_t kAeOverPolicy = 0x5B15;
constexpr uint16_t kAeTimeDamp = 0x5B16;
constexpr uint16_t kAeGainDamp = 0x5B17;

// Spreads consecutive values over registers one stride apart: three gains from 0xD400 go to
// 0xD400, 0xD600 and 0xD800. Negative values are stored in two's complement, so -1 becomes 0xFFFF.
RegList IspRun(uint16_t first, std::span<const int32_t> values) {
  RegList list;
  for (const int32_t value : values) {
    list.Add(first, static_cast<uint16_t>(value));
    first += kIspStride;
  }
  return list;
}

bool IsTracing() { return HasPrivateFlag(PrivateFlag::kHardwareTrace); }

// The log has the order x, width, y, height, whereas `WriteIspWindow` writes x, y, width, height.
void LogWindow(const char* name, uint32_t mask, const IspWindow& window) {
  LOG_MASK(mask, name, "%hu, %hu, %hu, %hu", window.x, window.width, window.y, window.height);
}

// Logs before writing, so the log also shows a value whose write failed.
HRESULT WriteLogged(CUsb& device, const char* name, uint16_t address, uint16_t value) {
  LOG_DEBUG(name, "%hu", value);
  return device.Write(address, value);
}

HRESULT Switch(CUsb& device, const char* name, uint16_t address, bool on) {
  LOG_DEBUG(name, "%s", BoolText(on));
  return device.Write(address, on);
}

}  // namespace

bool CUsb::IsIspConfiguredOn() const {
  const Implcfg& config = Config();
  // An explicit 1 or -1 forces the processor on or off. Any other setting follows the output
  // format: on for processed output, off for raw, but on again for raw when `rawNegative` is set.
  if (config.ispEnable == 1 || config.ispEnable == -1) return config.ispEnable == 1;
  return !config.raw || config.rawNegative;
}

HRESULT CUsb::bIspSetup(uint16_t bayer, uint16_t demosaic) {
  // Held over the four writes so that no other thread sees or changes a half-finished setup. The
  // first failure ends the sequence, and the registers after it keep their old values.
  const auto lock = Lock();
  RETURN_IF_FAILED(bIspEn(IsIspConfiguredOn()));
  // Gamma is enabled even when the processor itself is configured off; its table comes separately
  // through `bIspSetGamma`.
  RETURN_IF_FAILED(Switch(*this, "IspEnGamma", kIspGammaEnable, true));
  RETURN_IF_FAILED(WriteLogged(*this, "IspSetBayer", kIspBayer, bayer));
  return WriteLogged(*this, "IspSetDebayer", kIspDemosaic, demosaic);
}

HRESULT CUsb::bIspEn(bool on) { return Switch(*this, "bIspEn", kIspEnable, on); }
HRESULT CUsb::IspEnWB() { return Switch(*this, "IspEnWB", kIspWbEnable, true); }
HRESULT CUsb::IspEnMatrix() { return Switch(*this, "IspEnMatrix", kIspMatrixEnable, true); }

HRESULT CUsb::bIspSetWB(std::span<const int32_t, 3> gains) {
  // The gains appear in the log only under the hardware trace flag; otherwise just the call is
  // noted.
  if (IsTracing()) {
    LOG_DEBUG("bIspSetWB", "%d, %d, %d", gains[0], gains[1], gains[2]);
  } else {
    LOG_DEBUG("bIspSetWB");
  }
  return WriteRegTable(IspRun(kIspWbGains, gains));
}

HRESULT CUsb::bIspSetBB(std::span<const uint16_t, 3> offsets) {
  LOG_DEBUG("bIspSetBB", "%hu, %hu, %hu", offsets[0], offsets[1], offsets[2]);
  // Nothing is sent: the call is logged and refused, so the caller has to handle black balance
  // itself.
  return E_NOTIMPL;
}

HRESULT CUsb::bIspSetMatrix(std::span<const double, 9> matrix) {
  std::array<int32_t, 9> fixed{};
  // Scales, clamps to the signed 16-bit range and truncates toward zero: 1.5 becomes 1534 and -0.5
  // becomes -511, while 40.0 saturates at 32767. A NaN compares false, so `std::max` keeps its
  // first argument and the result is -32768. With the arguments swapped the NaN would reach the
  // cast, which is undefined.
  std::ranges::transform(matrix, fixed.begin(), [](double coefficient) {
    // Written so that a NaN, which an application can pass, becomes a number too.
    return static_cast<int32_t>(std::min(32767.0, std::max(-32768.0, coefficient * kMatrixUnity)));
  });
  if (IsTracing()) {
    LOG_DEBUG("bIspSetMatrix", "%f, %f, %f, %f, %f, %f, %f, %f, %f", matrix[0], matrix[1], matrix[2], matrix[3],
              matrix[4], matrix[5], matrix[6], matrix[7], matrix[8]);
    LOG_DEBUG("bIspSetMatrix", "%d, %d, %d, %d, %d, %d, %d, %d, %d", fixed[0], fixed[1], fixed[2], fixed[3], fixed[4],
              fixed[5], fixed[6], fixed[7], fixed[8]);
  } else {
    LOG_DEBUG("bIspSetMatrix");
  }
  return WriteRegTable(IspRun(kIspMatrix, fixed));
}

HRESULT CUsb::bIspSetGamma(std::span<const uint16_t> table, uint8_t bitDepth) {
  // The depth is tested first because a shift by 64 or more would be undefined. A longer table is
  // accepted, and its surplus entries are ignored.
  if (bitDepth > 16 || table.size() < (size_t{1} << bitDepth)) return E_INVALIDARG;
  const size_t entries = size_t{1} << bitDepth;
  LOG_DEBUG("bIspSetGamma", "bitdepth = %u, n = %u", bitDepth, static_cast<unsigned>(entries));

  // Keeps the blocks of one table together. A failure midway leaves the blocks already sent in the
  // device, so the whole table has to be sent again.
  const auto lock = Lock();
  for (size_t first = 0; first < entries; first += kGammaBlockEntries) {
    // The device takes whole blocks only, so a short table is padded.
    std::array<uint8_t, kGammaBlockEntries * sizeof(uint16_t)> block{};
    // With 8 bits the single block holds 256 entries and 768 zeros; the limit keeps the copy from
    // running past the table.
    std::memcpy(block.data(), &table[first], std::min(kGammaBlockEntries, entries - first) * sizeof(uint16_t));
    // For 16 bits the index counts blocks, from 0x2200 to 0x223F. For smaller depths it advances
    // by 0x200 a block, so the four blocks of a 12-bit table go to 0x2200, 0x2400, 0x2600 and
    // 0x2800.
    const auto index = static_cast<uint16_t>(kGammaIndex + (bitDepth == 16 ? first / kGammaBlockEntries : first / 2));
    RETURN_IF_FAILED(SendWhole({.request = request::kWriteBlock, .index = index}, block));
  }
  return S_OK;
}

HRESULT CUsb::WriteIspWindow(uint16_t firstRegister, const IspWindow& window) {
  // Horizontal values are in units of four pixels and vertical ones in lines: x = 640 and width =
  // 320 are written as 160 and 80. Remainders are dropped.
  const int32_t values[] = {window.x / 4, window.y, window.width / 4, window.height};
  return Write(FwLevel() > kLastLevelWithoutBulkWindows ? Send::Pairs : Send::Singles, IspRun(firstRegister, values));
}

HRESULT CUsb::bIspSetAERect(const IspWindow& window) {
  LogWindow("bIspSetAERect", PrivateFlag::kDebugLines, window);
  return WriteIspWindow(kIspAeWindow, window);
}

HRESULT CUsb::bIspSetAWBRect(const IspWindow& window) {
  LogWindow("bIspSetAWBRect", PrivateFlag::kErrorLines, window);
  return WriteIspWindow(kIspAwbWindow, window);
}

HRESULT CUsb::bIspSetABBRect(const IspWindow& window) {
  LogWindow("bIspSetABBRect", PrivateFlag::kDebugLines, window);
  // As with `bIspSetBB`, the window is logged but not sent.
  return E_NOTIMPL;
}

HRESULT CUsb::bEnableLevelRange(bool on) {
  LOG_DEBUG("bEnableLevelRange", "%d", on);
  return bWriteRegBulk({{kLevelRangeEnable, on}});
}

HRESULT CUsb::bWriteLevelRange(uint16_t mode, const Rect* area, const DeviceLevels* levels) {
  if (!GetModel().IsMono()) return E_NOTIMPL;

  // Without an area the requested region is measured, and an empty rectangle from either source
  // means the whole frame.
  Rect measured = area ? *area : RequestedRoi();
  if (measured.IsNull()) measured = Rect::FromSize(GetResolution());
  if (const int step = bLevelRangeCount(); step > 1) {
    // Left is rounded up and right down to a multiple of the step, so the area never grows beyond
    // the request: with a step of 16, 10 to 100 becomes 16 to 96.
    measured.left = (measured.left + step - 1) / step * step;
    measured.right = measured.right / step * step;
  }
  // Without levels both limits are sent as 0.
  const uint32_t low = levels ? levels->low[kGreyChannel] : 0;
  const uint32_t high = levels ? levels->high[kGreyChannel] : 0;
  const auto [first, second] = bAreaSplit(measured);
  // Entry by entry this matches `kLevelRangeRegisters`, so the two must be changed together. The
  // 64-bit type takes signed coordinates and unsigned counts alike without narrowing.
  const std::array<int64_t, kLevelRangeRegisters.size()> values{mode,
                                                                low,
                                                                low,
                                                                low,
                                                                low,
                                                                high,
                                                                high,
                                                                high,
                                                                high,
                                                                measured.left,
                                                                measured.top,
                                                                measured.Width(),
                                                                measured.Height(),
                                                                first >> 16,
                                                                first,
                                                                second >> 16,
                                                                second};

  RegList list;
  for (unsigned i = 0; i < values.size(); ++i) {
    // Keeps the low 16 bits, which is why a count is listed shifted and then whole: 0x00012345
    // goes out as 0x0001 and 0x2345.
    const auto value = static_cast<uint16_t>(values[i]);
    LOG_DEBUG_TRACE("bWriteLevelRange", "arr[%u] = %04x, %hu", i, kLevelRangeRegisters[i], value);
    list.Add(kLevelRangeRegisters[i], value);
  }
  return bWriteRegBulk(list);
}

HRESULT CUsb::bSetDynamicDefect(int32_t t1, int32_t t2) {
  LOG_DEBUG("bSetDynamicDefect", "%d, %d", t1, t2);
  // Two zeros switch the correction off and leave its thresholds as they were.
  if (t1 == 0 && t2 == 0) return Write(kDynamicDefectEnable, 0);
  // The first threshold is sent as its reciprocal in units of 1/10000, so 50 becomes 200 and a
  // larger `t1` gives a smaller number. A zero `t1` beside a nonzero `t2` is sent as 0, which
  // avoids the division.
  return WriteRegTable({{kDynamicDefectEnable, 1},
                        {kDynamicDefectRatio, static_cast<uint16_t>(t1 == 0 ? 0 : 10000 / t1)},
                        {kDynamicDefectLevel, static_cast<uint16_t>(t2)}});
}

HRESULT CUsb::bSetAEMode(uint8_t mode) { return WriteLogged(*this, "bSetAEMode", kAeMode, mode); }
HRESULT CUsb::bSetAETarget(uint16_t target) { return WriteLogged(*this, "bSetAETarget", kAeTarget, target); }
HRESULT CUsb::bSetAEPolicy(uint8_t policy) { return WriteLogged(*this, "bSetAEPolicy", kAePolicy, policy); }
HRESULT CUsb::bSetAEPeak(uint8_t peak) { return WriteLogged(*this, "bSetAEPeak", kAePeak, peak); }

HRESULT CUsb::bSetAEThreshold(uint8_t threshold) {
  return WriteLogged(*this, "bSetAEThreshold", kAeThreshold, threshold);
}

HRESULT CUsb::bSetAEOverThreshold(uint16_t threshold) {
  return WriteLogged(*this, "bSetAEOverThreshold", kAeOverThreshold, threshold);
}

HRESULT CUsb::bSetAEOverPolicy(uint16_t policy) {
  return WriteLogged(*this, "bSetAEOverPolicy", kAeOverPolicy, policy);
}

HRESULT CUsb::bSetAETimeRange(uint32_t min, uint32_t max) {
  LOG_DEBUG("bSetAETimeRange", "%u, %u", min, max);
  // Each limit is spread over two registers, and the high one gets the value shifted down by 16: 1
  // for a limit of 100000.
  return WriteRegTable(
      {{kAeMinTime.low, min}, {kAeMinTime.high, min >> 16}, {kAeMaxTime.low, max}, {kAeMaxTime.high, max >> 16}});
}

HRESULT CUsb::bSetAEGainRange(uint16_t min, uint16_t max) {
  LOG_DEBUG("bSetAEGainRange", "%hu, %hu", min, max);
  return WriteRegTable({{kAeMinGain, min}, {kAeMaxGain, max}});
}

HRESULT CUsb::bSetAEDamp(uint16_t time, uint16_t gain) {
  LOG_DEBUG("bSetAEDamp", "%hu, %hu", time, gain);
  return WriteRegTable({{kAeTimeDamp, time}, {kAeGainDamp, gain}});
}

HRESULT CUsb::bSetHz(uint8_t mainsCode) {
  LOG_DEBUG("bSetHz", "%d", mainsCode);
  // Both registers are written each time, so choosing one frequency clears the other. Code 1
  // selects 50 Hz and code 0 selects 60 Hz; any other code clears both.
  return WriteRegTable({{kAe50Hz, mainsCode == 1}, {kAe60Hz, mainsCode == 0}});
}

}  // namespace orvex
