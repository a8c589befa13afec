#pragma once

// The level page: the input black and white points per channel that the pipeline stretches to the full output.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace orvex::pages {

using Levels = std::array<unsigned short, 4>;

struct LevelRange {
  Levels low{0, 0, 0, 0};
  Levels high{255, 255, 255, 255};

  bool operator==(const LevelRange&) const = default;
};

/// Modes of a camera that keeps its level range in hardware.
enum class LevelMode : int { Off = -2, Manual = 0, Once = 1, Continuous = 2 };

class LevelPort {
 public:
  virtual bool IsOpen() const = 0;
  /// True for a camera that keeps its level range with a mode.
  virtual bool HasModes() const = 0;
  virtual bool IsMono() = 0;
  virtual std::optional<bool> Grey() = 0;
  virtual std::optional<LevelRange> Read() = 0;
  virtual std::optional<LevelMode> Mode() = 0;
  /// `range` is ignored for the automatic modes.
  virtual void Write(LevelMode mode, const LevelRange& range) = 0;
  /// Lets the camera choose the levels once, on a camera without modes.
  virtual void Auto() = 0;

 protected:
  ~LevelPort() = default;
};

/// Channels as the page lists them.
enum class LevelChannel : int { Blue = 0, Green = 1, Red = 2, Grey = 3, Colours = 4 };

/// The entry of the level arrays that a single channel edits: the pipeline applies entry 0 to red and 2 to blue.
int LevelEntry(LevelChannel channel);

/// Items of the mode list.
enum class LevelModeItem : int { Disable = 0, Manual = 1, Once = 2, Continue = 3 };

class LevelPage {
 public:
  explicit LevelPage(LevelPort& port) : port_(port) {}

  /// 5 opens, 7 re-reads, 14 follows the camera's range, 9 follows a change between colour and grey, 18 disables.
  void OnEvent(int code);
  /// A channel list item.
  void SelectChannel(int item);
  void SelectMode(LevelModeItem item);
  /// A typed "Left" (low) or "Right" (high) level; text that is no number changes nothing.
  void EnterLevel(bool low, const std::string& text);
  /// A level line let go at `value` (0..255 along the plot).
  void DropLine(bool low, int value);

  bool Enabled() const { return enabled_; }
  bool LevelsEnabled() const { return enabled_ && levelsEnabled_; }
  std::vector<std::string> ModeItems() const;
  int ModeItem() const { return static_cast<int>(modeItem_); }
  std::vector<std::string> ChannelItems() const;
  int ChannelItem() const;
  LevelChannel Channel() const { return channel_; }
  /// Whether the lines may be dragged on the current channel.
  bool ChannelSuitsImage() const { return grey_ == (channel_ == LevelChannel::Grey); }
  const LevelRange& Range() const { return range_; }
  /// What "Left" and "Right" show.
  std::pair<unsigned, unsigned> Shown() const;

 private:
  void ReadValues();
  void FillChannels();

  LevelPort& port_;
  bool enabled_ = false;
  bool levelsEnabled_ = false;
  bool colour_ = true;
  bool grey_ = false;
  bool oncePending_ = false;
  LevelChannel channel_ = LevelChannel::Colours;
  LevelModeItem modeItem_ = LevelModeItem::Manual;
  LevelRange range_;
};

}  // namespace orvex::pages
