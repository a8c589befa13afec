/*
 * Keeps the state of a page that edits a low and a high level per channel and hands each edit to
 * the camera through the port. Events refresh the cached range, the mode and the grey flag, and
 * the selected channel is then brought into line with that flag. Edits change one entry, or the
 * three colour entries together, and the whole range is written back. List items, channel values
 * and array entries number the channels differently, so an index has to be converted before it
 * crosses from one to another.
 */
#include "pages/level_page.h"

#include <algorithm>
#include <utility>

#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

constexpr std::array kColourEntries{0, 1, 2};

}  // namespace

// Red and blue trade places: the enum has Blue 0 and Red 2, the arrays hold red at 0 and blue at
// 2. Green and Grey pass through as 1 and 3. Colours would give 4, past the end of the four-entry
// arrays, so callers must deal with it before asking.
int LevelEntry(LevelChannel channel) {
  switch (channel) {
    case LevelChannel::Blue: return 2;
    case LevelChannel::Red: return 0;
    default: return static_cast<int>(channel);
  }
}

void LevelPage::OnEvent(int code) {
  const bool open = port_.IsOpen();
  switch (code) {
    case kClosed: enabled_ = false; return;
    case kOpened:
      enabled_ = open;
      if (!open) return;
      colour_ = !port_.IsMono();
      if (!colour_) grey_ = true;
      ReadValues();
      return;
    case kReadValues:
      if (open) ReadValues();
      return;
    case kLevelRangeChanged:
      if (!open) return;
      if (const auto range = port_.Read()) {
        range_ = *range;
        // The first range that can be read after Once ends the wait and opens the levels for
        // editing; a failed read leaves the wait standing.
        if (oncePending_) {
          oncePending_ = false;
          levelsEnabled_ = true;
        }
      }
      return;
    case kChromeChanged:
      if (!open) return;
      if (colour_) grey_ = port_.Grey().value_or(grey_);
      FillChannels();
      return;
    default: return;
  }
}

void LevelPage::ReadValues() {
  if (port_.HasModes()) {
    const LevelMode mode = port_.Mode().value_or(LevelMode::Manual);
    modeItem_ = mode == LevelMode::Off          ? LevelModeItem::Disable
                : mode == LevelMode::Continuous ? LevelModeItem::Continue
                                                : LevelModeItem::Manual;
    levelsEnabled_ = mode == LevelMode::Manual;
  } else {
    modeItem_ = LevelModeItem::Manual;
    levelsEnabled_ = true;
  }
  // Has to be settled before FillChannels, which picks the channel from it. A colour camera that
  // gives no answer keeps the last state.
  grey_ = colour_ ? port_.Grey().value_or(grey_) : true;
  FillChannels();
  if (const auto range = port_.Read()) range_ = *range;
}

// Moves the channel only on a mismatch: leaving grey selects Colours, while a Blue, Green or Red
// chosen earlier stays.
void LevelPage::FillChannels() {
  if (grey_)
    channel_ = LevelChannel::Grey;
  else if (channel_ == LevelChannel::Grey)
    channel_ = LevelChannel::Colours;
}

std::vector<std::string> LevelPage::ModeItems() const {
  std::vector<std::string> items{"Disable", "Manual", "Once"};
  if (port_.HasModes()) items.emplace_back("Continue");
  return items;
}

std::vector<std::string> LevelPage::ChannelItems() const {
  if (grey_) return {"Gray"};
  return {"Blue", "Green", "Red", "RGB"};
}

int LevelPage::ChannelItem() const {
  if (grey_) return 0;
  // RGB is item 3 of the list although Colours is 4 in the enum, where Grey takes 3.
  return channel_ == LevelChannel::Colours ? 3 : static_cast<int>(channel_);
}

void LevelPage::SelectChannel(int item) {
  if (!port_.IsOpen() || item < 0) return;
  if (grey_)
    channel_ = LevelChannel::Grey;
  else if (item <= 2)
    channel_ = static_cast<LevelChannel>(item);
  else
    channel_ = LevelChannel::Colours;
}

