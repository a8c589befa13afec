/*
 * Turns each camera feature into a device request or register access and hands back the result.
 * Nothing is cached here, so a getter asks the device at each call. Arguments are scaled, split or
 * packed to fit 16-bit fields before they go out, and a guide pulse that does not fit is refused
 * before anything is sent.
 */
#include <algorithm>

#include "sdk/usb/cusb.h"
#include "sdk/usb/registers.h"

namespace orvex {
namespace {

constexpr uint16_t kTestPattern = 0x1C00;
constexpr uint16_t kHdrK = 0x1F0C;
constexpr uint16_t kHdrB = 0x1F0D;
constexpr uint16_t kHdrThreshold = 0x1F0E;
constexpr uint16_t kReadoutMode = 0x2F03;

/// From percent to steps of 1/128.
constexpr double kHdrKScale = 1.28;

/// The firmware times a guide pulse in whole periods of this length, and a remainder.
constexpr uint32_t kGuidePeriodMs = 30;
// The largest pulse whose period count still fits 16 bits: 1966079 ms is 65535 periods and a
// remainder of 29.
constexpr uint32_t kMaxGuideMs = 0x10000 * kGuidePeriodMs - 1;
/// North, south, east, west and stop. The codes after them close, start and stop the camera.
constexpr uint32_t kGuideDirections = 5;

}  // namespace

HRESULT CUsb::bDeviceReset() { return Command(request::kDeviceReset); }

HRESULT CUsb::bGetSequencer(bool& on) {
  uint16_t state = 0;
  RETURN_IF_FAILED(ReadRegister(reg::ReadBack(reg::kSequencerEnable), state));
  // Bit 0 alone decides; the other bits of the register are ignored. A failed read leaves `on`
  // untouched.
  on = (state & 1) != 0;
  return S_OK;
}

// The register takes the index of the last step, so a count of 8 is written as 7.
HRESULT CUsb::bSetSequencerNumber(uint16_t count) { return Write(reg::kSequencerLast, count - 1U); }

HRESULT CUsb::bGetHeartbeat(int32_t& milliseconds) {
  uint16_t period = 0;
  RETURN_IF_FAILED(QueryWord(request::kGetHeartbeat, 0, 0, period));
  milliseconds = period;
  return S_OK;
}

HRESULT CUsb::bSetHeartbeat(uint16_t milliseconds) { return Command(request::kSetHeartbeat, milliseconds); }

// Returns 1 or 0, or the negative HRESULT of a failed query. The type must be passed through
// `Scramble` just as in `bSetHwEvent`, or the two would address different events.
int CUsb::bGetHwEvent(uint16_t type) {
  std::array<uint8_t, 1> enabled{};
  RETURN_IF_FAILED(Query(request::kGetHwEvent, 0, Scramble(type), enabled));
  return enabled[0] != 0;
}

HRESULT CUsb::bSetHwEvent(uint16_t type, bool on) {
  return Command(request::kSetHwEvent, Scramble(on), Scramble(type));
}

HRESULT CUsb::bSetTestPattern(uint16_t pattern) { return Write(kTestPattern, pattern); }

HRESULT CUsb::bSetHdrKb(uint16_t k, uint16_t b) {
  // The product is truncated: a `k` of 50 percent becomes 64, and 33 becomes 42.
  return bWriteRegBulk({{kHdrK, static_cast<uint32_t>(k * kHdrKScale)}, {kHdrB, b}});
}

HRESULT CUsb::bSetHdrThreshold(uint16_t threshold) { return Write(kHdrThreshold, threshold); }
HRESULT CUsb::bSetReadoutMode(uint8_t mode) { return Write(kReadoutMode, mode); }
HRESULT CUsb::bReadReg(uint16_t address, uint16_t& value) { return ReadRegister(address, value); }
HRESULT CUsb::bWriteReg(uint16_t address, uint16_t value) { return Write(address, value); }

HRESULT CUsb::bSetLEDState(uint16_t led, uint16_t state, uint16_t period) {
  // The LED number goes in the high byte and the state in the low one: LED 2 in state 3 gives
  // 0x0203.
  return Command(request::kSetLed, period, static_cast<uint16_t>(led * 256 + state));
}

HRESULT CUsb::bST4PlusGuide(uint32_t direction, uint32_t milliseconds) {
  if (direction >= kGuideDirections || milliseconds > kMaxGuideMs) return E_INVALIDARG;
  // Each direction has its own request code, counted from `kGuideFirst`. A pulse of 1000 ms is
  // sent as 33 periods and 10 ms.
  return Command(static_cast<uint8_t>(request::kGuideFirst + direction),
                 static_cast<uint16_t>(milliseconds / kGuidePeriodMs),
                 static_cast<uint16_t>(milliseconds % kGuidePeriodMs));
}

int CUsb::bST4GuideState() {
  std::array<uint8_t, 1> guiding{};
  // A failed query reads as 0, so callers cannot tell it from an idle guide port.
  return SUCCEEDED(Query(request::kGuideState, 0, 0, guiding)) && guiding[0] != 0;
}

int CUsb::bReadUART(std::span<uint8_t> buffer) {
  // The length field of a USB control transfer has 16 bits, so one call moves at most 65535 bytes.
  return VenReq({true, request::kReadUart}, buffer.first(std::min<size_t>(buffer.size(), UINT16_MAX)));
}

int CUsb::bWriteUART(std::span<const uint8_t> data) {
  return VenReqOut({.request = request::kWriteUart}, data.first(std::min<size_t>(data.size(), UINT16_MAX)));
}

}  // namespace orvex
