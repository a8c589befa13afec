// The IO lines and the UART of a network camera.

#include <algorithm>

#include "sdk/gige/device/network_device.h"

namespace orvex::gige {
namespace {

constexpr uint32_t kNone = 0;
constexpr uint32_t kSetTriggerSource = 14;

struct IoParameter {
  uint32_t getType;
  uint32_t setType;
  uint32_t id;
  bool perLine = true;
};

constexpr IoParameter kIoParameters[] = {
    {1, kNone, 8280},       // The line's modes.
    {3, 4, 8281},           // Direction.
    {5, 6, 8282},           // Electrical format.
    {7, 8, 8283},           // Output inverter.
    {9, 10, 8284, false},   // Input activation.
    {11, 12, 8285},         // Debouncer time.
    {13, 14, 8286},         // Trigger source.
    {15, 16, 8287},         // Trigger delay.
    {17, 18, 8288, false},  // Burst counter.
    {19, 20, 8289, false},  // Counter source.
    {21, 22, 8290, false},  // Counter value.
    {kNone, 24, 8291},      // Counter reset.
    {25, 26, 8292},         // PWM frequency.
    {27, 28, 8293},         // PWM duty ratio.
    {29, 30, 8294, false},  // PWM source.
    {31, 32, 8295},         // Output mode.
    {33, 34, 8296},         // Strobe delay mode.
    {35, 36, 8297},         // Strobe delay time.
    {37, 38, 8298},         // Strobe duration.
    {39, 40, 8299},         // User value.
    {41, 42, 8300},         // UART enable.
    {43, 44, 8301},         // UART baud rate.
    {45, 46, 8302},         // UART line mode.
    {47, 48, 8305, false},  // Exposure-active mode.
    {49, 50, 8306},         // Exposure start line.
    {51, 52, 8307, false},  // Exposure end line.
    {53, 54, 8308, false},  // Exposure event mode.
    {55, 56, 8310, false},  // Output counter value.
    {kNone, 58, 8311},      // Output pause.
    {59, kNone, 8312},      // Input state.
    {61, 62, 8313},         // User pulse, high time.
    {63, 64, 8314},         // User pulse, low time.
    {65, 66, 8315},         // User pulse count.
    {67, kNone, 8316},      // External triggers seen.
    {69, kNone, 8317},      // Triggers left after debouncing.
    {71, kNone, 8318},      // Triggers that took effect.
};

}  // namespace

HRESULT GImpl::IoControl(uint32_t line, uint32_t type, uint32_t value, int32_t* out) {
  const bool reads = type % 2 != 0;
  const auto* row = std::ranges::find(kIoParameters, type, reads ? &IoParameter::getType : &IoParameter::setType);
  if (type == kNone || row == std::end(kIoParameters)) return E_INVALIDARG;
  const auto para = static_cast<Para>(row->id);

  if (!reads) {
    if (type == kSetTriggerSource) StoreTriggerSource(static_cast<uint8_t>(value));
    return Put(para, row->perLine ? Words{line, value} : Words{value});
  }
  if (!out) return E_POINTER;
  RETURN_IF_FAILED(GetWord(para, row->perLine ? line : 0, value));
  *out = static_cast<int32_t>(value);
  return S_OK;
}

HRESULT GImpl::SetTriggerSource(uint8_t source) { return IoControl(0, kSetTriggerSource, source, nullptr); }

int GImpl::bWriteUART(std::span<const uint8_t> data) {
  if (!Announces(Para::UartEnable)) return E_NOTIMPL;
  return data.data() ? WriteBlock(Para::UartWrite, data) : E_INVALIDARG;
}

int GImpl::bReadUART(std::span<uint8_t> buffer) {
  if (!Announces(Para::UartEnable)) return E_NOTIMPL;
  if (!buffer.data() || buffer.empty()) return E_INVALIDARG;
  return std::min<int64_t>(ReadBlock({Para::UartRead}, buffer), buffer.size());
}

}  // namespace orvex::gige
