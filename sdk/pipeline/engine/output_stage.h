#pragma once

#include <array>
#include <optional>
#include <tuple>

#include "sdk/base/geometry.h"
#include "sdk/kernels/pseudo_color.h"
#include "sdk/kernels/scratch.h"
#include "sdk/kernels/worker_pool.h"
#include "sdk/pipeline/engine/memo.h"
#include "sdk/pipeline/engine_settings.h"

namespace orvex {

/// The caller's images that a frame is written to. Their rows are padded to four bytes.
struct OutputBuffers {
  uint8_t* narrow = nullptr;
  std::array<uint16_t*, 2> wide{};
  int channels = 3;

  bool Any() const { return narrow || wide[0] || wide[1]; }
};

/// The last stage: takes finished bands to the caller's images, changing the sample width and applying mirror, pseudo
/// colour, negative and rotation on the way.
template <Sample T>
class OutputStage {
 public:
  explicit OutputStage(int bitDepth) : bitDepth_(bitDepth) {}

  /// Prepares for one frame. `grey` promises that the colour samples of each pixel are equal.
  void Begin(const EngineSettings& settings, const OutputBuffers& buffers, Size size, bool grey, Simd simd);

  bool Transposes() const { return transpose_; }

  /// One of the caller's images, if the frame can be made right there, as a view with the rows in working order.
  const std::optional<ImageView<T>>& InPlace() const { return inPlace_; }

  /// Delivers `band`, which is `rows` of the frame and may be a part of `InPlace`. Safe for several bands at once.
  void Present(ImageView<T> band, RowRange rows, Scratch& scratch) const;

 private:
  /// The choice of colour map and the two ends of the gradient.
  using PaletteKey = std::tuple<int8_t, uint32_t, uint32_t>;

  template <Sample Out>
  struct Target {
    Memo<PaletteKey, std::optional<Palette<Out>>> palettes;
    const Palette<Out>* palette = nullptr;
  };

  template <Sample Out>
  int DepthOf() const {
    return sizeof(Out) == 1 ? 8 : bitDepth_;
  }
  template <Sample Out>
  void ChoosePalette(const EngineSettings& settings, bool used);
  template <Sample Out>
  ImageView<Out> ViewOf(Out* buffer) const;
  template <Sample Out>
  void PresentTo(Out* buffer, ImageView<T> band, RowRange rows, Scratch& scratch) const;

  int bitDepth_;
  std::tuple<Target<uint8_t>, Target<uint16_t>> targets_;

  OutputBuffers buffers_;
  Size size_;
  std::optional<ImageView<T>> inPlace_;
  T* inPlaceBuffer_ = nullptr;
  // Every combination of mirror and rotation is two flips followed, or not, by a quarter turn to the left.
  bool flipColumns_ = false;
  bool flipRows_ = false;
  bool transpose_ = false;
  bool negative_ = false;
  bool grey_ = false;
  ChannelOrder order_ = ChannelOrder::Bgr;
  Simd simd_ = Simd::On;
};

inline ChannelOrder OrderOf(const EngineSettings& settings) {
  return settings.colorBgr ? ChannelOrder::Bgr : ChannelOrder::Rgb;
}

}  // namespace orvex
