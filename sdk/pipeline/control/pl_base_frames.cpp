// The doors through which frames enter the engine, and the corrections that go with them.

#include <cstring>
#include <new>

#include "sdk/device/gps_record.h"
#include "sdk/kernels/binning.h"
#include "sdk/kernels/samples.h"
#include "sdk/kernels/unpack.h"
#include "sdk/pipeline/control/control_support.h"
#include "sdk/pipeline/defects/defect_store.h"
#include "sdk/pipeline/engine/renderer.h"

namespace orvex {
namespace {

constexpr size_t kFrameAlignment = 256;
/// Room behind the samples of a still for its trailer, in pixels.
constexpr size_t kTrailerPixels = 8192;
/// Frames that carry no information are logged this far apart.
constexpr uint32_t kQuietLogInterval = 100;
/// The first level range after the request may still be that of the old mode.
constexpr uint32_t kLevelReportToSave = 2;

/// By `CalibrationKind`.
constexpr std::array kCalibrationEvents{ORVEX_EVENT_FFC, ORVEX_EVENT_DFC, ORVEX_EVENT_FPNC};

bool CoversFrame(const Rect& region, Size frame) {
  return region.IsNull() || (region.Width() >= frame.width && region.Height() >= frame.height);
}

ImageView<uint16_t> DeepSamples(void* data, Size size) {
  return ImageView<uint16_t>::Packed(static_cast<uint16_t*>(data), size.width, size.height);
}

void Unpack(const FrontBuffer& frame, Size size) {
  const auto [width, height] = size;
  if (frame.format == PixelFormat::Raw10Pack) UnpackRaw10Pack(frame.data, frame.trailerLength, width, height);
  if (frame.format == PixelFormat::Raw14Pack) UnpackRaw14Pack(frame.data, frame.trailerLength, width, height);
  if (frame.format == PixelFormat::Raw12Pack) {
    UnpackRaw12Pack(frame.data, frame.trailerLength, width, height, AllowedSimd());
  }
}

std::optional<RgbMode> ModeWithBits(int bits) {
  for (size_t mode = 0; mode < kRgbModeTraits.size(); ++mode) {
    if (BitsPerPixel(static_cast<RgbMode>(mode)) == bits) return static_cast<RgbMode>(mode);
  }
  return std::nullopt;
}

void LogFrame(uint32_t count, const FrameInfoExt& info) {
  const auto timestamp = static_cast<unsigned long long>(info.timestamp);
  if (info.flag & ORVEX_FRAMEINFO_GPS) {
    const OrvexGps& gps = info.gps;
    LOG_VERBOSE("GrabFrame",
                "%u, seq = %u, ts = %llu, utcstart = %s, utcend = %s, longitude = %.6f, latitude = %.6f, "
                "altitude = %.3f, satellite = %hu",
                count, info.seq, timestamp, FormatUtcTime(gps.utcstart).c_str(), FormatUtcTime(gps.utcend).c_str(),
                gps.longitude / 1e6, gps.latitude / 1e6, gps.altitude / 1e3, gps.satellite);
  } else if (info.flag & ORVEX_FRAMEINFO_AUTOFOCUS) {
    LOG_VERBOSE("GrabFrame", "%u, seq = %u, ts = %llu, fv = %llu, lum = %u", count, info.seq, timestamp,
                static_cast<unsigned long long>(info.fv), info.lum);
  } else if (info.flag & (ORVEX_FRAMEINFO_SEQ | ORVEX_FRAMEINFO_TIMESTAMP)) {
    LOG_VERBOSE("GrabFrame", "%u, seq = %u, ts = %llu", count, info.seq, timestamp);
  } else if (count % kQuietLogInterval == 0) {
    LOG_VERBOSE("GrabFrame", "%u", count);
  }
}

/// A frame for which there is no working memory fails; it must not end the process from one of our threads.
template <typename Process>
bool UnlessOutOfMemory(const Process& process) {
  try {
    return process();
  } catch (const std::bad_alloc&) {
    LOG_ERROR("DoPipeLine", "out of memory");
    return false;
  }
}

}  // namespace

void PlBase::InitFrameInfo(FrontBuffer& frame) {
  const uint8_t binning = device_.GetBinning();
  frame.data = frame.buffer;
  frame.isStill = false;
  frame.binFactor = binning & kBinFactorMask;
  frame.binMethod = binning & kBinMethodMask;
  frame.trailerLength = 0;

  // The mark is taken first, so that a region which moves meanwhile is written before the next frame.
  const bool regionMoved = model_.IsUsb() && device_.TakeRoiPending();
  frame.roi = device_.RequestedRoi();
  frame.frameRect = device_.EffectiveRoi();
  if (regionMoved) device_.bWriteRoi(frame.frameRect);

  const Size whole = device_.GetBinSize();
  frame.roiActive = !CoversFrame(frame.roi, whole);
  frame.frameRectActive = frame.roiActive && !CoversFrame(frame.frameRect, whole);
  frame.format = GetPixelFormat();
  frame.info = {};
}

int PlBase::GrabFrame(FrontBuffer& frame, Size size, Event& stop) {
  const int result = device_.GrabRaw(frame, size, stop);
  if (result > 0) {
    LogFrame(++frameCount_, frame.info);
  } else {
    LOG_VERBOSE("GrabFrame", "%d", result);
  }
  return result;
}

void PlBase::DoAutoExposure(FrontBuffer& frame) {
  if (!IsPacked(frame.format)) CalDefectFrame(frame);
  const auto engine = Live();
  if (!engine || BitDepth(frame.format) != engine->Config().SampleDepth()) return;
  if (!device_.IsVideoMode() && !state_.Get(&ControlState::aeInTrigger)) return;

  const auto roi = frame.frameRectActive ? std::optional(AsDisplayed(frame.frameRect)) : std::nullopt;
  if (engine->Config().DeviceExposes()) {
    FollowDeviceExposure(*engine, frame, roi ? roi->Extent() : engine->Config().size);
  } else {
    SearchExposure(*engine, frame, roi);
  }
}

void PlBase::CalDefectFrame(FrontBuffer& frame) {
  // The tables count unbinned pixels, and mean nothing in a frame that the sensor has binned.
  const Size whole = device_.GetResolution();
  if (device_.GetBinSize() != whole) return;
  RepairListedDefects(frame, GetResIndex(), IsIspAllowed(cfg_),
                      frame.frameRectActive ? frame.frameRect : Rect::FromSize(whole));
}

void PlBase::RepairListedDefects(FrontBuffer& frame, uint8_t res, bool isp, const Rect& area) {
  const auto engine = Live();
  if (!engine || Options().enableDefect == 0 || (engine->Settings().Get(&PlSettings::flags) & PlFlagDefect) == 0)
    return;
  defects_->Repair(frame.data, {res, state_.Get(&ControlState::skip), isp, frame.format, area});
}

void PlBase::RemoveZeroOffset(FrontBuffer& frame, Size size) {
  if (model_.zeroOffset != 0 && IsDeepRaw(frame.format) && state_.Get(&ControlState::zeroOffset) &&
      !device_.Supports(Capability::ZeroOffset)) {
    SubtractLevel(DeepSamples(frame.data, size), model_.zeroOffset, AllowedSimd());
  }
  if (frame.binFactor > 1) {
    SoftBin(frame.data, size.width, size.height, frame.binFactor, static_cast<BinMethod>(frame.binMethod), frame.format,
            !model_.IsMono(), AllowedSimd());
  }
}

void PlBase::PadRawSamples(void* samples, PixelFormat format, Size size) const {
  const int shift = 16 - BitDepth(format);
  if (IsDeep(format) && shift > 0 && state_.Get(&ControlState::zeroPadding)) {
    ShiftBits16(DeepSamples(samples, size), shift, AllowedSimd());
  }
}

bool PlBase::ProcessVideo(const VideoFrame& frame) {
  const auto engine = Live();
  if (!engine || engine->Config().pixelFormat != GetPixelFormat()) return false;
  if (model_.IsMono() && model_.Has(ModelFlag::HardwareLevelRange)) {
    if (const auto levels = TrailerOf(frame, engine->Config()).Levels()) TakeDeviceLevels(levels->low, levels->high);
  }
  return UnlessOutOfMemory([&] { return engine->ProcessVideo(frame); });
}

void PlBase::TakeDeviceLevels(uint8_t lowLevel, uint8_t highLevel) {
  const auto low = AllChannels(lowLevel);
  const auto high = AllChannels(highLevel);
  SetLevelRange(low.data(), high.data());
  RaiseEvent(ORVEX_EVENT_LEVEL_RANGE);
  if (state_.Get(&ControlState::levelRangeMode) != kLevelRangeOnce || ++levelRangeReports_ != kLevelReportToSave)
    return;
  LOG_DEBUG("SaveLevelRange", "%s", DescribeLevels(low.data(), high.data()).c_str());
  cfg_.putLevelRange(kLevelRangeManual, low.data(), high.data());
}

StillResult PlBase::GrabStill(void* image, void* rawCopy, bool isp, int outputBits, Event& stop, uint8_t res) {
  StillResult still;
  if (res >= model_.previewCount) return still;
  const ResolutionRecord& resolution = model_.resolutionTable[res];
  const Size size{static_cast<int32_t>(resolution.width), static_cast<int32_t>(resolution.height)};
  const size_t bytes = (size.Area() + kTrailerPixels) * static_cast<size_t>(MaxBytesPerPixel());
  if (stillBuffer_.size() < bytes) stillBuffer_ = AlignedBuffer::TryAllocate(bytes, kFrameAlignment);
  if (stillBuffer_.empty()) return still;

  FrontBuffer frame;
  frame.data = frame.buffer = stillBuffer_.data();
  frame.capacity = static_cast<uint32_t>(stillBuffer_.size());
  frame.isStill = true;
  frame.format = GetPixelFormat();
  frame.info.width = resolution.width;
  frame.info.height = resolution.height;
  still.format = frame.format;
  do {
    still.result = GrabFrame(frame, size, stop);
  } while (still.result == kGrabNothing && !stop.IsSet());
  if (still.result <= 0) return still;

  Unpack(frame, size);
  RepairListedDefects(frame, res, isp, Rect::FromSize(size));
  still.result = ProcessStill(frame, image, rawCopy, outputBits, size) ? kGrabFrame : kGrabFailed;
  still.info = frame.info;
  still.info.flag |= ORVEX_FRAMEINFO_STILL;
  return still;
}

bool PlBase::ProcessStillBuffer(void* raw, void* image, void* rawCopy, int outputBits, Size size) {
  FrontBuffer frame;
  frame.data = static_cast<uint8_t*>(raw);
  frame.format = GetPixelFormat();
  Unpack(frame, size);
  return ProcessStill(frame, image, rawCopy, outputBits, size);
}

bool PlBase::ProcessStill(const FrontBuffer& frame, void* image, void* rawCopy, int outputBits, Size size) {
  const size_t rawBytes = size.Area() * static_cast<size_t>(BytesPerPixel(frame.format));
  if (rawCopy) std::memcpy(rawCopy, frame.data, rawBytes);
  if (!image) return true;
  if (outputBits == 0) {
    std::memcpy(image, frame.data, rawBytes);
    return true;
  }
  const auto engine = Live();
  const auto mode = ModeWithBits(outputBits);
  if (!engine || !mode || engine->Config().pixelFormat != frame.format) return false;
  return UnlessOutOfMemory([&] { return engine->ProcessStill(frame.data, image, *mode, size); });
}

template <typename Function>
void PlBase::InstallCallback(Callback<Function> FrameCallbacks::*which, Callback<Function> callback) {
  links_.Update([&](Links& links) { links.callbacks.*which = callback; });
  Edit(Live(), [&](EngineSettings& settings) { settings.callbacks.*which = callback; });
  // Last, and under no other lock: this waits for a call of the old callback that is running.
  callbackGate_->Install(which, callback);
}

void PlBase::SetProcessCallback(OrvexProcessCallback callback, void* context) {
  InstallCallback(&FrameCallbacks::process, {callback, context});
}

void PlBase::SetDemosaicCallback(OrvexDemosaicCallback callback, void* context) {
  InstallCallback(&FrameCallbacks::demosaic, {callback, context});
}

void PlBase::SetHistogramCallback(OrvexHistogramCallback callback, void* context, uint32_t mode) {
  InstallCallback(&FrameCallbacks::histogram, {callback, context});
  if (const auto engine = Live()) engine->RequestHistogram(mode);
}

void PlBase::SetHistogramStreamCallback(OrvexHistogramCallbackV2 callback, void* context) {
  InstallCallback(&FrameCallbacks::histogramStream, {callback, context});
  if (const auto engine = Live(); engine && context) engine->ResetHistogramStream();
}

void PlBase::RaiseCalibrationEvent(CalibrationKind kind) const {
  RaiseEvent(kCalibrationEvents[static_cast<size_t>(kind)]);
}

HRESULT PlBase::CalibrateOnce(CalibrationKind kind) {
  LOG_DEBUG(NamesOf(kind).once);
  const auto engine = Live();
  if (!engine) return E_UNEXPECTED;
  engine->CalibrationOf(kind).StartCapture();
  return S_OK;
}

HRESULT PlBase::SetCalibrationStatus(CalibrationKind kind, uint32_t value) {
  LOG_DEBUG(NamesOf(kind).setStatus, "%d", static_cast<int>(value));
  const auto engine = Live();
  if (!engine) return E_UNEXPECTED;
  const HRESULT result = engine->CalibrationOf(kind).SetStatus(value);
  if (value == Calibration::kDiscard && result == S_OK) RaiseCalibrationEvent(kind);
  return result;
}

HRESULT PlBase::GetCalibrationStatus(CalibrationKind kind, uint32_t& status) const {
  const auto engine = Live();
  if (!engine) return E_UNEXPECTED;
  status = engine->CalibrationOf(kind).Status();
  return S_OK;
}

void PlBase::ResetCalibrations() {
  for (const CalibrationKind kind : kCalibrationKinds) SetCalibrationStatus(kind, Calibration::kDiscard);
}

HRESULT PlBase::ExportCalibration(CalibrationKind kind, const std::filesystem::path& path) const {
  const auto engine = Live();
  return engine ? engine->CalibrationOf(kind).Export(path) : E_UNEXPECTED;
}

HRESULT PlBase::ImportCalibration(CalibrationKind kind, const std::filesystem::path& path) {
  const auto engine = Live();
  if (!engine) return E_UNEXPECTED;
  const EngineConfig& config = engine->Config();
  std::optional<ColourSites> sites;
  if (!config.IsMono() && !config.HasColorPixels()) {
    const Rect roi = AsDisplayed(device_.RequestedRoi());
    sites = ColourSites(config.bayerOrder, ChannelOrder::Bgr).From(roi.left, roi.top);
  }
  HRESULT result = E_OUTOFMEMORY;
  UnlessOutOfMemory([&] {
    result =
        engine->CalibrationOf(kind).Import(path, GetRoiSize(), config.HasColorPixels() ? kColorChannels : 1, sites);
    return true;
  });
  if (result == S_OK) RaiseCalibrationEvent(kind);
  return result;
}

std::string PlBase::SerialNumber() const { return model_.IsUsb() ? defects_->Serial() : device_.SerialNumber(); }
HRESULT PlBase::InitDefect() { return defects_->Load(); }
void PlBase::DefectClear() { defects_->Clear(); }
std::optional<std::vector<std::vector<OrvexPoint>>> PlBase::DefectPositions() const { return defects_->Positions(); }
HRESULT PlBase::WrDefect(const DefectTables* tables, uint32_t length) { return defects_->Write(tables, length); }

HRESULT PlBase::SetDefectEanble(bool on) {
  LOG_DEBUG("SetDefectEanble", "%d", on);
  if (IsReady() && device_.Supports(Capability::HwDefect)) device_.bSetDefectHw(on);
  return SetDefectSW(on);
}

HRESULT PlBase::SetDefectHW(bool on) {
  LOG_DEBUG("SetDefectHW", "%d", on);
  state_.Set(&ControlState::defectHw, on);
  return IsReady() && device_.Supports(Capability::HwDefect) ? device_.bSetDefectHw(on) : E_UNEXPECTED;
}

HRESULT PlBase::SetDefectSW(bool on) {
  LOG_DEBUG("SetDefectSW", "%d", on);
  LOG_DEBUG("PL_SetDefectEnable", "%d", on);
  return Edit(Live(), [&](EngineSettings& settings) { StoreFlag(settings, PlFlagDefect, on); });
}

void PlBase::SendDefectSwitch(const EngineSettings& settings) {
  if (!device_.Supports(Capability::HwDefect)) return;
  device_.bSetDefectHw((Options().enableDefect & kDefectByCamera) && settings.Has(PlFlagDefect) &&
                       state_.Get(&ControlState::defectHw));
}

HRESULT PlBase::SetDynamicDefect(uint16_t t1, uint16_t t2) {
  if (!kPercentBounds.Contains(t1) || !kPercentBounds.Contains(t2)) {
    LOG_ERROR("SetDynamicDefect", "out of range, %hu, %hu", t1, t2);
    return E_INVALIDARG;
  }
  const HRESULT result = Edit(Live(), [&](EngineSettings& settings) {
    if (settings.defectT1 == t1 && settings.defectT2 == t2) return S_FALSE;
    settings.defectT1 = static_cast<uint8_t>(t1);
    settings.defectT2 = static_cast<uint8_t>(t2);
    return S_OK;
  });
  LOG_DEBUG("PL_SetDynamicDefect", "%s%hu, %hu", result == S_FALSE ? "sfalse, " : "", t1, t2);
  return result == S_OK && device_.Supports(Capability::DynamicDefect) ? device_.bSetDynamicDefect(t1, t2) : result;
}

}  // namespace orvex
