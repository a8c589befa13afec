#include "viewer/libs/pixwerk/views.h"

#include <array>
#include <opencv2/core/hal/intrin.hpp>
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

void LuminanceRow(const uint8_t* pixels, int width, uint8_t* out) {
  int x = 0;
#if CV_SIMD128
  // Sixteen pixels at a time: the weighted sums as pairs of 16-bit products, exact in 32 bits, and the division by
  // 1000 as a product with its inverse. The sum stays below 2^24, so a float holds it exactly; the product is off by
  // far less than the 0.0004 added, which lifts a whole level clear of the one below without reaching the next
  // thousandth, so every level comes out as the division gives it.
  const cv::v_int16x8 redGreen(299, 587, 299, 587, 299, 587, 299, 587);
  const cv::v_int16x8 blueRounding(114, 500, 114, 500, 114, 500, 114, 500);
  const cv::v_int16x8 ones = cv::v_setall_s16(1);
  const cv::v_float32x4 thousandth = cv::v_setall_f32(0.001F);
  const cv::v_float32x4 margin = cv::v_setall_f32(0.0004F);
  const auto levels = [&](const cv::v_uint16x8& red, const cv::v_uint16x8& green, const cv::v_uint16x8& blue) {
    cv::v_int16x8 rg0, rg1, b0, b1;
    cv::v_zip(cv::v_reinterpret_as_s16(red), cv::v_reinterpret_as_s16(green), rg0, rg1);
    cv::v_zip(cv::v_reinterpret_as_s16(blue), ones, b0, b1);
    const auto level = [&](const cv::v_int16x8& rg, const cv::v_int16x8& b) {
      const cv::v_int32x4 sum = cv::v_dotprod(rg, redGreen) + cv::v_dotprod(b, blueRounding);
      return cv::v_trunc(cv::v_cvt_f32(sum) * thousandth + margin);
    };
    return cv::v_pack(level(rg0, b0), level(rg1, b1));
  };
  for (; x + 16 <= width; x += 16) {
    cv::v_uint8x16 blue, green, red;
    cv::v_load_deinterleave(pixels + 3 * x, blue, green, red);
    cv::v_uint16x8 blue0, blue1, green0, green1, red0, red1;
    cv::v_expand(blue, blue0, blue1);
    cv::v_expand(green, green0, green1);
    cv::v_expand(red, red0, red1);
    cv::v_store(out + x, cv::v_pack_u(levels(red0, green0, blue0), levels(red1, green1, blue1)));
  }
#endif
  for (; x < width; ++x) out[x] = static_cast<uint8_t>(Luminance(pixels[3 * x + 2], pixels[3 * x + 1], pixels[3 * x]));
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

/// The 8-bit levels of `channel` along a row.
void ChannelRow(const uint8_t* pixel, int channels, Channel channel, int width, uint8_t* out) {
  if (channels == 3 && channel == Channel::Luminance) {
    LuminanceRow(pixel, width, out);
    return;
  }
  const uint8_t* sample = pixel + (channels == 1 ? 0 : 2 - static_cast<int>(channel));
  for (int x = 0; x < width; ++x) out[x] = sample[x * channels];
}

/// Counts of the 8-bit levels in four tables in turn, so that a run of one level does not wait on its own last count.
struct ByteCounts {
  std::array<std::array<uint64_t, 256>, 4> tables{};

  void Add(const uint8_t* levels, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4)
      for (int t = 0; t < 4; ++t) ++tables[t][levels[x + t]];
    for (; x < width; ++x) ++tables[0][levels[x]];
  }
  void AddTo(std::vector<uint64_t>& counts) const {
    for (size_t i = 0; i < 256; ++i) counts[i] += tables[0][i] + tables[1][i] + tables[2][i] + tables[3][i];
  }
};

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
        [[maybe_unused]] ByteCounts bytes;
        [[maybe_unused]] std::vector<uint8_t> row(sizeof(Sample) == 1 ? static_cast<size_t>(rect.width()) : 0);
        for (int y = rows.start; y < rows.end; ++y) {
          const Sample* pixel = image.Row<Sample>(y) + static_cast<ptrdiff_t>(rect.left()) * channels;
          if constexpr (sizeof(Sample) == 1) {
            ChannelRow(pixel, channels, channel, rect.width(), row.data());
            bytes.Add(row.data(), rect.width());
          } else {
            for (int x = 0; x < rect.width(); ++x, pixel += channels)
              ++local[std::min(ChannelSample(pixel, channels, channel), limit)];
          }
        }
        if constexpr (sizeof(Sample) == 1) bytes.AddTo(local);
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
