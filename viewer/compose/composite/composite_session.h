#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "viewer/compose/composite/composite.h"
#include "viewer/compose/composite/presets.h"

namespace skylarq {

/// Whether registration and levels act on the whole composite or on the selected channel.
enum class CompositeScope { All, Selected };

/// One channel of a composite being built. In live mode a channel without image waits for its frame.
struct CompositeChannel {
  QString name;  ///< the image's file name without folders; empty in live mode
  SharedImage image;
  Levels levels;
  bool inList = false;  ///< in the channel list; otherwise still among the source images
  DyeColour colour = kWhiteDye;
  QPoint offset;
  bool background = false;
  bool enabled = true;
  double resolution = 0;
  bool autoExposure = false;
  uint32_t exposureTime = 0;  ///< microseconds
  uint32_t gain = 0;
  QString dyeName;

  /// Automatic exposure alone, or a manual time and gain: anything else carries no exposure.
  bool HasExposure() const { return autoExposure ? exposureTime == 0 && gain == 0 : exposureTime != 0 && gain != 0; }
  /// Back to a plain source: what the user set is forgotten, the image and its name stay.
  void Reset();
};

/// An image offered to a composite from an open window.
struct CompositeSource {
  QString path;
  SharedImage image;
  double resolution = 0;
};

/// The channels, the global levels and offset, and what the commands of the composite dialog do to them. No widgets:
/// the dialog shows this and the live worker composes a snapshot of it.
class CompositeSession {
 public:
  CompositeSession() = default;
  /// Images mode: sources without a file take no part; the first one fixes the size and, when deep, the depth, and
  /// only sources of that size and of either depth 8/24 or exactly the first's deep format join it.
  static CompositeSession FromImages(const std::vector<CompositeSource>& sources);
  /// Live mode: a canvas of the video's size, 8 bits per sample.
  static CompositeSession ForLive(int width, int height);

  bool Live() const { return live_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int SampleBits() const { return sampleBits_; }

  std::vector<CompositeChannel>& Channels() { return channels_; }
  const std::vector<CompositeChannel>& Channels() const { return channels_; }
  /// The channels in the list, in vector order, by index into `Channels()`.
  std::vector<int> Listed() const;
  /// The channels not yet in the list (images mode).
  std::vector<int> Unlisted() const;
  bool HasBackground() const;

  Levels& GlobalLevels() { return globals_.levels; }
  const CompositeGlobals& Globals() const { return globals_; }

  /// The offset or levels that the scope addresses; null for "Selected" without a channel.
  QPoint* OffsetIn(CompositeScope scope, std::optional<int> selected);
  Levels* LevelsIn(CompositeScope scope, std::optional<int> selected);

  /// Puts a source into the list with a dye, or as the untinted background.
  void Add(int channel, DyeColour colour, const QString& dyeName, bool background);
  /// Takes a channel out of the list, resetting it.
  void Remove(int channel);
  /// Every channel back among the sources, and the global settings neutral.
  void ResetAll();
  /// Takes a new order of the channels (from "Source Images"). An unchanged order keeps everything; any other
  /// resets every channel to the sources. Returns whether anything changed.
  bool Reorder(std::vector<CompositeChannel> order);

  /// Best Fit: the selected channel's levels from its own image, or for All the global levels from the canvas
  /// composed without any levels (in live mode with `liveFrame` for the next channel). False when there is nothing
  /// to fit.
  bool BestFit(CompositeScope scope, std::optional<int> selected, const SharedImage& liveFrame = {});

  /// The preset's settings for the channels in vector order; false, with nothing changed, when the counts differ.
  bool ApplyPreset(const CompositePreset& preset);
  /// The listed, enabled channels as a preset.
  CompositePreset ToPreset(const QString& name) const;
  /// Whether "Save..." has something to keep.
  bool CanSavePreset(int presetCount) const;

  /// The channels that a composition adds: listed and enabled. In live mode `liveFrame` stands in for the first
  /// pending one, and later pending ones add nothing.
  std::vector<CompositeLayer> Layers(const SharedImage& liveFrame = {}) const;
  /// A fresh canvas with the listed, enabled channels added.
  ImageDib Compose(const SharedImage& liveFrame = {}) const;
  /// The same into a canvas of the session's size and depth.
  void ComposeInto(ImageDib& canvas, const SharedImage& liveFrame = {}) const;
  /// The resolution of the first composed channel.
  double Resolution() const;
  /// One channel alone on a black canvas, with its levels and the global offset; null without an image.
  ImageDib ExportChannel(int channel) const;

  /// Live mode: the first pending channel that is enabled, or any pending one when `skipDisabled` is false.
  std::optional<int> NextChannel(bool skipDisabled) const;

 private:
  bool live_ = false;
  int width_ = 0;
  int height_ = 0;
  int sampleBits_ = 8;
  std::vector<CompositeChannel> channels_;
  CompositeGlobals globals_;
};

}  // namespace skylarq
