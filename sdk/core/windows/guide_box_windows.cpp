/*
 * Finds the guide box among the device interfaces of one class and exchanges HID reports with it.
 * `OpenGuideBox` opens the device, looks up two functions in hid.dll, and returns a box that owns
 * both the handle and the library, or null.
 */
#include <windows.h>

#include "common/utf.h"
#include "sdk/core/guide_box.h"
#include "sdk/platform/module.h"
#include "sdk/platform/windows/device_interfaces.h"

namespace orvex {
namespace {

/// The class of the maker's own driver, under which the box is listed too.
constexpr GUID kOwnClass{0x05476310, 0, 0, {}};

using HidReport = BOOLEAN(WINAPI*)(HANDLE device, void* report, ULONG length);

class HidGuideBox final : public GuideBox {
 public:
  HidGuideBox(HANDLE device, Module hid, HidReport setOutput, HidReport getInput)
      : device_(device), hid_(std::move(hid)), setOutput_(setOutput), getInput_(getInput) {}
  ~HidGuideBox() override { CloseHandle(device_); }
  HidGuideBox(const HidGuideBox&) = delete;
  HidGuideBox& operator=(const HidGuideBox&) = delete;

  bool Send(const GuidePulseReport& report) override {
    GuidePulseReport copy = report;  // The system takes the buffer as writable.
    return setOutput_(device_, copy.data(), static_cast<ULONG>(copy.size())) != FALSE;
  }
  bool Query(GuideStateReport& report) override {
    // HidD_GetInputReport takes the report id from the first byte, so the caller must have set it
    // in `report`.
    return getInput_(device_, report.data(), static_cast<ULONG>(report.size())) != FALSE;
  }

 private:
  HANDLE device_;
  // Held as long as the box, since both function pointers lead into this library.
  Module hid_;
  HidReport setOutput_;
  HidReport getInput_;
};

}  // namespace

std::unique_ptr<GuideBox> OpenGuideBox() {
  for (const std::string& path : ListDeviceInterfaces(kOwnClass)) {
    if (!IsGuideBoxPath(path)) continue;

    // The first box ends the search, whether or not it can be used.
    const HANDLE device = CreateFileW(ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return nullptr;
    Module hid = Module::Load("hid.dll");
    HidReport setOutput = nullptr;
    HidReport getInput = nullptr;
    if (!hid || !hid.Resolve("HidD_SetOutputReport", setOutput) || !hid.Resolve("HidD_GetInputReport", getInput)) {
      // No `HidGuideBox` owns the handle yet, so it must be closed here.
      CloseHandle(device);
      return nullptr;
    }
    // From here on the box's destructor closes the handle.
    return std::make_unique<HidGuideBox>(device, std::move(hid), setOutput, getInput);
  }
  return nullptr;
}

}  // namespace orvex
