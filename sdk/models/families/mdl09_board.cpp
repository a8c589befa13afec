/*
 * Holds the window and trigger steps common to the line-clocked cameras, with WriteWindow and
 * CancelTrigger left to the model. SetTriggerHw switches between armed and free running, and the
 * exposure is sent again once the sensor runs freely.
 */
#include "sdk/models/families/mdl09_board.h"

#include "sdk/base/model.h"
#include "sdk/usb/first_failure.h"
#include "sdk/usb/registers.h"

namespace orvex::mdl09 {

HRESULT LineClockedDriver::ResendExposure() {
  return GetModel().HasGain() ? Host().CallExpoBoth() : Host().CallExpoTime();
}

// A frame of 2048 rows reads out in 2060 lines: 45 lines of exposure leave 2015, and 2060 or more
// give 1, so the unsigned difference cannot wrap.
uint32_t LineClockedDriver::LinesAfter(uint32_t lines) const {
  constexpr uint32_t kReadoutMargin = 12;
  const uint32_t readout = window_.height + kReadoutMargin;
  return lines < readout ? readout - lines : 1;
}

HRESULT LineClockedDriver::SetSensorWindow(const Rect& window) {
  // Stored first, because LinesAfter and the frame size are computed from it in the steps below.
  window_ = window.Extent();
  FirstFailure result;
  result += WriteWindow(window);
  result += Host().tSetSpeed(Settings().speed, true);
  result += WriteRegTable({WaitMs(100), {gate_.latch, 1}});
  result += ResendExposure();
  return result += bFlush();
}

HRESULT LineClockedDriver::SetTriggerHw(bool on) {
  if (on) {
    RETURN_IF_FAILED(WriteRegTable({{gate_.frameCount, 0}, WaitMs(1)}));
    RETURN_IF_FAILED(bFlush());
    return Write(reg::kTriggerArm, 1);
  }
  RETURN_IF_FAILED(Write(reg::kTriggerArm, 0));
  RETURN_IF_FAILED(bFlush());
  RETURN_IF_FAILED(
      Write(gate_.release, {{gate_.frameCount, 0}, {gate_.frameCount, board::kEndless}, {gate_.latch, 1}}));
  RETURN_IF_FAILED(ResendExposure());
  return S_OK;
}

HRESULT LineClockedDriver::LeaveTriggerMode() {
  FirstFailure result;
  result += SetTriggerHw(false);
  result += WriteRegTable({{reg::kTriggerMix, 0}, {reg::kSequencerEnable, 0}});
  return result += ResendExposure();
}

HRESULT LineClockedDriver::SetBurstCounter(uint16_t count) {
  RETURN_IF_FAILED(CooledDriver::SetBurstCounter(count));
  // In video mode the register must keep kEndless, which SetTriggerHw wrote.
  if (!IsVideoMode()) RETURN_IF_FAILED(Write(gate_.frameCount, count));
  return Host().CallExpoTime();
}

HRESULT LineClockedDriver::bTrigger(uint16_t count) {
  const auto lock = Lock();
  if (count == kTriggerContinuous) return SetTriggerHw(false);
  return count == kTriggerCancel ? CancelTrigger() : FireTrigger(gate_.pulse, count);
}

}  // namespace orvex::mdl09
