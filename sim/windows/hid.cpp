// The stand-in for hid.dll, and the guide box that it reaches.

#include <algorithm>
#include <cstdio>
#include <utility>

#include "sim/windows/guide_box.h"

namespace orvex::sim {
namespace {

constexpr char kOwnClass[] = "#{05476310-0000-0000-0000-000000000000}";
constexpr uint8_t kPulseReport = 3;
constexpr uint8_t kStateReport = 5;

/// An open guide box. Its reports go through the HID functions, not through reads and writes.
class GuideBoxFile final : public DriverFile {
 public:
  explicit GuideBoxFile(std::shared_ptr<GuideBox> box) : box(std::move(box)) {}
  const std::shared_ptr<GuideBox> box;  ///< Outlives a detachment, as a real handle outlives its device.
};

GuideBox* BoxOf(HANDLE handle) {
  const auto file = std::dynamic_pointer_cast<GuideBoxFile>(Machine::Get().File(handle));
  return file ? file->box.get() : nullptr;
}

}  // namespace

std::string GuideBox::InstanceId() const {
  char text[64];
  std::snprintf(text, sizeof text, R"(USB\VID_10C4&PID_82CD\GUIDE%d)", number_ + 1);
  return text;
}

std::vector<std::string> GuideBox::Paths() const {
  char text[64];
  std::snprintf(text, sizeof text, R"(\\?\usb#vid_10c4&pid_82cd#guide%d)", number_ + 1);
  return {text + std::string(kOwnClass)};
}

DWORD GuideBox::Open(std::string_view rest, std::shared_ptr<DriverFile>& file) {
  if (!rest.empty()) return ERROR_FILE_NOT_FOUND;
  file = std::make_shared<GuideBoxFile>(shared_from_this());
  return ERROR_SUCCESS;
}

bool GuideBox::Output(std::span<const uint8_t> report) {
  if (report.size() != 4 || report[0] != kPulseReport) return false;
  const std::lock_guard lock(mutex_);
  lastPulse_ = Pulse{report[0], report[1], report[2], report[3]};
  running_ = (report[2] | report[3]) != 0;
  return true;
}

bool GuideBox::Input(std::span<uint8_t> report) {
  if (report.size() < 2 || report[0] != kStateReport) return false;
  const std::lock_guard lock(mutex_);
  report[1] = std::exchange(running_, false) ? 1 : 0;
  return true;
}

std::optional<GuideBox::Pulse> GuideBox::LastPulse() const {
  const std::lock_guard lock(mutex_);
  return lastPulse_;
}

SIM_EXPORT BOOLEAN WINAPI SimHidD_SetOutputReport(HANDLE device, void* report, ULONG length) {
  GuideBox* box = BoxOf(device);
  return box && report && box->Output({static_cast<const uint8_t*>(report), length});
}

SIM_EXPORT BOOLEAN WINAPI SimHidD_GetInputReport(HANDLE device, void* report, ULONG length) {
  GuideBox* box = BoxOf(device);
  return box && report && box->Input({static_cast<uint8_t*>(report), length});
}

/// The four bytes of the last pulse that the first guide box took; false when it has taken none.
SIM_EXPORT bool OrvexSimLastGuidePulse(uint8_t* pulse) {
  Machine& machine = Machine::Get();
  std::optional<GuideBox::Pulse> last;
  for (size_t number = 0; number < machine.DeviceCount() && !last; ++number) {
    if (const auto box = std::dynamic_pointer_cast<GuideBox>(machine.Present(number))) last = box->LastPulse();
  }
  if (last) std::copy(last->begin(), last->end(), pulse);
  return last.has_value();
}

}  // namespace orvex::sim
