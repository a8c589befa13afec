#include "sdk/camera/thermometer.h"

#include <cstdlib>

namespace orvex {
namespace {

constexpr int16_t kMostPlausible = 1000;
constexpr uint64_t kLongestBridgeMs = 1000;

}  // namespace

HRESULT Thermometer::Read(int16_t& temperature) {
  // Applications poll, and each request to a camera that has stopped answering would block for its time-out.
  if (session_.FailedRequests() != 0) return E_UNEXPECTED;
  RETURN_IF_FAILED(session_.EnsureOpen());

  int16_t reading = kMostPlausible + 1;
  const HRESULT result = parts_.pipeline.GetTemperature(reading);
  const uint64_t nowMs = parts_.clock.NowMs();

  const std::lock_guard lock(mutex_);
  if (SUCCEEDED(result) && std::abs(reading) <= kMostPlausible) {
    last_ = temperature = reading;
    lastTimeMs_ = nowMs;
    return result;
  }
  if (last_ && nowMs <= lastTimeMs_ + kLongestBridgeMs) {
    temperature = *last_;
    return S_OK;
  }
  return FAILED(result) ? result : E_FAIL;
}

}  // namespace orvex
