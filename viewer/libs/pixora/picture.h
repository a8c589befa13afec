#pragma once

#include <QByteArray>

#include "viewer/base/image.h"
#include "viewer/base/image_info.h"
#include "viewer/libs/pixora/file_status.h"

namespace skylarq {

/// What an image file carries besides its pixels. Each format keeps what it can.
struct ImageMetadata {
  ImageInfo info{};
  double resolution = 0;  ///< pixels per metre, 0 when not calibrated
  QString magnificationName{};
  QByteArray measureBlock{};  ///< opaque here

  bool operator==(const ImageMetadata&) const = default;
};

/// The image is null exactly when the status is a failure.
struct LoadedImage {
  LoadedImage(FileStatus failure) : status(std::move(failure)) {}
  LoadedImage(FileError error, QString detail = {}) : status{.error = error, .detail = std::move(detail)} {}
  /// A null image counts as one that was too large to be made.
  LoadedImage(ImageDib loaded, ImageMetadata found = {})
      : status{loaded ? FileError::None : FileError::TooLarge}, image(std::move(loaded)), metadata(std::move(found)) {}

  explicit operator bool() const { return bool(status); }

  FileStatus status;
  ImageDib image;
  ImageMetadata metadata;
};

}  // namespace skylarq
