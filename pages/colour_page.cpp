/*
 * Runs the colour pages with one class: the page kind picks a slider table, and each row names the
 * camera value, and the part of it, that its slider stands for. Numbers read from the camera pass
 * through Show into the slider state and are not written back. A user's move passes through Show
 * too, but then WriteValue gathers the parts of that value from the sliders and sends them
 * together. Sliders start disabled until the opened event, and the camera being mono or not
 * decides which of them are read and reset.
 */
#include "pages/colour_page.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

// The order matters: SpecsOf hands out the first three rows as the hue and saturation group and
// the last two as the contrast and gamma group.
constexpr std::array kColourSliders{
    SliderSpec{ColourValue::Hue, 0, "Hue:", -180, 180, 0, true, 1156, 1160},
    SliderSpec{ColourValue::Saturation, 0, "Saturation:", 0, 255, 128, true, 1076, 1073},
    SliderSpec{ColourValue::Brightness, 0, "Brightness:", -255, 255, 0, true, 1157, 1164},
    SliderSpec{ColourValue::Contrast, 0, "Contrast:", -255, 255, 0, false, 1075, 1072},
    SliderSpec{ColourValue::Gamma, 0, "Gamma:", 20, 180, 100, false, 1074, 1071},
};
// Both rows are parts of one camera value. Rows of the same value must stay next to each other,
// because Defaults compares only neighbours to write a value once.
constexpr std::array kTempTintSliders{
    SliderSpec{ColourValue::TempTint, 0, "Temperature:", 2000, 15000, 6503, true, 1062, 1065},
    SliderSpec{ColourValue::TempTint, 1, "Tint:", 200, 2500, 1000, true, 1066, 1068},
};
constexpr std::array kWhiteGainSliders{
    SliderSpec{ColourValue::WhiteBalanceGain, 0, "Red:", -127, 127, 0, true, 1079, 1080},
    SliderSpec{ColourValue::WhiteBalanceGain, 1, "Green:", -127, 127, 0, true, 1077, 1078},
    SliderSpec{ColourValue::WhiteBalanceGain, 2, "Blue:", -127, 127, 0, true, 1081, 1082},
};
// The maximum follows the pixel format.
constexpr std::array kBlackRgbSliders{
    SliderSpec{ColourValue::BlackBalance, 0, "Red:", 0, 255, 0, true, 1079, 1080},
    SliderSpec{ColourValue::BlackBalance, 1, "Green:", 0, 255, 0, true, 1077, 1078},
    SliderSpec{ColourValue::BlackBalance, 2, "Blue:", 0, 255, 0, true, 1081, 1082},
};
// Shows part 1 of the three black levels; WriteValue copies its position to all of them.
constexpr std::array kBlackMonoSliders{
    SliderSpec{ColourValue::BlackBalance, 1, "Value:", 0, 255, 0, false, 1077, 1078},
};

std::span<const SliderSpec> SpecsOf(ColourPageKind kind) {
  switch (kind) {
    case ColourPageKind::Colour: return kColourSliders;
    case ColourPageKind::TempTint: return kTempTintSliders;
    case ColourPageKind::WhiteBalanceRgb: return kWhiteGainSliders;
    case ColourPageKind::BlackBalanceRgb: return kBlackRgbSliders;
    case ColourPageKind::BlackBalanceMono: return kBlackMonoSliders;
    case ColourPageKind::HueSaturation: return std::span(kColourSliders).first(3);
    case ColourPageKind::ContrastGamma: return std::span(kColourSliders).last(2);
  }
  return {};
}

// The count of numbers that one write carries. It must exceed the largest part in the tables,
// since WriteValue uses the part as an index.
constexpr int kPartsOf(ColourValue value) {
  return value == ColourValue::TempTint                                                 ? 2
         : value == ColourValue::WhiteBalanceGain || value == ColourValue::BlackBalance ? 3
                                                                                        : 1;
}

bool IsWhite(ColourPageKind kind) {
  return kind == ColourPageKind::TempTint || kind == ColourPageKind::WhiteBalanceRgb;
}
/// The colour page or one of its groups: what only a colour camera has is disabled on a mono one.
bool IsPicture(ColourPageKind kind) {
  return kind == ColourPageKind::Colour || kind == ColourPageKind::HueSaturation ||
         kind == ColourPageKind::ContrastGamma;
}
bool IsBlack(ColourPageKind kind) {
  return kind == ColourPageKind::BlackBalanceRgb || kind == ColourPageKind::BlackBalanceMono;
}

}  // namespace

