// The settings and readings of a network camera that are more than one plain put.

#include <algorithm>
#include <cmath>

#include "sdk/base/options.h"
#include "sdk/device/multi_roi.h"
#include "sdk/gige/device/network_device.h"
#include "sdk/gige/wire/trailer.h"

namespace orvex::gige {
namespace {

/// Admission has refused every unknown code.
std::vector<PixelFormat> ToFormats(const Bytes& codes) {
  std::vector<PixelFormat> formats;
  for (const uint8_t code : codes) formats.push_back(static_cast<PixelFormat>(code));
  return formats;
}

/// Fits one direction of a window to the camera's grid. Every window is even already.
void FitSpan(int32_t& low, int32_t& high, int32_t lowStep, int32_t highStep) {
  if (lowStep > 2) low -= low % lowStep;
  if (highStep > 2) high += (highStep - high % highStep) % highStep;
}

void WidenSpan(int32_t& low, int32_t& high, int32_t least, int32_t limit) {
  if (least > 2 && high - low < least) {
    if (low < limit - high) {
      high = low + least;
    } else {
      low = high - least;
    }
  }
  // Whatever numbers the camera gave, the window must not leave the frame.
  low = std::max(low, 0);
  high = std::min(high, limit);
}

}  // namespace

HRESULT GImpl::bSetTec(bool on) { return PutIf(record_.Has(ModelFlag::Tec), Para::Tec, {on}); }

HRESULT GImpl::bSetLightSource(uint16_t level) {
  return record_.Has(ModelFlag::LightSource) ? PutAnnounced(Para::LightSource, {level}) : E_NOTIMPL;
}

HRESULT GImpl::bSetLEDState(uint16_t led, uint16_t state, uint16_t period) {
  return PutAnnounced(Para::LedState, {led, state, period});
}

HRESULT GImpl::bSetHdrKb(uint16_t k, uint16_t b) {
  RETURN_IF_FAILED(Put(Para::HdrK, {k}));
  return Put(Para::HdrB, {b});
}

HRESULT GImpl::bSetCG(uint8_t mode) {
  const ParamRange* range = record_.find_param(Para::ConversionGain);
  if (!range || !record_.Has(ModelFlag::ConversionGain | ModelFlag::ConversionGainHdr)) return E_NOTIMPL;
  return mode < range->min || mode > range->max ? E_INVALIDARG : Put(Para::ConversionGain, {mode});
}

HRESULT GImpl::bSetLowNoise(bool /*apply*/) {
  RETURN_IF_FAILED(PutIf(record_.Has(ModelFlag::LowNoise), Para::LowNoise, {Host().Settings().lowNoise}));
  if (Timing().LowNoiseLists()) ResendFrameRate();
  return S_OK;
}

HRESULT GImpl::bResetDefect() { return PutIf(Supports(Capability::HwDefect), Para::Defect, {1}); }

// ---- Triggers, the sequencer and events ----

HRESULT GImpl::bSetTrigger(TriggerMode /*previous*/) {
  const TriggerMode mode = GetTriggerMode();
  const HRESULT result = Put(Para::TriggerMode, {static_cast<uint32_t>(mode)});
  if (mode > TriggerMode::Software && GetTriggerSource() < kSoftwareTriggerSource) {
    Put(Para::TriggerSource, {GetTriggerSource()});
  }
  Put(Para::TriggerMix, {GetTriggerMix()});
  return open_ ? result : S_OK;
}

HRESULT GImpl::bGetSequencer(bool& on) { return GetAnnounced(Para::Sequencer, on); }

HRESULT GImpl::bSetSequencerNumber(uint16_t count) {
  return PutIf(Announces(Para::Sequencer), Para::SequencerNumber, {count});
}

HRESULT GImpl::bSetSequencerExpoTime(uint16_t index, uint32_t time) {
  return PutIf(Announces(Para::Sequencer), Para::SequencerExpoTime, {index, time});
}

HRESULT GImpl::bSetSequencerExpoGain(uint16_t index, uint16_t gain) {
  return PutIf(Announces(Para::Sequencer), Para::SequencerExpoGain, {index, gain});
}

int GImpl::bGetHwEvent(uint16_t /*type*/) {
  bool enabled = false;
  RETURN_IF_FAILED(record_.Has(ModelFlag::Heartbeat) ? Get(Para::HwEvent, enabled) : E_NOTIMPL);
  return enabled;
}

HRESULT GImpl::bSetHwEvent(uint16_t type, bool on) {
  return PutIf(record_.Has(ModelFlag::Heartbeat), Para::HwEvent, {type, on});
}

// ---- Readings ----

HRESULT GImpl::bGetTemperature(int16_t& temperature) {
  int32_t reading = 0;
  RETURN_IF_FAILED(record_.Has(ModelFlag::Temperature) ? Get(Para::Temperature, reading) : E_NOTIMPL);
  if (reading <= kAbsoluteZero) return E_FAIL;
  temperature = static_cast<int16_t>(reading);
  return S_OK;
}

int GImpl::bGetTecVoltage() {
  int32_t voltage = 0;
  Get(Para::TecVoltage, voltage);
  return std::max(voltage, 0);
}

uint32_t GImpl::AnnouncedOrZero(Para para) {
  uint32_t value = 0;
  GetAnnounced(para, value);
  return value;
}

HRESULT GImpl::bReadReg(uint16_t address, uint16_t& value) {
  uint32_t word = 0;
  RETURN_IF_FAILED(GetWord(Para::ReadRegister, address, word));
  value = static_cast<uint16_t>(word);
  return S_OK;
}

int GImpl::bGetValueD() {
  if (!Announces(Para::Gps) || !record_.HasTrailerField(kTrailerGps)) return 0;
  int32_t value = -1;
  Get(Para::Gps, value);
  return value;
}

// ---- The camera's image processor ----

HRESULT GImpl::bIspSetWB(std::span<const int32_t, 3> gains) {
  if (HasPrivateFlag(PrivateFlag::kHardwareTrace)) {
    LOG_DEBUG("bIspSetWB", "%d, %d, %d", gains[0], gains[1], gains[2]);
  } else {
    LOG_DEBUG("bIspSetWB");
  }
  return Put(Para::WhiteBalance, {Word(gains[0]), Word(gains[1]), Word(gains[2])});
}

HRESULT GImpl::bIspSetBB(std::span<const uint16_t, 3> offsets) {
  LOG_DEBUG("bIspSetBB", "%hu, %hu, %hu", offsets[0], offsets[1], offsets[2]);
  return Put(Para::BlackBalance, {offsets[0], offsets[1], offsets[2]});
}

HRESULT GImpl::bIspSetMatrix(std::span<const double, 9> m) {
  constexpr double kUnity = 1023;
  std::array<int16_t, 9> f;
  std::ranges::transform(m, f.begin(), [](double element) {
    return static_cast<int16_t>(std::fmin(std::fmax(element * kUnity, INT16_MIN), INT16_MAX));
  });
  if (HasPrivateFlag(PrivateFlag::kHardwareTrace)) {
    LOG_DEBUG("bIspSetMatrix", "%f, %f, %f, %f, %f, %f, %f, %f, %f", m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7],
              m[8]);
    LOG_DEBUG("bIspSetMatrix", "%hd, %hd, %hd, %hd, %hd, %hd, %hd, %hd, %hd", f[0], f[1], f[2], f[3], f[4], f[5], f[6],
              f[7], f[8]);
  } else {
    LOG_DEBUG("bIspSetMatrix");
  }
  return WriteBlock(Para::ColorMatrix, {reinterpret_cast<const uint8_t*>(f.data()), sizeof f});
}

