/*
 * Locks the FPGA on to the sensor's data link by repeating a start, a wait and a look at the state
 * until it reads as trained, and then accepts the result. `TrainLink` runs the attempts and resets
 * before the third and later ones. A state that does not advance costs one attempt, while a failed
 * write ends the training at once.
 */
#include "sdk/models/common/link_training.h"

#include "sdk/base/log.h"

namespace orvex {
namespace {

constexpr int kAttempts = 10;
constexpr uint16_t kBitsAligned = 1;
constexpr uint16_t kTrained = 3;
constexpr uint32_t kWordAlignmentMs = 2;

/// A read that fails counts as no progress.
uint16_t ReadState(UsbLink& device, const LinkTraining& training) {
  uint16_t state = 0;
  device.ReadRegister(training.state, state);
  return state;
}

HRESULT Attempt(UsbLink& device, const LinkTraining& training, uint16_t& state) {
  RETURN_IF_FAILED(device.WriteRegTable({{training.start, 1}, WaitMs(training.settleMs)}));
  state = ReadState(device, training);
  if (state != kBitsAligned && state != kTrained) return S_OK;
  if (training.onBitsAligned) RETURN_IF_FAILED(device.Write(*training.onBitsAligned));
  device.Sleep(kWordAlignmentMs);
  // At state 1 the words are still to be aligned, so a second look after the wait decides the
  // attempt. A state already at 3 is kept as read.
  if (state == kBitsAligned) state = ReadState(device, training);
  return S_OK;
}

}  // namespace

HRESULT TrainLink(UsbLink& device, const LinkTraining& training, const char* name) {
  uint16_t state = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // The first failure is common, and is simply followed by another attempt.
    if (attempt > 1) {
      RETURN_IF_FAILED(device.WriteRegTable({{training.reset, 1}, WaitMs(training.resetMs), {training.start, 1}}));
    }
    RETURN_IF_FAILED(Attempt(device, training, state));
    if (state == kTrained) return device.Write(training.accept, 1);
  }
  LOG_ERROR(name, "train state timeout, %hu", state);
  return E_GEN_FAILURE;
}

}  // namespace orvex