// A depth of 12 gives 4095 while high bit depth is on; a depth not listed here falls back to 255.
int BlackLevelMaximum(bool highBitDepth, int maxBitDepth) {
  if (!highBitDepth) return 255;
  switch (maxBitDepth) {
    case 10:
    case 12:
    case 14:
    case 16: return (1 << maxBitDepth) - 1;
    default: return 255;
  }
}

std::optional<int> ParseInterval(const std::string& text) {
  // Six digits are enough for kIntervalMax and keep std::stoi from throwing; signs and spaces are
  // refused along with other characters.
  if (text.empty() || text.size() > 6 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int value = std::stoi(text);
  if (value < kIntervalMin || value > kIntervalMax) return std::nullopt;
  return value;
}

ColourPage::ColourPage(ColourPort& port, ColourPageKind kind) : port_(port), kind_(kind), specs_(SpecsOf(kind)) {
  // The states must exist before Show runs, as it indexes sliders_ and specs_ with the same
  // number.
  for (const SliderSpec& spec : specs_) sliders_.push_back({spec.min, spec.max, spec.initial, false, {}});
  for (size_t slider = 0; slider < sliders_.size(); ++slider) Show(slider, sliders_[slider].position);
}

bool ColourPage::Active() {
  if (kind_ == ColourPageKind::BlackBalanceRgb) return !port_.IsMono();
  if (kind_ == ColourPageKind::BlackBalanceMono) return port_.IsMono();
  return true;
}

// Changes only what the page shows and does not clamp; Move limits the position before calling it.
void ColourPage::Show(size_t slider, int position) {
  SliderState& state = sliders_[slider];
  state.position = position;
  char text[32];
  // Gamma is kept in hundredths, so a position of 100 reads "1.00".
  if (specs_[slider].value == ColourValue::Gamma)
    std::snprintf(text, sizeof text, "%.2f", position / 100.0);
  else
    std::snprintf(text, sizeof text, "%d", position);
  state.text = text;
}

void ColourPage::OnEvent(int code) {
  const bool open = port_.IsOpen();
  const auto enable = [&](bool on) {
    enabled_ = on;
    for (size_t slider = 0; slider < sliders_.size(); ++slider) sliders_[slider].enabled = on;
  };
  switch (code) {
    case kClosed: enable(false); return;
    case kOpened:
      if (IsBlack(kind_) && open && Active()) SetupBlackRanges();
      enable(open);
      if (!open) return;
      ReadValues();
      // The sliders were all enabled above, so on a mono camera the colour-only ones are turned
      // off again here. They show their initial values because ReadValues passes over them.
      if (IsPicture(kind_) && port_.IsMono())
        for (size_t slider = 0; slider < sliders_.size(); ++slider)
          if (specs_[slider].colourOnly) {
            sliders_[slider].enabled = false;
            Show(slider, specs_[slider].initial);
          }
      // Has to follow enable(open), which would otherwise leave the black page for the other kind
      // of camera usable.
      if (IsBlack(kind_) && !Active()) enable(false);
      return;
    case kReadValues:
      if (open) ReadValues();
      return;
    case kWhiteBalanceChanged:
      // One read serves the whole page, since the sliders of a white page are parts of the same
      // value.
      if (open && IsWhite(kind_) && !port_.IsMono())
        if (const auto numbers = port_.Read(specs_[0].value))
          for (size_t slider = 0; slider < sliders_.size(); ++slider) Show(slider, numbers->at(specs_[slider].part));
      return;
    case kPixelFormatChanged:
      if (open && IsBlack(kind_) && Active()) SetupBlackRanges();
      return;
    case kBlackBalanceChanged:
      if (open && IsBlack(kind_)) ReadValues();
      return;
    default: return;
  }
}

void ColourPage::ReadValues() {
  const bool mono = port_.IsMono();
  if (IsWhite(kind_) && mono) return;
  if (IsBlack(kind_) && !Active()) return;
  for (size_t slider = 0; slider < sliders_.size(); ++slider) {
    const SliderSpec& spec = specs_[slider];
    if (IsPicture(kind_) && spec.colourOnly && mono) continue;
    const auto numbers = port_.Read(spec.value);
    // A failed read or one with too few numbers leaves the slider at its last position.
    if (numbers && static_cast<int>(numbers->size()) > spec.part) Show(slider, (*numbers)[spec.part]);
  }
  // A failed read of the interval counts as off.
  if (IsWhite(kind_)) continuous_ = port_.ContinuousInterval().value_or(0) != 0;
}

void ColourPage::SetupBlackRanges() {
  // Replaces the 255 from the tables on all sliders of the page; the positions are left alone.
  const int maximum = port_.BlackLevelMax();
  for (SliderState& slider : sliders_) slider.max = maximum;
}

void ColourPage::WriteValue(ColourValue value) {
  // The camera takes a value whole, so moving one slider also sends its neighbours: tint moved to
  // 900 beside a temperature of 6503 writes {6503, 900}.
  std::vector<int> numbers(kPartsOf(value), 0);
  for (size_t slider = 0; slider < sliders_.size(); ++slider)
    if (specs_[slider].value == value) numbers[specs_[slider].part] = sliders_[slider].position;
  // The mono page's one slider sets the black level of all three channels.
  if (kind_ == ColourPageKind::BlackBalanceMono)
    numbers = {sliders_[0].position, sliders_[0].position, sliders_[0].position};
  port_.Write(value, numbers);
}

void ColourPage::Move(size_t slider, int position) {
  if (slider >= sliders_.size() || !sliders_[slider].enabled) return;
  if (IsBlack(kind_) && !Active()) return;
  // A position out of range is limited, not refused: 300 for gamma is written as 180.
  Show(slider, std::clamp(position, sliders_[slider].min, sliders_[slider].max));
  WriteValue(specs_[slider].value);
}

void ColourPage::Defaults() {
  const bool mono = port_.IsMono();
  if (IsBlack(kind_)) {
    // On a mono camera the three-channel page resets only the slider of part 1, while the write
    // below sends zeros for all three channels.
    for (size_t slider = 0; slider < sliders_.size(); ++slider)
      if (kind_ == ColourPageKind::BlackBalanceMono || !mono || specs_[slider].part == 1) Show(slider, 0);
    const std::array<int, 3> zeros{};
    port_.Write(ColourValue::BlackBalance, zeros);
    return;
  }
  // Continuous balancing goes off before the defaults are written; left running, it could change
  // them again.
  if (IsWhite(kind_)) {
    continuous_ = false;
    port_.SetContinuousInterval(0);
  }
  // All sliders are reset before anything is written, because WriteValue collects every part from
  // them. In a single loop, the temperature would be sent together with the old tint.
  for (size_t slider = 0; slider < sliders_.size(); ++slider) {
    if (IsPicture(kind_) && specs_[slider].colourOnly && mono) continue;
    Show(slider, specs_[slider].initial);
  }
  for (size_t slider = 0; slider < sliders_.size(); ++slider) {
    if (IsPicture(kind_) && specs_[slider].colourOnly && mono) continue;
    // A value of several parts is written once, after its first slider.
    if (slider > 0 && specs_[slider].value == specs_[slider - 1].value) continue;
    WriteValue(specs_[slider].value);
  }
}

void ColourPage::Once() {
  // The picture pages have no such balance and do nothing. The sliders are not touched here; they
  // follow with the white or black balance event.
  if (IsBlack(kind_) ? Active() : IsWhite(kind_)) port_.Once(specs_[0].value);
}

void ColourPage::CheckContinuous(bool on) {
  continuous_ = on;
  // Checking starts with the remembered interval, and 0 switches the balance off.
  port_.SetContinuousInterval(on ? port_.StoredInterval() : 0);
}

int ColourPage::OptionsInterval() {
  const int interval = port_.ContinuousInterval().value_or(0);
  // An interval in use on the camera comes before the stored one, which serves when the balance is
  // off or the read fails.
  return interval < 1 ? port_.StoredInterval() : interval;
}

void ColourPage::SetOptions(int before, int interval) {
  port_.StoreInterval(interval);
  // The camera is told only if the balance is running and the interval really changed; otherwise
  // the stored interval waits for the next CheckContinuous(true).
  if (continuous_ && interval != before) port_.SetContinuousInterval(interval);
}

}  // namespace orvex::pages