HRESULT GImpl::bIspSetGamma(std::span<const uint16_t> table, uint8_t bitDepth) {
  LOG_DEBUG("bIspSetGamma", "bitdepth = %u, n = %u", unsigned{bitDepth}, static_cast<unsigned>(table.size()));
  if (table.empty()) return E_INVALIDARG;
  if (bitDepth <= 8) return WriteBlock(Para::Gamma, Bytes(table.begin(), table.end()));
  return WriteBlock(Para::Gamma, {reinterpret_cast<const uint8_t*>(table.data()), table.size_bytes()});
}

HRESULT GImpl::PutWindow(const char* logName, Para para, const IspWindow& window) {
  LOG_MASK(para == Para::AwbRect ? PrivateFlag::kErrorLines : PrivateFlag::kDebugLines, logName, "%hu, %hu, %hu, %hu",
           window.x, window.y, window.width, window.height);
  return Put(para, {window.x, window.y, window.width, window.height});
}

// ---- Frame rate ----

FrameTiming GImpl::Timing() const {
  return {record_, record_.resolutions[Host().ResolutionIndex()], Host().Settings(), EffectiveRoi()};
}

void GImpl::ResendFrameRate() {
  if (record_.Has(ModelFlag::PreciseFrameRate)) Host().SetPrecise(Host().Settings().precise);
}

