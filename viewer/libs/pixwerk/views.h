#pragma once

#include <QRect>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "viewer/base/image.h"
#include "viewer/base/luminance.h"

/// Pixel work on the viewer's images over OpenCV. Every function leaves its input alone and returns a new image at the
/// input's own depth, or a null one when the image is null or of a form it cannot take. No function keeps state.
namespace skylarq::pixwerk {

/// The part of an image to work on: the whole image, or a rectangle (the selection) outside which no byte changes.
using Area = std::optional<QRect>;

/// The rectangle that `area` leaves of the image; empty when nothing of it lies inside.
QRect AreaRect(const ImageDib& image, const Area& area);

/// Whether the image is one that pixel work takes as it is: 8-bit grey, 24-bit colour, deep grey or deep colour.
bool IsWorkForm(const ImageDib& image);

/// A copy of the image in a form that pixel work takes: palettes and 32-bit colour become 24-bit, the rest stays as it
/// is. Null for a null or raw image.
ImageDib WorkCopy(const ImageDib& image);

/// The image itself when pixel work takes it as it is, else its `WorkCopy`, kept in `converted`.
const ImageDib& ReadForm(const ImageDib& image, ImageDib& converted);

/// The image's rows as a matrix header, without a copy: one or three samples of 8 or 16 bits a pixel, blue first.
/// Empty unless `IsWorkForm`.
cv::Mat MatView(ImageDib& image);
/// The same, read-only by promise: the header points at the image's own samples.
cv::Mat MatView(const ImageDib& image);

/// The largest sample value of the image's depth.
int SampleLimit(const ImageDib& image);

/// Lowers every sample above the image's depth to its largest value.
void ClampToDepth(const cv::Mat& samples, const ImageDib& image);
/// The same for samples whose largest value is `limit`, on the calling thread.
void ClampToLimit(const cv::Mat& samples, int limit);

/// `Luminance` of each of `width` pixels of 24-bit colour, blue first.
void LuminanceRow(const uint8_t* pixels, int width, uint8_t* out);

/// What a per-pixel count or sampler reads: one of the colours, or the luminance. A grey image gives its sample for
/// each.
enum class Channel { Red, Green, Blue, Luminance };

/// The sample of `channel` in the pixel at `pixel` of an image of `channels` samples a pixel, blue first.
template <typename Sample>
int ChannelSample(const Sample* pixel, int channels, Channel channel) {
  if (channels == 1) return pixel[0];
  switch (channel) {
    case Channel::Red: return pixel[2];
    case Channel::Green: return pixel[1];
    case Channel::Blue: return pixel[0];
    case Channel::Luminance: break;
  }
  return Luminance(pixel[2], pixel[1], pixel[0]);
}

/// How many pixels of `rect` have each level of `channel`, at the image's depth; samples above it count as its
/// largest. The image must be `IsWorkForm`.
std::vector<uint64_t> CountLevels(const ImageDib& image, const QRect& rect, Channel channel);

/// A new image of the same size, form and density, whose samples are yet to be written.
ImageDib BlankLike(const ImageDib& image);

/// Whether `ApplyInArea` clamps what the work wrote, or the work does it itself.
enum class Clamping { Afterwards, ByWork };

/// Runs `work(source, target)` on the area's part of `image` and its copy, and returns the copy. The source part may
/// be read beyond the area, as far as the image goes, so that a kernel at its edge sees the real neighbours. The
/// result is clamped to the image's depth.
template <typename Work>
ImageDib ApplyInArea(const ImageDib& image, const Area& area, Work&& work, Clamping clamping = Clamping::Afterwards) {
  // Work on the whole image writes every sample, so only a part needs the rest copied first.
  const bool whole = IsWorkForm(image) && AreaRect(image, area) == QRect(QPoint(0, 0), image.Size());
  ImageDib result = whole ? BlankLike(image) : WorkCopy(image);
  if (result.IsNull()) return {};
  const QRect rect = AreaRect(result, area);
  if (rect.isEmpty()) return result;
  const ImageDib& source = IsWorkForm(image) ? image : result;
  const cv::Rect part(rect.x(), rect.y(), rect.width(), rect.height());
  // When the image had to be converted the copy is its own source: work on a copy of the part then.
  const cv::Mat input = &source == &result ? MatView(source)(part).clone() : MatView(source)(part);
  cv::Mat output = MatView(result)(part);
  work(input, output);
  if (clamping == Clamping::Afterwards) ClampToDepth(output, result);
  return result;
}

}  // namespace skylarq::pixwerk
