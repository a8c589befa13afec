/*
 * Moves a sensor between waiting for triggers and running freely, for the drivers built on it.
 * CancelTrigger makes its trip out of trigger mode and back between Halt and Resume, and haltBy_,
 * fixed at construction, makes both use the same way of holding the stream. TriggerOrRunFreely
 * sorts a count into cancelling, running freely or firing.
 */
#include "sdk/models/common/triggered_driver.h"

namespace orvex {

HRESULT TriggeredDriver::Halt() { return haltBy_ == HaltBy::Pause ? bPause(true) : bLegacyInit(LegacyStep::Stop); }

HRESULT TriggeredDriver::Resume() { return haltBy_ == HaltBy::Pause ? bPause(false) : bLegacyInit(LegacyStep::Start); }

HRESULT TriggeredDriver::SelectTriggerInput() {
  return GetTriggerMode() == TriggerMode::Software ? ArmTriggerSource() : Write(reg::kTriggerMix, GetTriggerMix());
}

HRESULT TriggeredDriver::ClearTriggerExtras() {
  return WriteRegTable({{reg::kTriggerMix, 0}, {reg::kSequencerEnable, 0}});
}

// A burst that has begun ends only when the sensor leaves trigger mode.
HRESULT TriggeredDriver::CancelTrigger(const CancelSteps& steps) {
  RETURN_IF_FAILED(Halt());
  Sleep(steps.halted);
  RETURN_IF_FAILED(WriteTriggerMode(false));
  if (steps.resetsBurst) RETURN_IF_FAILED(SetBurstCounter(1));
  Sleep(steps.free);
  RETURN_IF_FAILED(WriteTriggerMode(true));
  Sleep(steps.armed);
  RETURN_IF_FAILED(bFlush());
  RETURN_IF_FAILED(Resume());
  Sleep(steps.resumed);
  return S_OK;
}

HRESULT TriggeredDriver::TriggerOrRunFreely(uint16_t count, Send pulse, const CancelSteps& cancel) {
  // The cancel and continuous counts are markers, so both are sorted out before FireTrigger takes
  // the count as a number.
  if (count == kTriggerCancel) return CancelTrigger(cancel);
  return count == kTriggerContinuous ? WriteTriggerMode(false) : FireTrigger(pulse, count);
}

}  // namespace orvex
