#include "viewer/libs/kavrel/image_pool.h"

#include <mutex>
#include <vector>

#include "viewer/base/free_memory.h"

namespace skylarq::kavrel {
namespace {

/// One being filled, one waiting and one on the screen, and one to spare. A burst's surplus is freed.
constexpr size_t kSpareImages = 4;

/// What an image was made for: images are shared out again only for the same.
struct Make {
  QSize room;
  ImageFormat format;
  bool operator==(const Make&) const = default;
};

}  // namespace

struct ImagePool::Shelf {
  struct Spare {
    Make make;
    std::unique_ptr<ImageDib> image;
  };

  std::unique_ptr<ImageDib> Take(const Make& make) {
    const std::lock_guard lock(mutex);
    std::erase_if(spares, [&](const Spare& spare) { return spare.make != make; });
    if (spares.empty()) return nullptr;
    std::unique_ptr<ImageDib> image = std::move(spares.back().image);
    spares.pop_back();
    return image;
  }

  void Put(const Make& make, std::unique_ptr<ImageDib> image) {
    const std::lock_guard lock(mutex);
    if (spares.size() < kSpareImages) spares.push_back({make, std::move(image)});
  }

  /// A camera's frames are large: every camera that is opened, and each size and format, would leave tens of megabytes
  /// in the heaps, so that a night of unplugging and replugging grows the viewer without end. They go back to the
  /// system with the pool, and so with the camera that used it.
  ~Shelf() {
    const bool held = !spares.empty();
    spares.clear();
    if (held) GiveFreeMemoryBack();
  }

  std::mutex mutex;
  std::vector<Spare> spares;
};

ImagePool::ImagePool() : shelf_(std::make_shared<Shelf>()) {}

std::shared_ptr<ImageDib> ImagePool::Take(QSize size, ImageFormat format, QSize room) {
  const Make make{room.expandedTo(size), format};
  std::unique_ptr<ImageDib> image = shelf_->Take(make);
  if (!image) image = std::make_unique<ImageDib>(ImageDib::Create(make.room.width(), make.room.height(), format));
  if (image->IsNull() || !image->Reshape(size.width(), size.height(), format)) return nullptr;

  const auto giveBack = [home = std::weak_ptr(shelf_), make](ImageDib* used) {
    std::unique_ptr<ImageDib> owned(used);
    if (const auto shelf = home.lock()) shelf->Put(make, std::move(owned));
  };
  return {image.release(), giveBack};
}

}  // namespace skylarq::kavrel
