#pragma once

#include <memory>

#include "viewer/base/image.h"

namespace skylarq::kavrel {

/// Hands out the images of a video, and takes each back when its last user lets go, so that a running stream
/// allocates no pixels. Safe on any thread; images may outlive the pool.
class ImagePool {
 public:
  ImagePool();

  /// The pixels are those of some earlier frame. An image has room for one of `room`, when that is larger, and so can
  /// be reshaped to any size up to it. Null when the layout is refused or memory is short.
  std::shared_ptr<ImageDib> Take(QSize size, ImageFormat format, QSize room = {});

 private:
  struct Shelf;
  std::shared_ptr<Shelf> shelf_;
};

}  // namespace skylarq::kavrel
