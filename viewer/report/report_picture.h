#pragma once

#include "viewer/base/image.h"
#include "viewer/report/model/report_data.h"

namespace skylarq {

/// The picture that a report shows of an image: 24 bits per pixel, as a PNG file. Empty when it cannot be encoded.
report::ReportPicture ReportPictureOf(const ImageDib& image);

}  // namespace skylarq
