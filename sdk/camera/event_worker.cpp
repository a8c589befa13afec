#include "sdk/camera/event_worker.h"

#include <array>
#include <chrono>

#include "common/byte_io.h"
#include "sdk/base/log.h"

namespace orvex {
namespace {

constexpr uint32_t kEventPipe = 2;
constexpr size_t kLongestRecord = 256;
constexpr std::chrono::milliseconds kRetryDelay{2};

// The first byte of a record.
constexpr uint8_t kExposureStart = 1;
constexpr uint8_t kExposureStop = 2;
constexpr uint8_t kTriggerAllowed = 3;
constexpr uint8_t kTriggerInput = 4;
constexpr uint8_t kDeviceEvent = 238;
constexpr uint8_t kFiller = 255;

uint32_t FirstWord(std::span<const uint8_t> body) {
  return body.size() >= sizeof(uint32_t) ? LoadLe<uint32_t>(body.data()) : 0;
}

}  // namespace

bool EventWorker::IsWanted() const {
  return parts_.model.IsUsb() && parts_.model.Has(ModelFlag::Heartbeat) && parts_.settings.hardwareEvents;
}

bool EventWorker::Start() {
  if (parts_.model.Has(ModelFlag::FocusMotor)) {
    FocusMotor motor{};
    parts_.device.GetExtInfo(motor);
    focusPosition_ = static_cast<uint16_t>(motor.position);
  }
  return thread_.Start("orvex event", [this] { Run(); });
}

void EventWorker::Stop() {
  if (parts_.device.bIsOpen()) parts_.device.bFeedPipe(kEventPipe);
  thread_.Join();
}

void EventWorker::Run() {
  std::array<uint8_t, kLongestRecord> record{};
  while (state_.running) {
    HRESULT result = session_.EnsureOpen();
    if (SUCCEEDED(result)) result = parts_.device.bReadPipe(kEventPipe, record, state_.stopEvent);

    if (result > 0) {
      Handle(record[0], std::span(record).first(static_cast<size_t>(result)).subspan(1));
    } else if (FAILED(result)) {
      LOG_DEBUG("thread_event", "hr = 0x%08x", result);
      if (result == E_INVALIDARG) return;  // The device has no such pipe.
      std::this_thread::sleep_for(kRetryDelay);
    }
  }
}

void EventWorker::Handle(uint8_t type, std::span<const uint8_t> body) {
  if (type == kFiller) return;

  // A lens uses the numbers of the two trigger records for its reports.
  Autofocus* lens = session_.autofocus();
  if (lens && (type == Autofocus::kLensReport || type == Autofocus::kMotorReport)) {
    lens->ParseLensReply(type, body);
    return;
  }
  if (parts_.model.Has(ModelFlag::FocusMotor)) {
    CheckFocusPos();
    return;
  }

  Notifier& notifier = state_.notifier;
  switch (type) {
    case kExposureStart:
      LOG_DEBUG("thread_event", "expo start, %u", FirstWord(body));
      return notifier.EvtCallback(ORVEX_EVENT_EXPOSURE_START);
    case kExposureStop:
      LOG_DEBUG("thread_event", "expo stop, %u", FirstWord(body));
      return notifier.EvtCallback(ORVEX_EVENT_EXPOSURE_STOP);
    case kTriggerAllowed:
      LOG_DEBUG("thread_event", "trigger allow");
      return notifier.EvtCallback(ORVEX_EVENT_TRIGGER_ALLOWED);
    case kTriggerInput: LOG_DEBUG("thread_event", "trigger in"); return notifier.EvtCallback(ORVEX_EVENT_TRIGGER_INPUT);
    case kDeviceEvent: return notifier.EvtCallback(ORVEX_EVENT_DEVICE);
    default: LOG_DEBUG("thread_event", "0x%hhx", type);
  }
}

void EventWorker::CheckFocusPos() {
  const uint16_t position = parts_.device.bCheckFocusPos();
  LOG_DEBUG("thread_event", "CheckFocusPos, %hu", position);
  if (std::exchange(focusPosition_, position) != position) state_.notifier.EvtCallback(ORVEX_EVENT_FOCUS_POS);
}

}  // namespace orvex
