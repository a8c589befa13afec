#pragma once

#include <QSize>
#include <mutex>
#include <vector>

#include "viewer/base/image.h"
#include "viewer/libs/kavrel/frame.h"

namespace skylarq::camera {

/// `image` less `dark`, sample by sample, never below 0; both 24-bit colour of one size.
ImageDib SubtractDark(const ImageDib& image, const ImageDib& dark);

/// The viewer's own dark field, for cameras that keep none: it averages the next frames and then takes the result
/// from every frame. A flat field is the same average, by which the frames are divided instead. Safe on any thread:
/// the frames pass on the source's, the user steers from the interface's.
class DarkField {
 public:
  /// What an enabled correction does to a frame.
  using Apply = ImageDib (*)(const ImageDib& image, const ImageDib& correction);

  explicit DarkField(Apply apply = SubtractDark) : apply_(apply) {}

  struct Progress {
    int done = 0;
    int asked = 0;  ///< 0 while no capture runs
  };

  /// Averages the next `frames` frames; a capture that runs starts over.
  void Capture(int frames);
  Progress GetProgress() const;
  bool Has() const;
  bool IsEnabled() const;
  /// Only a dark field that there is can be switched on.
  void Enable(bool on);

  /// The dark field, to be kept in a file; null when there is none.
  SharedImage Dark() const;
  /// Takes a dark field from a file. One whose size or kind differs from `frame`'s is refused with
  /// ORVEX_E_INVALIDARG, and the one that there was stays.
  HRESULT Import(SharedImage dark, QSize frameSize);

  /// The hook: adds the frame to a capture that runs, and takes the dark field from it when enabled.
  void Process(kavrel::Frame& frame);

 private:
  void Add(const ImageDib& image);

  Apply apply_;
  mutable std::mutex lock_;
  Progress progress_;
  std::vector<uint32_t> sums_;
  QSize size_;
  SharedImage dark_;
  bool enabled_ = false;
};

/// `image` times the mean of `flat`'s channel over `flat`, sample by sample, so that what the flat field showed evenly
/// lit comes out even; both 24-bit colour of one size.
ImageDib DivideFlat(const ImageDib& image, const ImageDib& flat);

}  // namespace skylarq::camera
