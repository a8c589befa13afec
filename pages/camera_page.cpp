/*
 * Keeps what a camera page shows, its lists, zoom and enabled flags, and hands the user's choices
 * to the camera port. Relist takes in an enumeration, selects an entry and opens it; the
 * resolution lists are filled only later, when OnEvent hears that the camera is open or that
 * values should be read. Whether the camera has still resolutions of its own is noted at that
 * point and decides if the snap list stands alone or mirrors the live one. Zooms travel as
 * numerator and denominator.
 */
#include "pages/camera_page.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace orvex::pages {
namespace {

std::string Format(Resolution resolution) {
  return std::to_string(resolution.width) + " * " + std::to_string(resolution.height);
}

std::vector<std::string> Items(const std::vector<Resolution>& resolutions) {
  std::vector<std::string> items;
  items.reserve(resolutions.size());
  for (const Resolution& resolution : resolutions) items.push_back(Format(resolution));
  return items;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

/// The zoom stays within this factor of the actual size, either way.
constexpr int kZoomReach = 10;

}  // namespace

const std::array<ControlSpec, 9> kCameraPageControls{{
    {kIdCameraList, ControlKind::DropDownList, "", 54, 3, 122, 123},
    {-1, ControlKind::Label, "Camera:", 3, 4, 42, 11},
    {kIdLiveList, ControlKind::DropDownList, "", 54, 18, 122, 123},
    {-1, ControlKind::Label, "Live:", 3, 19, 42, 11},
    {kIdSnapList, ControlKind::DropDownList, "", 54, 33, 122, 123},
    {-1, ControlKind::Label, "Snap:", 3, 33, 42, 11},
    {kIdZoom, ControlKind::EditCombo, "", 54, 48, 122, 130},
    {-1, ControlKind::Label, "Zoom:", 3, 49, 42, 11},
    {kIdSnapButton, ControlKind::PushButton, "Snap", 58, 64, 64, 15},
}};

// Expects both numbers above 0. Above the range the numerator is lowered, so 2000 / 100 becomes
// 1000 / 100; below it the numerator stays and the denominator is replaced, so 5 / 100 becomes 5 /
// 50, exactly a tenth.
std::pair<int, int> ClampZoom(int numerator, int denominator) {
  const int clamped = std::min(numerator, kZoomReach * denominator);
  const int below = kZoomReach * denominator >= numerator && kZoomReach * numerator < denominator;
  return {clamped, below ? numerator * kZoomReach : denominator};
}

std::optional<int> WheelZoomStep(int numerator, int denominator, bool up) {
  if (denominator <= 0) return std::nullopt;
  // Compared as numerator / denominator against step / 100, without rounding.
  const auto compare = [&](int step) {
    // Negative when the zoom lies below the step. For 1 / 3 against 33 it is 100 - 99 = 1, so a
    // zoom of a third still steps down to 33; the 64-bit products keep large numerators from
    // overflowing.
    return static_cast<long long>(numerator) * 100 - static_cast<long long>(step) * denominator;
  };
  if (up) {
    for (const int step : kZoomSteps)
      if (compare(step) < 0) return step;
    return std::nullopt;
  }
  // Walking from the largest step down finds the nearest one below: 110 % leads to 100, and
  // exactly 100 % leads to 80, as the comparison is strict.
  for (auto step = kZoomSteps.rbegin(); step != kZoomSteps.rend(); ++step)
    if (compare(*step) > 0) return *step;
  return std::nullopt;
}

// Takes digits with an optional fraction, then an optional percent sign with blanks around it:
// "66.7 %" gives 667 / 1000, and ".5" and "5." are accepted too.
std::optional<std::pair<int, int>> ParseZoom(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  size_t at = 0;
  double value = 0;
  bool digits = false;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, digits = true)
    value = value * 10 + (text[at] - '0');
  if (at < text.size() && text[at] == '.') {
    double scale = 0.1;
    for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, digits = true) {
      value += (text[at] - '0') * scale;
      scale /= 10;
    }
  }
  if (!digits) return std::nullopt;
  while (at < text.size() && Blank(text[at])) ++at;
  if (at < text.size() && text[at] == '%') ++at;
  while (at < text.size() && Blank(text[at])) ++at;
  // Anything left over, as in "50%%" or "5 0", makes the whole text invalid rather than being cut
  // off.
  if (at != text.size()) return std::nullopt;
  // Rounding comes before the range check, so "0.04" becomes 0 tenths and is refused. At the upper
  // limit of 1000000, the numerator * 100 in ShowZoom still fits an int.
  const long tenths = std::lround(value * 10);
  // A zoom of nothing would make every size 0: such a text is ignored like any other that is no zoom.
  if (tenths <= 0 || tenths > 1000000) return std::nullopt;
  return std::pair{static_cast<int>(tenths), 1000};
}

