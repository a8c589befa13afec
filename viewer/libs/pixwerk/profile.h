#pragma once

#include <QByteArray>
#include <QPoint>
#include <vector>

#include "viewer/libs/pixwerk/views.h"

/// Line profiles: the samples under a line.
namespace skylarq::pixwerk {

/// One pixel under the line, at the image's depth; a grey image gives its level for every colour. The luminance is
/// `LuminanceDown`, as the profile graph plots it.
struct ProfileSample {
  int red = 0;
  int green = 0;
  int blue = 0;
  int luminance = 0;
  bool operator==(const ProfileSample&) const = default;
};

struct Profile {
  int sampleBits = 8;
  std::vector<ProfileSample> samples;
};

/// One sample for each pixel step from `from` to `to`, both ends included, each the nearest pixel. Points outside
/// the image are left out. Empty for an image that pixel work cannot take.
Profile SampleLine(const ImageDib& image, QPoint from, QPoint to);

/// A header line "index,red,green,blue,luminance", then one line for each sample; lines end in CR LF.
QByteArray ProfileCsv(const Profile& profile);

}  // namespace skylarq::pixwerk
