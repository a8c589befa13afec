/*
 * Keeps the state of a composite while it is edited and turns it into the layers that the free
 * function `Compose` adds up. A channel moves between the sources and the list by its `inList`
 * flag, not by its place in the vector, so an index stays good across `Add` and `Remove`. `Layers`
 * picks the channels to draw, and both the composed result and the fit of the whole composite go
 * through it, so that they measure and show the same set. The canvases made here take the size and
 * depth that the two factory functions set.
 */
#include "viewer/compose/composite/composite_session.h"

#include <QFileInfo>
#include <algorithm>

namespace skylarq {
namespace {

bool IsDeep(const ImageDib& image) { return image.Form() == ImageForm::DeepColour; }

// A background is made white here as well, because `Channels()` lets callers change the colour and
// the flag separately. Its levels and offset still apply.
CompositeLayer LayerOf(const CompositeChannel& channel, SharedImage image) {
  return {.image = std::move(image),
          .colour = channel.background ? kWhiteDye : channel.colour,
          .levels = channel.levels,
          .offset = channel.offset};
}

}  // namespace

// The resolution stays with the image, and the exposure fields are not touched either.
void CompositeChannel::Reset() {
  levels = {};
  inList = false;
  colour = kWhiteDye;
  offset = {};
  background = false;
  enabled = true;
  dyeName.clear();
}

CompositeSession CompositeSession::FromImages(const std::vector<CompositeSource>& sources) {
  CompositeSession session;
  const ImageDib* first = nullptr;
  for (const CompositeSource& source : sources) {
    // The null check has to stand before the dereference. A source refused here cannot become the
    // one that fixes the size.
    if (source.path.isEmpty() || !source.image || !IsGreyOrRgbImage(*source.image)) continue;
    const ImageDib& image = *source.image;
    if (!first) {
      first = &image;
      session.width_ = image.Width();
      session.height_ = image.Height();
      // An 8-bit grey or 24-bit first image leaves the depth at its default of 8 bits per sample.
      if (IsDeep(image)) session.sampleBits_ = image.SampleBits();
    }
    if (image.Width() != first->Width() || image.Height() != first->Height()) continue;
    // Formats are compared once either image is deep. After an 8-bit grey first image a 24-bit one
    // of the same size joins, while a deep one is passed over.
    if ((IsDeep(image) || IsDeep(*first)) && image.Format() != first->Format()) continue;
    session.channels_.push_back(
        {.name = QFileInfo(source.path).fileName(), .image = source.image, .resolution = source.resolution});
  }
  return session;
}

// Starts without channels: they come through `Channels()` or from a preset.
CompositeSession CompositeSession::ForLive(int width, int height) {
  CompositeSession session;
  session.live_ = true;
  session.width_ = width;
  session.height_ = height;
  return session;
}

std::vector<int> CompositeSession::Listed() const {
  std::vector<int> listed;
  for (int i = 0; i < static_cast<int>(channels_.size()); ++i)
    if (channels_[i].inList) listed.push_back(i);
  return listed;
}

std::vector<int> CompositeSession::Unlisted() const {
  std::vector<int> unlisted;
  for (int i = 0; i < static_cast<int>(channels_.size()); ++i)
    if (!channels_[i].inList) unlisted.push_back(i);
  return unlisted;
}

bool CompositeSession::HasBackground() const {
  return std::ranges::any_of(channels_, [](const CompositeChannel& channel) { return channel.background; });
}

// The pointer leads into `channels_` or `globals_`, so it must not be kept across a call that
// reorders or resizes the channels. An index out of range throws.
QPoint* CompositeSession::OffsetIn(CompositeScope scope, std::optional<int> selected) {
  if (scope == CompositeScope::All) return &globals_.offset;
  return selected ? &channels_.at(*selected).offset : nullptr;
}

Levels* CompositeSession::LevelsIn(CompositeScope scope, std::optional<int> selected) {
  if (scope == CompositeScope::All) return &globals_.levels;
  return selected ? &channels_.at(*selected).levels : nullptr;
}

void CompositeSession::Add(int channel, DyeColour colour, const QString& dyeName, bool background) {
  CompositeChannel& added = channels_.at(channel);
  // Resetting first keeps levels, an offset or a cleared enabled flag from leaking into the new
  // entry. It must come before the assignments, which it would otherwise undo.
  added.Reset();
  added.inList = true;
  added.background = background;
  added.colour = background ? kWhiteDye : colour;
  added.dyeName = dyeName;
}

// The entry stays in the vector with its image, so the other channels keep their indices and this
// one can be added again.
void CompositeSession::Remove(int channel) { channels_.at(channel).Reset(); }

void CompositeSession::ResetAll() {
  for (CompositeChannel& channel : channels_) channel.Reset();
  globals_ = {};
}

bool CompositeSession::Reorder(std::vector<CompositeChannel> order) {
  // Only the images are compared, so settings that differ in `order` do not count as a change.
  // From A, B to B, A both channels are reset; a different number of channels is a change too.
  const bool same = std::ranges::equal(
      order, channels_, [](const CompositeChannel& a, const CompositeChannel& b) { return a.image == b.image; });
  if (same) return false;
  channels_ = std::move(order);
  for (CompositeChannel& channel : channels_) channel.Reset();
  return true;
}

bool CompositeSession::BestFit(CompositeScope scope, std::optional<int> selected, const SharedImage& liveFrame) {
  if (scope == CompositeScope::Selected) {
    if (!selected || !channels_.at(*selected).image) return false;
    // The fit reads the channel's image as it is, before dye, levels and offset.
    channels_[*selected].levels = ComputeAutoLevels(*channels_[*selected].image);
    return true;
  }
  if (Listed().empty()) return false;
  // A copy, so that `ignoreLevels` does not stay set in the session. Without the flag a second fit
  // would measure a canvas that the first one had already stretched.
  CompositeGlobals plain = globals_;
  plain.ignoreLevels = true;
  ImageDib canvas = CreateCompositeCanvas(width_, height_, sampleBits_);
  const std::vector<CompositeLayer> layers = Layers(liveFrame);
  // The qualified name is needed: inside the class, `Compose` alone finds the member function.
  skylarq::Compose(canvas, layers, plain);
  globals_.levels = ComputeAutoLevels(canvas);
  return true;
}

bool CompositeSession::ApplyPreset(const CompositePreset& preset) {
  if (live_) {
    // Live, the preset starts over: with two captured channels and a preset of three, both images
    // go, one channel is appended and all three wait for frames. The resize also makes the count
    // check below pass.
    for (CompositeChannel& channel : channels_) channel.image.reset();
    channels_.resize(preset.channels.size(), CompositeChannel{.inList = true});
  }
  // In images mode this returns before any setting is written, which keeps a refused preset from
  // being applied halfway.
  if (channels_.size() != preset.channels.size()) return false;
  globals_.levels = preset.levels;
  globals_.offset = preset.offset;
  for (size_t i = 0; i < channels_.size(); ++i) {
    const PresetChannel& entry = preset.channels[i];
    CompositeChannel& channel = channels_[i];
    channel.background = entry.background;
    channel.colour = entry.background ? kWhiteDye : entry.colour;
    channel.levels = entry.levels;
    channel.offset = entry.offset;
    channel.autoExposure = entry.autoExposure;
    channel.exposureTime = entry.exposureTime;
    channel.gain = entry.gain;
    channel.dyeName = entry.dyeName;
    // Entries are matched by position, so in images mode sources that were not in the list yet
    // join it here. Names, images and resolutions stay.
    channel.inList = true;
    channel.enabled = true;
  }
  return true;
}

CompositePreset CompositeSession::ToPreset(const QString& name) const {
  CompositePreset preset{.name = name, .levels = globals_.levels, .offset = globals_.offset};
  for (const CompositeChannel& channel : channels_) {
    // Channels left out here lower the count that `ApplyPreset` compares: three sources with one
    // disabled give a preset of two, which then fits an images session of two channels.
    if (!channel.inList || !channel.enabled) continue;
    preset.channels.push_back({.colour = channel.colour,
                               .levels = channel.levels,
                               .offset = channel.offset,
                               .background = channel.background,
                               .autoExposure = channel.autoExposure,
                               .exposureTime = channel.exposureTime,
                               .gain = channel.gain,
                               .dyeName = channel.dyeName});
  }
  return preset;
}

bool CompositeSession::CanSavePreset(int presetCount) const {
  if (presetCount >= kMaxCompositePresets) return false;
  // The same condition as in `ToPreset`, so a preset saved after this check has at least one
  // channel.
  return std::ranges::any_of(channels_,
                             [](const CompositeChannel& channel) { return channel.inList && channel.enabled; });
}

std::vector<CompositeLayer> CompositeSession::Layers(const SharedImage& liveFrame) const {
  std::vector<CompositeLayer> layers;
  bool pendingTaken = false;
  for (const CompositeChannel& channel : channels_) {
    if (!channel.inList || !channel.enabled) continue;
    if (channel.image) {
      layers.push_back(LayerOf(channel, channel.image));
    } else if (live_ && liveFrame && !pendingTaken) {
      pendingTaken = true;
      layers.push_back(LayerOf(channel, liveFrame));
    } else if (live_) {
      pendingTaken = true;
    }
  }
  return layers;
}

ImageDib CompositeSession::Compose(const SharedImage& liveFrame) const {
  ImageDib canvas = CreateCompositeCanvas(width_, height_, sampleBits_);
  ComposeInto(canvas, liveFrame);
  return canvas;
}

void CompositeSession::ComposeInto(ImageDib& canvas, const SharedImage& liveFrame) const {
  const std::vector<CompositeLayer> layers = Layers(liveFrame);
  skylarq::Compose(canvas, layers, globals_);
}

// A live frame that stands in for a pending channel does not count; with no image among the
// composed channels the result is 0.
double CompositeSession::Resolution() const {
  for (const CompositeChannel& channel : channels_)
    if (channel.inList && channel.enabled && channel.image) return channel.resolution;
  return 0;
}

ImageDib CompositeSession::ExportChannel(int channel) const {
  const CompositeChannel& exported = channels_.at(channel);
  if (!exported.image) return {};
  ImageDib canvas = CreateCompositeCanvas(width_, height_, sampleBits_);
  const CompositeLayer layer = LayerOf(exported, exported.image);
  // Just the global offset is passed on, which keeps the exported channel in register with the
  // composite. The global levels stay neutral, and the channel's own still apply through the
  // layer. Whether it is listed or enabled plays no part.
  skylarq::Compose(canvas, std::span(&layer, 1), {.offset = globals_.offset});
  return canvas;
}

// With channel 0 disabled and channel 1 enabled, both without an image, skipping gives 1 and not
// skipping gives 0.
std::optional<int> CompositeSession::NextChannel(bool skipDisabled) const {
  for (int i = 0; i < static_cast<int>(channels_.size()); ++i) {
    const CompositeChannel& channel = channels_[i];
    if (!channel.image && (channel.enabled || !skipDisabled)) return i;
  }
  return std::nullopt;
}

}  // namespace skylarq
