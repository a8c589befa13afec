// The option families: the high byte of the id names the family, and the rest is an index.
#include <algorithm>

#include "sdk/camera/options/cells.h"

namespace orvex {
namespace option {
namespace {

// The low 24 bits are the index, the high byte the family: 0x05000003 is entry 3 of family
// 0x05000000. Each family id in the table must therefore have its low 24 bits clear, or it would
// never be found.
constexpr uint32_t kIndexBits = 0x00FFFFFF;
constexpr uint32_t kLastSequencerStep = 255;
// The highest position a put accepts, inclusive; the lowest is 1.
constexpr int32_t kLastMotorPosition = 702;
/// The index of the switch that decides whether the camera's events are read at all.
constexpr uint32_t kAllHardwareEvents = 0;
// Only these types can be switched one by one. A type missing from the list is refused with
// E_INVALIDARG on both put and get.
constexpr uint16_t kHardwareEvents[] = {
    ORVEX_EVENT_EXPOSURE_START, ORVEX_EVENT_EXPOSURE_STOP, ORVEX_EVENT_TRIGGER_ALLOWED,
    ORVEX_EVENT_DEVICE,         ORVEX_EVENT_TRIGGER_INPUT, Autofocus::kLensEvent,
};

// The index is unsigned, so this one comparison covers every bad index, and an empty list refuses
// them all.
template <typename Entry>
HRESULT GetEntry(const std::vector<Entry>& list, uint32_t index, int32_t& value) {
  return index < list.size() ? WriteRequired(&value, list[index]) : E_INVALIDARG;
}

// ---- The sequencer. Step 0 is the ordinary exposure. ----

HRESULT PutSequencerTime(CameraCore& camera, uint32_t step, int32_t value) {
  // The bits are read as unsigned, so a time above 2147483647 can travel as a negative int.
  const auto time = static_cast<uint32_t>(value);
  LOG_DEBUG(kPutOption, "sequencer expotime = %u, %u", step, time);
  const ExposureRange range = camera.pipeline.State().expoRange;
  // Comes before the capability test, so a bad step or time is E_INVALIDARG even on a camera
  // without a sequencer. The gain is checked in the opposite order.
  if (step > kLastSequencerStep || time < range.min || time > range.max) return E_INVALIDARG;
  if (!camera.device.Supports(Capability::Sequencer)) return E_NOTIMPL;
  return step == 0 ? camera.pipeline.SetExpoTime(time) : camera.pipeline.SetSequencerExpotime(step, time);
}

// The list starts with step 1, so step 3 is element 2. Step 0 has to be taken out first:
// subtracting 1 from it would wrap around to a huge index.
HRESULT GetSequencerTime(CameraCore& camera, uint32_t step, int32_t& value) {
  if (step == 0) return Read<&PlSettings::expoTime>(camera, value);
  return GetEntry(camera.pipeline.GetLists().sequencerExpoTimes, step - 1, value);
}

// Used as the read gate of the family and inside the put, so both directions agree on which
// cameras have it.
bool HasSequencerGain(CameraCore& camera) {
  return camera.model.HasGain() && camera.device.Supports(Capability::Sequencer);
}

HRESULT PutSequencerGain(CameraCore& camera, uint32_t step, int32_t value) {
  const Model& model = camera.model;
  if (!HasSequencerGain(camera)) return Logged(E_NOTIMPL, "sequencer expogain", "notimpl");
  if (step > kLastSequencerStep) {
    LOG_DEBUG(kPutOption, "sequencer expogain, index out of range, %u", step);
    return E_INVALIDARG;
  }
  // Compared at full width, before the value is cut to 16 bits. Otherwise 65636 would become 100
  // and could pass as a valid gain.
  if (value < model.gainMin || value > model.gainMax) {
    LOG_DEBUG(kPutOption, "sequencer expogain, out of range, %u, [%hu, %hu]", static_cast<unsigned>(value),
              model.gainMin, model.gainMax);
    return E_INVALIDARG;
  }
  const uint16_t gain = LowHalf(value);
  LOG_DEBUG(kPutOption, "sequencer expogain = %u, %u", step, unsigned{gain});
  // Step 0 sets the ordinary gain, and the later steps go into the sequencer's list.
  return step == 0 ? camera.pipeline.SetExpoGain(gain) : camera.pipeline.SetSequencerExpogain(step, gain);
}

HRESULT GetSequencerGain(CameraCore& camera, uint32_t step, int32_t& value) {
  if (step == 0) return Read<&PlSettings::expoAGain>(camera, value);
  return GetEntry(camera.pipeline.GetLists().sequencerExpoGains, step - 1, value);
}

// ---- Hardware events ----

bool IsHardwareEvent(uint32_t type) { return std::ranges::count(kHardwareEvents, static_cast<uint16_t>(type)) != 0; }

// Index 0 is the general switch, a stored setting that can change only while the stream is
// stopped. Any other index is taken as an event type and must be in the list before it reaches
// SetHwEvent.
HRESULT PutHardwareEvent(CameraCore& camera, uint32_t type, int32_t on) {
  if (!camera.model.Has(ModelFlag::Heartbeat)) return Logged(E_NOTIMPL, "event hardware", "notimpl");
  LOG_DEBUG(kPutOption, "event hardware, type = 0x%x, value = %d", type, on);
  if (type == kAllHardwareEvents) {
    const HRESULT result =
        camera.stream.WhileStopped([&] { return Store<&CameraSettings::hardwareEvents>(camera, on); });
    return FAILED(result) ? Logged(result, "event hardware", "unexpected") : result;
  }
  return IsHardwareEvent(type) ? camera.self.SetHwEvent(type, on)
                               : Logged(E_INVALIDARG, "event hardware", "invalidarg");
}

HRESULT GetHardwareEvent(CameraCore& camera, uint32_t type, int32_t& value) {
  if (type == kAllHardwareEvents) return Read<&CameraSettings::hardwareEvents>(camera, value);
  if (!IsHardwareEvent(type)) return E_INVALIDARG;
  // A negative answer is an error code and becomes the result; anything else is reduced to 0 or 1.
  const int enabled = camera.device.bGetHwEvent(static_cast<uint16_t>(type));
  return enabled < 0 ? enabled : WriteRequired(&value, enabled != 0);
}

// ---- Motors ----

HRESULT PutMotorPosition(CameraCore& camera, uint32_t motor, int32_t position) {
  // Tested before the log line, so a refused position leaves no trace in the log.
  if (motor > kMostMotors || position < 1 || position > kLastMotorPosition) return E_INVALIDARG;
  LOG_DEBUG(kPutOption, "motor pos = %u, %u", motor, static_cast<unsigned>(position));
  return camera.pipeline.SetMotorPos(motor, position);
}

// An index beyond the camera's motors is E_INVALIDARG, as the list is only as long as the number
// of motors.
HRESULT GetMotorPosition(CameraCore& camera, uint32_t motor, int32_t& value) {
  return GetEntry(camera.pipeline.GetLists().motorPositions, motor, value);
}

// ---- Timed triggers, whose 64-bit time travels in two halves ----

template <bool kHigh>
HRESULT PutTriggerTime(CameraCore& camera, uint32_t index, int32_t value) {
  const char* word = kHigh ? "timed trigger high" : "timed trigger low";
  if (!camera.device.Supports(Capability::TimedTrigger)) return Logged(E_NOTIMPL, word, "notimpl");
  // Unsigned, so that a low half with its top bit set is not sign-extended. The time
  // 0x0000000280000000 is put as a high half of 2 and a low half of 0x80000000, which the caller
  // passes as a negative int.
  const auto half = static_cast<uint32_t>(value);
  LOG_DEBUG(kPutOption, "%s = %u", word, half);
  return kHigh ? camera.pipeline.SetTimedTriggerHigh(index, half) : camera.pipeline.SetTimedTriggerLow(index, half);
}

template <bool kHigh>
HRESULT GetTriggerTime(CameraCore& camera, uint32_t index, int32_t& value) {
  // A local copy, so that the size test and the access look at the same list.
  const std::vector<uint64_t> times = camera.pipeline.GetLists().timedTriggers;
  return index < times.size() ? WriteRequired(&value, times[index] >> (kHigh ? 32 : 0)) : E_INVALIDARG;
}

// A family bypasses PutOption, so it gets none of that function's gates, range checks or log
// lines. Each put has to do its own, while a getter may rely on readGate having passed.
struct Family {
  uint32_t id;
  Option::Gate readGate;
  HRESULT (*get)(CameraCore&, uint32_t index, int32_t& value);
  HRESULT (*put)(CameraCore&, uint32_t index, int32_t value);
};

// Timed triggers are read behind the timestamp gate, but their put asks the device for the
// TimedTrigger capability, so a camera may allow one and refuse the other.
constexpr Family kFamilies[] = {
    {ORVEX_OPTION_SEQUENCER_EXPO_TIME, Can<Capability::Sequencer>, GetSequencerTime, PutSequencerTime},
    {ORVEX_OPTION_SEQUENCER_EXPO_GAIN, HasSequencerGain, GetSequencerGain, PutSequencerGain},
    {ORVEX_OPTION_HARDWARE_EVENT, Flag<ModelFlag::Heartbeat>, GetHardwareEvent, PutHardwareEvent},
    {ORVEX_OPTION_MOTOR_POS, Always, GetMotorPosition, PutMotorPosition},
    {ORVEX_OPTION_TIMED_TRIGGER_LOW, kHasTimestamps, GetTriggerTime<false>, PutTriggerTime<false>},
    {ORVEX_OPTION_TIMED_TRIGGER_HIGH, kHasTimestamps, GetTriggerTime<true>, PutTriggerTime<true>},
};

// Compares the id with its index bits cleared, and turns the end of the table into null, which
// both callers answer with E_INVALIDARG.
const Family* FamilyOf(uint32_t id) {
  const Family* family = std::ranges::find(kFamilies, id & ~kIndexBits, &Family::id);
  return family != std::end(kFamilies) ? family : nullptr;
}

}  // namespace
}  // namespace option

HRESULT PutIndexedOption(CameraCore& camera, uint32_t id, int32_t value) {
  const option::Family* family = option::FamilyOf(id);
  return family ? family->put(camera, id & option::kIndexBits, value) : E_INVALIDARG;
}

// Keeps the order of GetOption: support first, then the pointer, so a null pointer can be used to
// ask whether the camera has the family. Unlike there, the getter writes straight into the
// caller's int, so a family's getter must not touch it before it is sure to succeed.
HRESULT GetIndexedOption(CameraCore& camera, uint32_t id, int32_t* value) {
  const option::Family* family = option::FamilyOf(id);
  if (!family) return E_INVALIDARG;
  if (!family->readGate(camera)) return E_NOTIMPL;
  return value ? family->get(camera, id & option::kIndexBits, *value) : E_POINTER;
}

}  // namespace orvex
