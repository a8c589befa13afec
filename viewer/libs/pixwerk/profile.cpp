/*
 * Walks a line pixel by pixel and gathers the samples under it, then writes them out as CSV text.
 * `SampleLine` picks the sample type from the image's depth and leaves the reading of each pixel
 * to `SampleAt`.
 */
#include "viewer/libs/pixwerk/profile.h"

#include <cmath>
#include <cstdlib>

namespace skylarq::pixwerk {
namespace {

template <typename Sample>
ProfileSample SampleAt(const ImageDib& image, int x, int y) {
  const int channels = image.Channels();
  const Sample* pixel = image.Row<Sample>(y) + static_cast<ptrdiff_t>(x) * channels;
  const int red = ChannelSample(pixel, channels, Channel::Red);
  const int green = ChannelSample(pixel, channels, Channel::Green);
  const int blue = ChannelSample(pixel, channels, Channel::Blue);
  return {red, green, blue, LuminanceDown(red, green, blue)};
}

}  // namespace

Profile SampleLine(const ImageDib& image, QPoint from, QPoint to) {
  // Has to outlive `source`, which may refer to it.
  ImageDib converted;
  const ImageDib& source = ReadForm(image, converted);
  if (source.IsNull()) return {};
  Profile profile{.sampleBits = source.SampleBits()};
  const QPoint span = to - from;
  // The longer side sets the number of steps, so no pixel along it is skipped. From (0,0) to (4,2)
  // there are 4 steps, through (1,1), (2,1) and (3,2), since halves round away from zero. A line
  // of one point has 0 steps and gives one sample.
  const int steps = std::max(std::abs(span.x()), std::abs(span.y()));
  const QRect bounds(QPoint(0, 0), source.Size());
  for (int step = 0; step <= steps; ++step) {
    const double t = steps > 0 ? static_cast<double>(step) / steps : 0;
    const QPoint point(from.x() + static_cast<int>(std::lround(t * span.x())),
                       from.y() + static_cast<int>(std::lround(t * span.y())));
    if (!bounds.contains(point)) continue;
    profile.samples.push_back(source.SampleBits() > 8 ? SampleAt<uint16_t>(source, point.x(), point.y())
                                                      : SampleAt<uint8_t>(source, point.x(), point.y()));
  }
  return profile;
}

QByteArray ProfileCsv(const Profile& profile) {
  QByteArray text = "index,red,green,blue,luminance\r\n";
  // The index counts the samples kept, so points left out outside the image leave no gap in it. An
  // empty profile gives the header alone.
  for (size_t index = 0; index < profile.samples.size(); ++index) {
    const ProfileSample& sample = profile.samples[index];
    text += QByteArray::number(static_cast<qulonglong>(index)) + ',' + QByteArray::number(sample.red) + ',' +
            QByteArray::number(sample.green) + ',' + QByteArray::number(sample.blue) + ',' +
            QByteArray::number(sample.luminance) + "\r\n";
  }
  return text;
}

}  // namespace skylarq::pixwerk
