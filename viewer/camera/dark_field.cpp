/*
 * Averages colour frames into a correction image and applies such an image to later frames, by
 * subtraction or by division. Capture only arms the counters; the frames that then pass through
 * Process fill the sums, and the last one asked for turns them into the new correction. One mutex
 * guards the sums, the progress, the correction and the switch, because frames and user commands
 * may come from different threads.
 */
#include "viewer/camera/dark_field.h"

#include <algorithm>
#include <array>

#include "include/orvex/constants.h"

namespace skylarq::camera {
namespace {

constexpr int kColourBits = 24;
constexpr int kChannels = 3;

bool IsColour(const ImageDib& image) { return image && image.BitCount() == kColourBits; }

}  // namespace

ImageDib SubtractDark(const ImageDib& image, const ImageDib& dark) {
  ImageDib result = image.Clone();
  // A dark field that does not fit leaves a plain copy of the image.
  if (!result || dark.Size() != image.Size() || !IsColour(dark)) return result;
  const size_t samples = static_cast<size_t>(image.Width()) * kChannels;
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* row = result.Row(y);
    const uint8_t* below = dark.Row(y);
    for (size_t i = 0; i < samples; ++i) row[i] = static_cast<uint8_t>(row[i] > below[i] ? row[i] - below[i] : 0);
  }
  return result;
}

ImageDib DivideFlat(const ImageDib& image, const ImageDib& flat) {
  ImageDib result = image.Clone();
  if (!result || flat.Size() != image.Size() || !IsColour(flat) || !IsColour(image)) return result;
  std::array<uint64_t, kChannels> sums{};
  const auto width = static_cast<size_t>(image.Width());
  for (int y = 0; y < flat.Height(); ++y) {
    const uint8_t* row = flat.Row(y);
    for (size_t i = 0; i < width * kChannels; ++i) sums[i % kChannels] += row[i];
  }
  const auto count = static_cast<uint64_t>(width) * static_cast<uint64_t>(image.Height());
  std::array<uint32_t, kChannels> means{};
  for (int channel = 0; channel < kChannels; ++channel) {
    // Half the count is added so that the division rounds to nearest; an image without pixels
    // divides by 1 instead of 0.
    means[channel] = static_cast<uint32_t>((sums[channel] + count / 2) / std::max<uint64_t>(count, 1));
  }
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* row = result.Row(y);
    const uint8_t* lit = flat.Row(y);
    for (size_t i = 0; i < width * kChannels; ++i) {
      // A sample that the flat field saw black stays as it is: nothing tells how it should have been lit.
      if (lit[i] == 0) continue;
      // With a channel mean of 100, a sample of 90 where the flat field has 50 becomes 180. The
      // product is at most 255 * 255, so 32 bits hold it.
      const uint32_t evened = (row[i] * means[i % kChannels] + lit[i] / 2U) / lit[i];
      row[i] = static_cast<uint8_t>(std::min<uint32_t>(evened, UINT8_MAX));
    }
  }
  return result;
}

void DarkField::Capture(int frames) {
  const std::scoped_lock hold(lock_);
  // The correction already there stays in use until the new average replaces it.
  progress_ = {0, std::max(frames, 1)};
  sums_.clear();
  size_ = {};
}

DarkField::Progress DarkField::GetProgress() const {
  const std::scoped_lock hold(lock_);
  return progress_;
}

bool DarkField::Has() const {
  const std::scoped_lock hold(lock_);
  return dark_ != nullptr;
}

bool DarkField::IsEnabled() const {
  const std::scoped_lock hold(lock_);
  return enabled_ && dark_;
}

void DarkField::Enable(bool on) {
  const std::scoped_lock hold(lock_);
  enabled_ = on && dark_;
}

SharedImage DarkField::Dark() const {
  const std::scoped_lock hold(lock_);
  return dark_;
}

HRESULT DarkField::Import(SharedImage dark, QSize frameSize) {
  if (!dark || !IsColour(*dark) || dark->Size() != frameSize) return ORVEX_E_INVALIDARG;
  const std::scoped_lock hold(lock_);
  // The switch is left as it was, so an enabled correction goes on with the new image.
  dark_ = std::move(dark);
  return ORVEX_S_OK;
}

// Process calls this with the lock held, and only while a capture runs.
void DarkField::Add(const ImageDib& image) {
  // A frame of another size starts the capture over: the sums belong to one size only.
  if (image.Size() != size_) {
    // The first frame of a capture comes here too, since the default QSize is invalid and equals
    // no image's size.
    size_ = image.Size();
    sums_.assign(static_cast<size_t>(image.Width()) * kChannels * image.Height(), 0);
    progress_.done = 0;
  }
  const size_t samples = static_cast<size_t>(image.Width()) * kChannels;
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* row = image.Row(y);
    uint32_t* sum = sums_.data() + y * samples;
    for (size_t i = 0; i < samples; ++i) sum[i] += row[i];
  }
  if (++progress_.done < progress_.asked) return;
  ImageDib dark = ImageDib::Create(image.Width(), image.Height(), image.Format());
  // If no image could be created, the capture still ends and the earlier correction stays.
  if (dark) {
    const auto frames = static_cast<uint32_t>(progress_.done);
    for (int y = 0; y < image.Height(); ++y) {
      uint8_t* row = dark.Row(y);
      const uint32_t* sum = sums_.data() + y * samples;
      for (size_t i = 0; i < samples; ++i) row[i] = static_cast<uint8_t>((sum[i] + frames / 2) / frames);
    }
    dark_ = Share(std::move(dark));
  }
  progress_ = {};
  sums_.clear();
  size_ = {};
}

void DarkField::Process(kavrel::Frame& frame) {
  const std::scoped_lock hold(lock_);
  if (!frame.image || !IsColour(*frame.image)) return;
  // Summed before the correction is applied, so the average is made of uncorrected frames.
  if (progress_.asked) Add(*frame.image);
  // After a change of frame size the correction is kept but skipped until frames of its size
  // return.
  if (enabled_ && dark_ && dark_->Size() == frame.image->Size()) {
    frame.image = Share(apply_(*frame.image, *dark_));
  }
}

}  // namespace skylarq::camera