void CameraPage::Relist(std::span<const CameraEntry> cameras) {
  // Cut to the limit before comparing, so that a change beyond the last kept entry does not count
  // as a new list.
  const std::vector<CameraEntry> listed(cameras.begin(), cameras.begin() + std::min(cameras.size(), kMaxCameras));
  if (listed == entries_) return;
  entries_ = listed;
  cameras_.items.clear();
  for (const CameraEntry& entry : entries_) cameras_.items.push_back(entry.name);
  cameras_.selected = -1;
  // The id is empty until an Open succeeds, and closing does not clear it, so the last opened
  // camera is still preferred afterwards.
  if (opened_.id.empty()) {
    if (!entries_.empty()) cameras_.selected = 0;
  } else {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const CameraEntry& entry) { return entry.id == opened_.id; });
    // If the opened camera is gone from the list, the selection stays -1 and OpenSelected does
    // nothing: no other camera is opened in its place.
    if (found != entries_.end()) cameras_.selected = static_cast<int>(found - entries_.begin());
  }
  OpenSelected();
}

void CameraPage::SelectCamera(int index) {
  cameras_.selected = index;
  OpenSelected();
}

void CameraPage::OpenSelected() {
  const int index = cameras_.selected;
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return;
  // Selecting the open camera again must not reopen it; once the port is closed, the same entry
  // may be opened anew.
  if (port_.IsOpen() && entries_[index].id == opened_.id) return;
  if (port_.Open(entries_[index])) opened_ = entries_[index];
}

void CameraPage::FillResolutions() {
  const std::vector<Resolution> video = port_.VideoResolutions();
  const std::vector<Resolution> stills = port_.StillResolutions();
  const int current = static_cast<int>(port_.VideoIndex().value_or(0));
  hasStills_ = !stills.empty();
  live_.items = Items(video);
  live_.selected = current;
  // Without still resolutions the snap list is a disabled copy of the live one, and SelectLive
  // keeps its selection in step.
  if (!hasStills_) {
    snap_.items = live_.items;
    snap_.selected = current;
    snap_.enabled = false;
  } else {
    snap_.items = Items(stills);
    snap_.selected = static_cast<int>(port_.StillIndex().value_or(0));
  }
}

void CameraPage::EnableControls(bool on) {
  live_.enabled = on;
  snap_.enabled = on;
  zoomEnabled_ = on;
  snapButton_ = on;
}

void CameraPage::SelectLive(int index) {
  if (index < 0) return;
  live_.selected = index;
  // The port also answers false for the current index; the snap list then already shows it.
  if (port_.SetVideoResolution(static_cast<unsigned>(index)) && !hasStills_) snap_.selected = index;
}

void CameraPage::SelectSnap(int index) {
  if (index < 0) return;
  snap_.selected = index;
  port_.PutStillIndex(static_cast<unsigned>(index));
}

void CameraPage::SelectZoom(int index, Resolution frame, Resolution client) {
  if (index < 0 || !port_.IsOpen()) return;
  if (index < static_cast<int>(kZoomSteps.size())) {
    port_.SetZoom(kZoomSteps[index], 100);
  } else if (index == kZoomFit && frame.width > 0 && frame.height > 0) {
    // The smaller ratio lets the whole frame fit: a 4000 x 3000 frame in a 1000 x 600 client gives
    // min(20, 25), so 20 %. Division drops the fraction, which keeps the result from exceeding the
    // window.
    port_.SetZoom(std::min(client.height * 100 / frame.height, client.width * 100 / frame.width), 100);
  }
}

void CameraPage::EnterZoom(std::string_view text) {
  if (!port_.IsOpen()) return;
  if (const auto zoom = ParseZoom(text)) port_.SetZoom(zoom->first, zoom->second);
}

void CameraPage::ShowZoom(int numerator, int denominator) {
  if (denominator <= 0) return;
  zoomItem_ = -1;
  for (size_t item = 0; item < kZoomSteps.size(); ++item)
    if (numerator * 100 == denominator * kZoomSteps[item]) zoomItem_ = static_cast<int>(item);
  // zoomText_ keeps its old content when a step matches, and counts only while zoomItem_ is -1. So
  // 500 / 1000 selects the 50 % item, while 667 / 1000 selects none and shows "66.7%".
  if (zoomItem_ >= 0) return;
  char text[32];
  if (numerator * 100 % denominator == 0)
    std::snprintf(text, sizeof text, "%d%%", numerator * 100 / denominator);
  else
    std::snprintf(text, sizeof text, "%.1f%%", numerator * 100.0 / denominator);
  zoomText_ = text;
}

void CameraPage::OnEvent(int code) {
  const bool open = port_.IsOpen();
  switch (code) {
    case kClosed: EnableControls(false); return;
    case kOpened:
      // Must precede FillResolutions, which disables the snap list again for a camera without
      // stills; the other way round it would end up enabled.
      EnableControls(open);
      if (open) FillResolutions();
      return;
    case kCameraListChanged: return;  // The binding re-lists: only it can enumerate.
    default: break;
  }
  if (!open) return;
  switch (code) {
    case kReadValues: FillResolutions(); break;
    case kFirstFrame: snapButton_ = true; break;
    case kStopping: snapButton_ = false; break;
    case kStillBegins:
      // The controls are locked until kStillEnded. In both events the snap list is touched only if
      // it has entries of its own, so a mirrored list is not enabled by the end of a still.
      snapButton_ = zoomEnabled_ = live_.enabled = false;
      if (hasStills_) snap_.enabled = false;
      break;
    case kStillEnded:
      snapButton_ = zoomEnabled_ = live_.enabled = true;
      if (hasStills_) snap_.enabled = true;
      break;
    default: break;
  }
}

}  // namespace orvex::pages
