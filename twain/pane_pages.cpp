// The pages of the source dialog's settings list, and which of them it shows: for the open camera by its model and
// options, and before one opens as they were for the last camera.

#include "twain/data_source.h"

#include <array>
#include <cstring>

#include "include/orvex/constants.h"
#include "include/orvex/options.h"
#include "pages/windows/sensor_views.h"
#include "twain/front_views.h"
#include "twain/settings.h"

namespace orvex::twain {
namespace {

/// The setting that holds a page's presence is named by the page.
std::wstring SettingName(const char* pageId) { return {pageId, pageId + std::strlen(pageId)}; }

using pages::ChoosePixelFormatPage;
using pages::PixelFormatPageKind;

/// When a page of the settings list applies to the open camera.
enum class Presence {
  Always,
  Gain,
  NoGain,
  ColourTempTint,
  ColourRgbGains,
  Colour,
  Mono,
  Flags,
  /// Any of `flags` is set.
  AnyFlag,
  Option,
  /// `option` is the pixel-format page kind that the camera takes.
  FormatPage,
};

/// The pages of the settings list, in their order.
struct PaneEntry {
  const char* caption;
  const char* pageId;
  Presence presence;
  uint64_t flags = 0;  ///< For `Flags`: all must be set; `excluded` none.
  uint64_t excluded = 0;
  unsigned option = 0;  ///< For `Option`: the option must be readable.
  /// The presence for the last camera is stored, for the next dialog to start with.
  bool remembered = false;
};

/// How a page's presence comes back from the settings before a camera opens: from the stored presence of `from`,
/// inverted with `invert`; absent without `from`. Pages not listed are present.
struct RestoredPresence {
  const char* pageId;
  const char* from;
  bool invert = false;
};

const std::array<RestoredPresence, 17> kRestoredPresence{{
    {"IDD_EXPOSURE", "IDD_EXPOSURE"},
    {"IDD_EXPOSUREGH", "IDD_EXPOSURE", true},
    {"IDD_MODE", "IDD_MODE"},
    // White balance by gains is a choice of the open camera.
    {"IDD_WBRGB", nullptr},
    {"IDD_TEMPTINT", "IDD_MODE"},
    {"IDD_BBRGB", "IDD_MODE"},
    {"IDD_BBMONO", "IDD_MODE", true},
    {"IDD_BITDEPTH", "IDD_BITDEPTH"},
    {"IDD_SPEED", "IDD_SPEED"},
    {"IDD_PRECISE", "IDD_SPEED", true},
    {"IDD_COOL", "IDD_COOL"},
    {"IDD_HEAT", "IDD_HEAT"},
    {"IDD_SAMPLE", "IDD_SAMPLE"},
    {"IDD_NR", "IDD_NR"},
    {"IDD_CDS", "IDD_CDS"},
    {"IDD_DYNAMICDEFECT", "IDD_DYNAMICDEFECT"},
    {"IDD_HDR", "IDD_HDR"},
}};

const std::array<PaneEntry, 33> kPaneEntries{{
    {"Exposure", "IDD_EXPOSURE", Presence::Gain, 0, 0, 0, true},
    {"Exposure", "IDD_EXPOSUREGH", Presence::NoGain, 0, 0, 0, true},
    {"White Balance", "IDD_TEMPTINT", Presence::ColourTempTint},
    {"White Balance", "IDD_WBRGB", Presence::ColourRgbGains},
    {"Black Balance", "IDD_BBRGB", Presence::Colour},
    {"Black Balance", "IDD_BBMONO", Presence::Mono},
    {"Bit Depth", "IDD_BITDEPTH", Presence::FormatPage, 0, 0, static_cast<unsigned>(PixelFormatPageKind::BitDepth),
     true},
    {"Pixel Format", "IDD_FORMAT", Presence::FormatPage, 0, 0, static_cast<unsigned>(PixelFormatPageKind::List), true},
    {"Pixel Format", "IDD_FORMAT3", Presence::FormatPage, 0, 0, static_cast<unsigned>(PixelFormatPageKind::ThreeWay),
     true},
    {"Color", "IDD_COLOR", Presence::Always},
    {"Frame Rate", "IDD_SPEED", Presence::Flags, 0, ORVEX_FLAG_PRECISE_FRAMERATE, 0, true},
    {"Frame Rate", "IDD_PRECISE", Presence::Flags, ORVEX_FLAG_PRECISE_FRAMERATE},
    {"Mode", "IDD_MODE", Presence::Colour, 0, 0, 0, true},
    {"Flip", "IDD_FLIP", Presence::Always},
    {"Sampling", "IDD_SAMPLE", Presence::Flags, ORVEX_FLAG_BIN_SKIP, 0, 0, true},
    {"Anti-flicker (Power Frequency)", "IDD_HZ", Presence::Always},
    {"Cooling", "IDD_COOL", Presence::AnyFlag, ORVEX_FLAG_FAN | ORVEX_FLAG_TEC, 0, 0, true},
    {"Heating", "IDD_HEAT", Presence::Flags, ORVEX_FLAG_HEAT, 0, 0, true},
    {"Conversion Gain", "IDD_CG", Presence::Flags, ORVEX_FLAG_CG, ORVEX_FLAG_QELVO | ORVEX_FLAG_CG_HDR, 0, true},
    {"Conversion Gain", "IDD_CGHDR", Presence::Flags, ORVEX_FLAG_CG_HDR, ORVEX_FLAG_QELVO, 0, true},
    {"Conversion Gain", "IDD_CGHML", Presence::Flags, ORVEX_FLAG_QELVO, 0, 0, true},
    {"Histogram", "IDD_HISTOGRAM", Presence::Always},
    {"Denoise", "IDD_NR", Presence::Option, 0, 0, ORVEX_OPTION_DENOISE, true},
    {"Correlated double sampling", "IDD_CDS", Presence::Option, 0, 0, ORVEX_OPTION_CDS, true},
    {"High Dynamic Range (HDR)", "IDD_HDR", Presence::Option, 0, 0, ORVEX_OPTION_HDR_THRESHOLD, true},
    {"Sharpness", "IDD_USM", Presence::Always},
    {"Flat Field Correction", "IDD_FFC", Presence::Always},
    {"Dark Field Correction", "IDD_DFC", Presence::Always},
    {"Fixed Pattern Noise Correction", "IDD_FPNC", Presence::Always},
    {"Dynamic Defect Pixel Correction", "IDD_DYNAMICDEFECT", Presence::Always},
    {"Misc", "IDD_MISC", Presence::Always},
    {"Preset", "IDD_PRESET", Presence::Always},
    {"Status", "IDD_STATUS", Presence::Always},
}};

std::unique_ptr<pages::PageView> MakeView(const std::string& pageId, pages::CameraPorts& ports) {
  using namespace pages;
  if (pageId == "IDD_EXPOSURE") return MakeExposureView(ports, true);
  if (pageId == "IDD_EXPOSUREGH") return MakeExposureView(ports, false);
  if (pageId == "IDD_TEMPTINT") return MakeColourView(ports, ColourPageKind::TempTint);
  if (pageId == "IDD_WBRGB") return MakeColourView(ports, ColourPageKind::WhiteBalanceRgb);
  if (pageId == "IDD_BBRGB") return MakeColourView(ports, ColourPageKind::BlackBalanceRgb);
  if (pageId == "IDD_BBMONO") return MakeColourView(ports, ColourPageKind::BlackBalanceMono);
  if (pageId == "IDD_COLOR") return MakeColourView(ports, ColourPageKind::Colour);
  if (pageId == "IDD_MODE") return MakeRadioView(ports, RadioPageKind::ColourMode);
  if (pageId == "IDD_FLIP") return MakeFlipView(ports);
  if (pageId == "IDD_SAMPLE") return MakeRadioView(ports, RadioPageKind::Sampling);
  if (pageId == "IDD_HZ") return MakeRadioView(ports, RadioPageKind::Frequency);
  if (pageId == "IDD_CG") return MakeRadioView(ports, RadioPageKind::ConversionGain);
  if (pageId == "IDD_CGHDR") return MakeRadioView(ports, RadioPageKind::ConversionGainHdr);
  if (pageId == "IDD_CGHML") return MakeRadioView(ports, RadioPageKind::ConversionGainHml);
  if (pageId == "IDD_HISTOGRAM") return MakeLevelView(ports, &ports);
  if (pageId == "IDD_NR") return MakeSliderView(ports, SliderPageKind::NoiseReduction);
  if (pageId == "IDD_HDR") return MakeSliderView(ports, SliderPageKind::Hdr);
  if (pageId == "IDD_USM") return MakeSliderView(ports, SliderPageKind::Sharpening);
  if (pageId == "IDD_FFC") return MakeCalibrationView(ports, Calibration::FlatField);
  if (pageId == "IDD_DFC") return MakeCalibrationView(ports, Calibration::DarkField);
  if (pageId == "IDD_FPNC") return MakeCalibrationView(ports, Calibration::FixedPattern);
  if (pageId == "IDD_DYNAMICDEFECT") return MakeSliderView(ports, SliderPageKind::DynamicDefect);
  if (pageId == "IDD_BITDEPTH") return MakePixelFormatView(ports, PixelFormatPageKind::BitDepth);
  if (pageId == "IDD_FORMAT") return MakePixelFormatView(ports, PixelFormatPageKind::List);
  if (pageId == "IDD_FORMAT3") return MakePixelFormatView(ports, PixelFormatPageKind::ThreeWay);
  if (pageId == "IDD_SPEED") return MakeSpeedView(ports);
  if (pageId == "IDD_PRECISE") return MakePreciseView(ports);
  if (pageId == "IDD_COOL") return MakeCoolView(ports);
  if (pageId == "IDD_HEAT") return MakeHeatView(ports);
  if (pageId == "IDD_CDS") return MakeCdsView(ports);
  if (pageId == "IDD_MISC") return MakeMiscView(ports);
  if (pageId == "IDD_STATUS") return MakeStatusView(ports);
  return MakePresetView(ports, pages::PresetFilesOnDisk());
}

}  // namespace

void DataSource::CreatePane(HWND dialog, Device& device) {
  ports_ = std::make_unique<pages::CameraPorts>(device, L"twain", [this](int code) {
    if (pane_) pane_->Notify(code);
  });
  ports_->SetOwner(dialog);
  pane_ = std::make_unique<TaskPaneWindow>(dialog, module_);
  // The camera page comes first, always expanded; the global page last.
  pane_->Append("Camera", "IDD_CAMERA", MakeCameraView(*cameraPage_, device, cameraPageWindow_));
  for (const PaneEntry& entry : kPaneEntries)
    pane_->Append(entry.caption, entry.pageId, MakeView(entry.pageId, *ports_));
  pane_->Append("Global", "IDD_GLOBAL", MakeGlobalView(*globalPage_));
  UpdatePages();
  LayoutPane(dialog);
}

void DataSource::RestorePages() {
  const auto stored = [](const char* pageId) { return ReadBoolSetting(SettingName(pageId), true); };
  for (const PaneEntry& entry : kPaneEntries) {
    bool present = true;
    for (const RestoredPresence& restored : kRestoredPresence)
      if (std::strcmp(restored.pageId, entry.pageId) == 0)
        present = restored.from ? stored(restored.from) != restored.invert : false;
    pane_->SetPresent(entry.pageId, present);
  }
  // One conversion-gain page at most: the high, middle and low one before the one with HDR before the plain one.
  const bool hml = stored("IDD_CGHML");
  const bool hdr = !hml && stored("IDD_CGHDR");
  pane_->SetPresent("IDD_CGHML", hml);
  pane_->SetPresent("IDD_CGHDR", hdr);
  pane_->SetPresent("IDD_CG", !hml && !hdr && stored("IDD_CG"));
}

void DataSource::UpdatePages() {
  if (!pane_ || !ports_) return;
  const bool open = ports_->IsOpen();
  // Until a camera opens, the pages are those of the last one.
  if (!open) {
    ports_->SetFormatPageKind(static_cast<int>(PixelFormatPageKind::None));
    RestorePages();
    return;
  }
  const bool mono = ports_->IsMono();
  // The camera says whether it has an analogue gain; its gain range alone may be a single value.
  const bool hasGain = ports_->Capability("issupportgain") != 0;
  const bool rgbGains = ReadBool(L"AwbRGB", false);
  const uint64_t flags = ports_->ModelFlags();
  const PixelFormatPageKind formatPage =
      ChoosePixelFormatPage(flags, ports_->Capability("isepf") == 1, ports_->DeviceFormats());
  ports_->SetFormatPageKind(static_cast<int>(formatPage));
  for (const PaneEntry& entry : kPaneEntries) {
    bool present = true;
    switch (entry.presence) {
      case Presence::Always: break;
      case Presence::Gain: present = hasGain; break;
      case Presence::NoGain: present = !hasGain; break;
      case Presence::ColourTempTint: present = !mono && !rgbGains; break;
      case Presence::ColourRgbGains: present = !mono && rgbGains; break;
      case Presence::Colour: present = !mono; break;
      case Presence::Mono: present = mono; break;
      case Presence::Flags: present = (flags & entry.flags) == entry.flags && (flags & entry.excluded) == 0; break;
      case Presence::AnyFlag: present = (flags & entry.flags) != 0; break;
      case Presence::Option: present = ports_->HasOption(entry.option); break;
      case Presence::FormatPage: present = static_cast<unsigned>(formatPage) == entry.option; break;
    }
    pane_->SetPresent(entry.pageId, present);
    if (entry.remembered) WriteBoolSetting(SettingName(entry.pageId), present);
  }
}

}  // namespace orvex::twain
