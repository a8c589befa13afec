#include "viewer/libs/kavrel/image_pool.h"

#include <mutex>
#include <vector>

namespace skylarq::kavrel {
namespace {

/// One being filled, one waiting and one on the screen, and one to spare. A burst's surplus is freed.
constexpr size_t kSpareImages = 4;

}  // namespace

struct ImagePool::Shelf {
  std::unique_ptr<ImageDib> Take(QSize size, ImageFormat format) {
    const std::lock_guard lock(mutex);
    std::erase_if(images, [&](const auto& image) { return image->Size() != size || image->Format() != format; });
    if (images.empty()) return nullptr;
    std::unique_ptr<ImageDib> image = std::move(images.back());
    images.pop_back();
    return image;
  }

  void Put(std::unique_ptr<ImageDib> image) {
    const std::lock_guard lock(mutex);
    if (images.size() < kSpareImages) images.push_back(std::move(image));
  }

  std::mutex mutex;
  std::vector<std::unique_ptr<ImageDib>> images;
};

ImagePool::ImagePool() : shelf_(std::make_shared<Shelf>()) {}

std::shared_ptr<ImageDib> ImagePool::Take(QSize size, ImageFormat format) {
  std::unique_ptr<ImageDib> image = shelf_->Take(size, format);
  if (!image) image = std::make_unique<ImageDib>(ImageDib::Create(size.width(), size.height(), format));
  if (image->IsNull()) return nullptr;

  const auto giveBack = [home = std::weak_ptr(shelf_)](ImageDib* used) {
    std::unique_ptr<ImageDib> owned(used);
    if (const auto shelf = home.lock()) shelf->Put(std::move(owned));
  };
  return {image.release(), giveBack};
}

}  // namespace skylarq::kavrel
