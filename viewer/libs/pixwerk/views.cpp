#include "viewer/libs/pixwerk/views.h"

#include <opencv2/core/utility.hpp>

#include "viewer/base/image_convert.h"

namespace skylarq::pixwerk {

QRect AreaRect(const ImageDib& image, const Area& area) {
  const QRect whole(QPoint(0, 0), image.Size());
  return area ? area->normalized() & whole : whole;
}

bool IsWorkForm(const ImageDib& image) {
  if (image.IsNull()) return false;
  switch (image.Form()) {
    case ImageForm::Colour:
    case ImageForm::DeepGrey:
    case ImageForm::DeepColour: return true;
    case ImageForm::Palette: return IsGrey8Dib(image);
    case ImageForm::Colour32:
    case ImageForm::Raw: return false;
  }
  return false;
}

ImageDib WorkCopy(const ImageDib& image) {
  if (image.IsNull() || image.Form() == ImageForm::Raw) return {};
  return IsWorkForm(image) ? image.Clone() : DibToDib24(image);
}

const ImageDib& ReadForm(const ImageDib& image, ImageDib& converted) {
  if (IsWorkForm(image)) return image;
  converted = WorkCopy(image);
  return converted;
}

ImageDib BlankLike(const ImageDib& image) {
  ImageDib blank = ImageDib::Create(image.Width(), image.Height(), image.Format());
  if (blank.IsNull()) return {};
  blank.SetPalette(image.Palette());
  blank.SetDensity(image.Density());
  return blank;
}

cv::Mat MatView(ImageDib& image) {
  if (!IsWorkForm(image)) return {};
  const int depth = image.SampleBits() > 8 ? CV_16U : CV_8U;
  return {image.Height(), image.Width(), CV_MAKETYPE(depth, image.Channels()), image.Row(0), image.Stride()};
}

cv::Mat MatView(const ImageDib& image) {
  // cv::Mat has no read-only header; the callers only read through this one.
  return MatView(const_cast<ImageDib&>(image));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
}

int SampleLimit(const ImageDib& image) { return (1 << image.SampleBits()) - 1; }

void ClampToDepth(const cv::Mat& samples, const ImageDib& image) {
  if (image.SampleBits() <= 8 || image.SampleBits() >= 16) return;
  const int limit = SampleLimit(image);
  // A pass of its own over a large image: in stripes on the library's threads, as its filters run.
  cv::parallel_for_(cv::Range(0, samples.rows),
                    [&](const cv::Range& rows) { ClampToLimit(samples.rowRange(rows), limit); });
}

void ClampToLimit(const cv::Mat& samples, int limit) {
  if (limit >= UINT16_MAX || samples.depth() != CV_16U) return;
  cv::Mat flat = samples.reshape(1);
  cv::min(flat, limit, flat);
}

namespace {

/// The samples of `channel` along a row, the luminance in a loop of its own that the compiler vectorises.
template <typename Sample>
void ChannelRow(const Sample* pixel, int channels, Channel channel, int width, int* out) {
  if (channels == 3 && channel == Channel::Luminance) {
    for (int x = 0; x < width; ++x) out[x] = Luminance(pixel[3 * x + 2], pixel[3 * x + 1], pixel[3 * x]);
    return;
  }
  const Sample* sample = pixel + (channels == 1 ? 0 : 2 - static_cast<int>(channel));
  for (int x = 0; x < width; ++x) out[x] = sample[x * channels];
}

template <typename Sample>
std::vector<uint64_t> Count(const ImageDib& image, const QRect& rect, Channel channel) {
  const int limit = SampleLimit(image);
  const int channels = image.Channels();
  std::vector<uint64_t> counts(static_cast<size_t>(limit) + 1);
  if (rect.isEmpty()) return counts;
  // In a few stripes on the library's threads, each with counts of its own.
  cv::Mutex lock;
  const int stripes = std::min(rect.height(), 2 * std::max(cv::getNumThreads(), 1));
  cv::parallel_for_(
      cv::Range(rect.top(), rect.bottom() + 1),
      [&](const cv::Range& rows) {
        std::vector<uint64_t> local(counts.size());
        std::vector<int> row(static_cast<size_t>(rect.width()));
        for (int y = rows.start; y < rows.end; ++y) {
          ChannelRow(image.Row<Sample>(y) + static_cast<ptrdiff_t>(rect.left()) * channels, channels, channel,
                     rect.width(), row.data());
          for (const int level : row) ++local[std::min(level, limit)];
        }
        const cv::AutoLock hold(lock);
        for (size_t i = 0; i < counts.size(); ++i) counts[i] += local[i];
      },
      stripes);
  return counts;
}

}  // namespace

std::vector<uint64_t> CountLevels(const ImageDib& image, const QRect& rect, Channel channel) {
  if (!IsWorkForm(image)) return {};
  const QRect inside = rect & QRect(QPoint(0, 0), image.Size());
  return image.SampleBits() > 8 ? Count<uint16_t>(image, inside, channel) : Count<uint8_t>(image, inside, channel);
}

}  // namespace skylarq::pixwerk
