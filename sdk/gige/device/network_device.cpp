/*
 * Joins the general camera interface to one network camera: settings go out as commands through
 * its channel, and pictures come back through a streaming engine. acquire must succeed before
 * commands or streaming work; bEng then starts the engine with the host's settings and buffers,
 * and Done receives each finished buffer and queues it for the host. Calls made while the camera
 * is closed fail or do nothing, and engine settings are ignored while no engine runs.
 */
#include "sdk/gige/device/network_device.h"

#include <algorithm>
#include <system_error>

#include "sdk/base/implcfg.h"
#include "sdk/base/options.h"
#include "sdk/device/gps_record.h"
#include "sdk/gige/wire/trailer.h"
#include "sdk/usb/accessories/af_controller.h"

namespace orvex::gige {
namespace {

using ull = unsigned long long;

/// The real-time mode in which only the newest frame counts.
constexpr uint32_t kNewestFrameOnly = 1;

// Rows are independent: one announced parameter is enough for a capability that several rows
// share, and ModeSeqTimestamp grants two.
constexpr std::pair<Para, Capability> kCapabilityOfParameter[] = {
    {Para::Sharpen, Capability::Sharpen},
    {Para::TailLight, Capability::TailLight},
    {Para::Denoise, Capability::Denoise},
    {Para::HwPercent, Capability::HwPercent},
    {Para::AntiShutter, Capability::AntiShutter},
    {Para::ExpoPostDelay, Capability::Delay},
    {Para::ExpoPreDelay, Capability::Delay},
    {Para::LinePreDelay, Capability::Delay},
    {Para::GlobalReset, Capability::GlobalReset},
    {Para::LowPower, Capability::LowPower},
    {Para::ReadoutMode, Capability::Readout},
    {Para::HdrK, Capability::HdrKb},
    {Para::HdrB, Capability::HdrKb},
    {Para::HdrThreshold, Capability::HdrKb},
    {Para::OemId, Capability::OemId},
    {Para::Cds, Capability::Cds},
    {Para::ResetSeqTimestamp, Capability::ResetSeqTimestamp},
    {Para::ModeSeqTimestamp, Capability::ResetSeqTimestamp},
    {Para::ModeSeqTimestamp, Capability::ModeSeqTimestamp},
    {Para::TriggerCancelMode, Capability::TriggerCancelMode},
    {Para::MechanicalShutter, Capability::MechanicalShutter},
    {Para::Uptime, Capability::Uptime},
    {Para::BitRange, Capability::BitRange},
    {Para::BlacklevelAuto, Capability::BlacklevelAuto},
    {Para::DynamicDefect, Capability::DynamicDefect},
    {Para::AeMode, Capability::AutoExposure},
};

constexpr std::pair<Feature, Capability> kCapabilityOfFeature[] = {
    {Feature::HostLut, Capability::HostLut},
    {Feature::LoopTrigger, Capability::LoopTrigger},
    {Feature::HwDefect, Capability::HwDefect},
    {Feature::BlackBalance, Capability::BlackBalance},
    {Feature::ExpoActiveMode, Capability::ExpoActiveMode},
};

// The branches go from the most specific data to the least, so a frame with GPS data is logged as
// such even if other flags are set.
void LogFrame(const FrameInfoExt& info, uint32_t length, ByteSpan trailer) {
  constexpr size_t kDebugWordsOffset = 24;
  ByteReader debug(trailer);
  debug.Skip(kDebugWordsOffset);
  // Braces fix the order of the three reads. They need a trailer of 24 + 3 * 8 = 48 bytes; with a
  // shorter one Ok() is false and the words are not logged.
  const std::array<ull, 3> words{debug.Le<uint64_t>(), debug.Le<uint64_t>(), debug.Le<uint64_t>()};

  if (info.flag & ORVEX_FRAMEINFO_GPS) {
    const OrvexGps& gps = info.gps;
    log_named("onframe",
              "len = %u, seq = %u, ts = %llu, utcstart = %s, utcend = %s, longitude = %.6f, latitude = %.6f, "
              "altitude = %.3f, satellite = %hu",
              length, info.seq, ull{info.timestamp}, FormatUtcTime(gps.utcstart).c_str(),
              FormatUtcTime(gps.utcend).c_str(), gps.longitude / 1e6, gps.latitude / 1e6, gps.altitude / 1e3,
              gps.satellite);
  } else if (info.flag & ORVEX_FRAMEINFO_AUTOFOCUS) {
    log_named("onframe", "len = %u, seq = %u, ts = %llu, fv = %llu, lum = %u", length, info.seq, ull{info.timestamp},
              ull{info.fv}, info.lum);
  } else if ((info.flag & (ORVEX_FRAMEINFO_SEQ | ORVEX_FRAMEINFO_TIMESTAMP)) == 0) {
    log_named("onframe", "len = %u", length);
  } else if (debug.Ok() && HasPrivateFlag(PrivateFlag::kGigeDebug)) {
    log_named("onframe", "len = %u, seq = %u, ts = %llu, debug = %llu, %llu, %llu", length, info.seq,
              ull{info.timestamp}, words[0], words[1], words[2]);
  } else {
    log_named("onframe", "len = %u, seq = %u, ts = %llu", length, info.seq, ull{info.timestamp});
  }
}

}  // namespace

// The record is fetched through camera_, as the parameter has already been moved from.
GImpl::GImpl(std::shared_ptr<GCam> camera, const Model& model, const Implcfg& config)
    : Cam(&model, &config), camera_(std::move(camera)), record_(camera_->Record()) {}

HRESULT GImpl::acquire(FrontBufferSource& frames) {
  // Set before the camera opens, because Done uses it without a check. The source must outlive the
  // streaming.
  frames_ = &frames;
  RETURN_IF_FAILED(camera_->open([this](uint32_t event, ByteSpan data) { bEvtCallback(event, data); }));
  // Set only after success, so release after a failed acquire does not close a camera that was
  // never opened.
  open_ = true;
  return S_OK;
}

void GImpl::release() {
  // The exchange makes a repeated release harmless: the camera is closed once for each successful
  // acquire.
  if (open_.exchange(false)) camera_->close();
}

HRESULT GImpl::StartStream(uint8_t resolution) {
  Host().InitPipeLineStep1(resolution);
  bSetTrigger(GetTriggerMode());
  if (record_.Has(ModelFlag::Isp)) bIspEn(true);
  // The pause is lifted last, after the set-up steps. Only this write decides the result; those of
  // the trigger and ISP calls are not looked at.
  return Put(Para::Pause, {0});
}

HRESULT GImpl::bEng(std::span<FrontBuffer* const> frames) {
  if (!open_) return E_UNEXPECTED;
  // An empty list of buffers is the request to stop.
  if (frames.empty()) return camera_->stop();

  // One copy serves both the stream request and the thread priority, so a change made meanwhile
  // cannot mix old and new values here.
  const DeviceSettings settings = Host().Settings();
  const RoiState roi = GetRoi();
  RETURN_IF_FAILED(camera_->start({
      .camera = record_,
      .adapter = camera_->Adapter(),
      .sink = *this,
      .session = camera_->channel().Session(),
      .dsize = camera_->PayloadSize(),
      .request = {Host().ResolutionIndex(), settings.pixelFormat, roi.effective, roi.list},
      .size = GetBinSize(),
      .waitPercent = WaitPercent(),
      .buffers = frames,
      .gigepdrvBusy = Config().gigepdrvBusy,
  }));
  PutThreadPriority(settings.threadPriority);
  // S_FALSE passes for success in FAILED() but can be told from the S_OK of a plain success.
  return S_FALSE;
}

HRESULT GImpl::cycle(std::span<FrontBuffer* const> frames) {
  // The local shared pointer keeps the engine alive for the call even if another thread stops the
  // stream.
  const std::shared_ptr<GEng> engine = Engine();
  return engine ? engine->cycle(frames) : E_UNEXPECTED;
}

bool GImpl::interrupt_grab(bool enter) {
  const std::shared_ptr<GEng> engine = Engine();
  return engine && engine->interrupt_grab(enter);
}

void GImpl::StopStream() {
  if (open_) camera_->stop();
}

void GImpl::Done(FrontBuffer& frame, uint32_t length) {
  // Length 0 means that no usable picture came. The buffer is still queued, marked as failed, so
  // that it is not lost to the source.
  if (length != 0) {
    const ByteSpan received(frame.data, length);
    // Comes first because it fills frame.info, which the log reads below.
    if (frame.trailerLength != 0) read_trailer(frame.info, record_, received);
    // The trailer is the tail of the received bytes: with 1000 received and a trailer of 48, it is
    // bytes 952 to 999. So `length` has to include it.
    if (HasPrivateFlag(PrivateFlag::kLevelVerbose)) LogFrame(frame.info, length, received.last(frame.trailerLength));
    Host().DoAutoExposure(frame);
  }
  // Last, since the buffer is handed on here and must not be touched afterwards.
  frames_->Queue(frame, length != 0);
}

uint32_t GImpl::WaitPercent() const {
  // A value of its own wins only within 0 to 100; -1 or 101, for instance, falls through to the
  // rules below.
  if (const int own = waitPercent_; own >= 0 && own <= 100) return own;
  // Outside video mode the full 100 applies whatever the real-time setting says.
  if (!IsVideoMode()) return 100;
  return Host().Settings().realTime == kNewestFrameOnly ? 0 : Options().gvspWaitPercent;
}

void GImpl::PutEngine(EngineSetting setting, uint32_t value) {
  // Without an engine the value is dropped. The wait percentage is not lost by that, as bEng
  // passes it afresh at each start.
  if (const std::shared_ptr<GEng> engine = Engine()) engine->put(setting, value);
}

HRESULT GImpl::bPause(bool pause) {
  // The engine is told before the camera in both directions. The result is that of the camera's
  // command alone.
  PutEngine(EngineSetting::Pause, pause);
  return Put(Para::Pause, {pause});
}

HRESULT GImpl::bFlush() {
  PutEngine(EngineSetting::Flush, 0);
  return Put(Para::Flush, {1});
}

HRESULT GImpl::bSetRealtime(bool newestOnly) {
  // WaitPercent reads the stored real-time mode, not `newestOnly`, so the host's settings must
  // hold the new mode before this call.
  PutEngine(EngineSetting::WaitPercent, WaitPercent());
  return Put(Para::Realtime, {newestOnly});
}

// Null means a camera without autofocus. Only a system_error is turned into that; other exceptions
// reach the caller.
std::unique_ptr<Autofocus> GImpl::MakeAutofocus(IAF& camera, Clock& clock) {
  try {
    return std::make_unique<AfController>(camera, clock, true);
  } catch (const std::system_error& error) {
    // Without its thread the lens cannot be driven; the camera works on without it.
    LOG_ERROR("MakeAutofocus", "%s", error.what());
    return nullptr;
  }
}

Capabilities GImpl::bQueryCaps() const {
  Capabilities caps;
  // This assignment replaces the whole set, so it has to stay ahead of the loops that add to it.
  if (record_.ioLineCount != 0) caps = {Capability::TriggerMix, Capability::Sequencer, Capability::Uart};
  for (const auto& [para, capability] : kCapabilityOfParameter) {
    if (Announces(para)) caps.Add(capability);
  }
  for (const auto& [feature, capability] : kCapabilityOfFeature) {
    if (record_.Has(feature)) caps.Add(capability);
  }
  return caps;
}

HRESULT GImpl::WriteBlock(Para para, ByteSpan data, uint16_t extraMs) {
  return open_ ? camera_->channel().WriteBlock(para, data, extraMs) : E_UNEXPECTED;
}

int GImpl::ReadBlock(GCmd command, std::span<uint8_t> buffer) {
  if (!open_) return E_UNEXPECTED;
  // Overrides any limit the caller put in the command, so that the full length of the reply is
  // known.
  command.replyLimit = kWholeReply;
  const GRes reply = camera_->channel().get(std::move(command));
  RETURN_IF_FAILED(reply.result);
  std::copy_n(reply.data.begin(), std::min(reply.data.size(), buffer.size()), buffer.begin());
  // The length of the reply, not of what was copied: 100 bytes into a buffer of 64 copies 64 and
  // returns 100, so callers must cap it themselves. Failures are negative, as HRESULTs are.
  return static_cast<int>(reply.data.size());
}

HRESULT GImpl::GetWord(Para para, uint32_t argument, uint32_t& value) {
  return open_ ? camera_->channel().GetWord(para, argument, value) : E_UNEXPECTED;
}

}  // namespace orvex::gige
