/*
 * Turns an image into in-memory PNG bytes with their pixel size, by way of a 24-bit copy.
 */
#include "viewer/report/report_picture.h"

#include "viewer/base/image_convert.h"
#include "viewer/libs/pixora/pixora.h"

namespace skylarq {

report::ReportPicture ReportPictureOf(const ImageDib& image) {
  const ImageDib flat = DibToDib24(image);
  const pixora::Encoded encoded = pixora::EncodePng(flat, {}, {});
  if (!encoded.status || encoded.bytes.empty()) return {};
  // The size comes from the copy that was encoded, so it matches the bytes.
  return {
      .png = std::string(encoded.bytes.begin(), encoded.bytes.end()), .width = flat.Width(), .height = flat.Height()};
}

}  // namespace skylarq