void LevelPage::SelectMode(LevelModeItem item) {
  modeItem_ = item;
  switch (item) {
    case LevelModeItem::Disable:
      levelsEnabled_ = false;
      // Without modes there is no Off to send, so the full 0..255 range is written instead. range_
      // stays as it was, and choosing Manual later writes the earlier levels back.
      port_.Write(port_.HasModes() ? LevelMode::Off : LevelMode::Manual, LevelRange{});
      break;
    case LevelModeItem::Manual:
      levelsEnabled_ = true;
      port_.Write(LevelMode::Manual, range_);
      break;
    case LevelModeItem::Continue:
      levelsEnabled_ = false;
      if (port_.HasModes()) port_.Write(LevelMode::Continuous, range_);
      break;
    case LevelModeItem::Once:
      if (port_.HasModes()) {
        port_.Write(LevelMode::Once, range_);
        oncePending_ = true;
        levelsEnabled_ = false;
      } else {
        port_.Auto();
        if (const auto range = port_.Read()) range_ = *range;
        levelsEnabled_ = true;
      }
      break;
  }
}

std::pair<unsigned, unsigned> LevelPage::Shown() const {
  if (channel_ != LevelChannel::Colours) {
    const int entry = LevelEntry(channel_);
    return {range_.low[entry], range_.high[entry]};
  }
  // Folds the three colours into their widest range: lows 10, 20, 5 with highs 200, 240, 230 show
  // as 5 and 240.
  unsigned low = 255;
  unsigned high = 0;
  for (const int entry : kColourEntries) {
    low = std::min<unsigned>(low, range_.low[entry]);
    high = std::max<unsigned>(high, range_.high[entry]);
  }
  return {low, high};
}

void LevelPage::EnterLevel(bool low, const std::string& text) {
  // At most nine digits keep std::stoul in range even where unsigned long has 32 bits, so it
  // cannot throw; a typed 300 then becomes 255.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return;
  const unsigned short value = static_cast<unsigned short>(std::min(std::stoul(text), 255ul));
  if (channel_ == LevelChannel::Colours) {
    const auto [shownLow, shownHigh] = Shown();
    // The other end is the widest of the three colours; a value past it exchanges the two.
    const unsigned short other = static_cast<unsigned short>(low ? shownHigh : shownLow);
    const unsigned short smaller = std::min(value, other);
    const unsigned short larger = std::max(value, other);
    // The three colours end up with one common range: with 5 and 240 shown, a typed low of 250
    // gives each of them 240..250.
    for (const int entry : kColourEntries) {
      range_.low[entry] = smaller;
      range_.high[entry] = larger;
    }
  } else {
    const int entry = LevelEntry(channel_);
    (low ? range_.low : range_.high)[entry] = value;
    if (range_.high[entry] < range_.low[entry]) std::swap(range_.low[entry], range_.high[entry]);
  }
  port_.Write(LevelMode::Manual, range_);
}

void LevelPage::DropLine(bool low, int position) {
  if (!ChannelSuitsImage()) return;
  const unsigned short value = static_cast<unsigned short>(std::clamp(position, 0, 255));
  // Starting from the port's range writes the entries that are not dragged back as the port has
  // them; the cached range serves when the read fails.
  LevelRange range = port_.Read().value_or(range_);
  const auto drop = [&](int entry) {
    unsigned short& moved = (low ? range.low : range.high)[entry];
    unsigned short& other = (low ? range.high : range.low)[entry];
    moved = value;
    // Keeps the two lines apart: meeting at 100 gives 99..101, at 0 gives 0..1 and at 255 gives
    // 254..255. Lines that cross trade roles instead, so the low line of 50..150 dropped at 180
    // leaves 150..180.
    if (range.low[entry] == range.high[entry]) {
      range.low[entry] = static_cast<unsigned short>(std::max(0, value - 1));
      range.high[entry] = static_cast<unsigned short>(std::min(255, value + 1));
    } else if (range.high[entry] < range.low[entry]) {
      std::swap(moved, other);
    }
  };
  if (channel_ == LevelChannel::Colours)
    for (const int entry : kColourEntries) drop(entry);
  else
    drop(LevelEntry(channel_));
  range_ = range;
  port_.Write(LevelMode::Manual, range_);
}

}  // namespace orvex::pages