HRESULT GImpl::bSetFrameRate(uint32_t precise) {
  return PutIf(record_.Has(ModelFlag::PreciseFrameRate), Para::FrameRate, {precise, Timing().gige_line_length()});
}

HRESULT GImpl::bSetBandwidth(uint8_t percent, bool reapplyRate) {
  RETURN_IF_FAILED(PutIf(record_.Has(ModelFlag::PreciseFrameRate), Para::Bandwidth, {percent}));
  if (reapplyRate) ResendFrameRate();
  return S_OK;
}

uint8_t GImpl::bGetOverclockMax() {
  const ParamRange* range = record_.find_param(Para::Overclock);
  return range ? static_cast<uint8_t>(range->max) : 0;
}

HRESULT GImpl::bSetOverclock(uint8_t level) {
  const ParamRange* range = record_.find_param(Para::Overclock);
  if (!range) return E_NOTIMPL;
  if (level > range->max) return E_INVALIDARG;
  RETURN_IF_FAILED(Put(Para::Overclock, {level}));
  ResendFrameRate();
  return S_OK;
}

// ---- Formats and regions ----

std::vector<PixelFormat> GImpl::bPixelFormatList() { return ToFormats(record_.listedFormats); }

std::vector<PixelFormat> GImpl::bEpfList(uint8_t resolution) {
  if (resolution >= record_.resolutions.size()) return {};
  return ToFormats(record_.resolutions[resolution].excludedFormats);
}

Rect GImpl::bAdjustRoi(const Rect& roi) {
  if (!record_.Has(ModelFlag::HardwareRoi)) return {};
  const Size whole = GetResolution();
  Rect fitted = roi;
  FitSpan(fitted.left, fitted.right, record_.roiFactors[0], record_.roiFactors[2]);
  FitSpan(fitted.top, fitted.bottom, record_.roiFactors[1], record_.roiFactors[3]);
  if (fitted.IsNull()) return Rect::FromSize(whole);
  WidenSpan(fitted.left, fitted.right, record_.roiMinimum[0], whole.width);
  WidenSpan(fitted.top, fitted.bottom, record_.roiMinimum[1], whole.height);
  return fitted;
}

HRESULT GImpl::bCalcRoiN(Rect& merged, std::span<const Rect> regions) {
  const auto step = [&](size_t index) {
    return record_.multiRoi.size() == 5 ? std::max<int32_t>(static_cast<int16_t>(record_.multiRoi[index]), 1) : 1;
  };
  return CalcRoiN(merged, regions, {step(1), step(2), step(3), step(4)});
}

/// The regions travel in the start datagram.
HRESULT GImpl::bWriteRoi(std::span<const Rect> /*regions*/, const Rect& /*merged*/) {
  bEvtCallback(ORVEX_EVENT_ROI);
  return S_OK;
}

}  // namespace orvex::gige
