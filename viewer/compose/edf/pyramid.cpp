/*
 * Fuses a stack of pictures, one at a time, in Laplacian pyramids and collapses the result into
 * 8-bit colours. The first picture fixes the padded geometry, the thread pool and the state of the
 * chosen rule, either running weighted sums or a maximum per coefficient; later pictures must
 * match its size. The collapse starts at the coarsest level and repeatedly expands, smooths and
 * adds the next finer detail, with gains in percent. All pictures have to be added before the
 * output is taken, and a stop is noticed between pictures and between channels.
 */
#include "viewer/compose/edf/pyramid.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace skylarq::edf {
namespace {

// The maximum rule's result keeps the coefficients' four fractional bits; the weighted rule drops them as it sums.
constexpr int kMaximumOutputScale = 100 * kColourScale;
constexpr int kWeightedOutputScale = 100;

/// `expanded` is level k + 1 expanded into level k and smoothed; `cell(i, smooth)` gives level k's cell i.
template <typename Cell>
Grid Collapsed(const Grid& coarser, const Grid& shape, RowPool* pool, const Cell& cell) {
  Grid expanded(shape, 0);
  Expand(coarser, expanded, pool);
  Grid smooth(shape, 0);
  // Expansion leaves blocks of 2 x 2 equal cells, which this blends. It reads neighbours, so the
  // border that Expand fills has to be there first.
  Smooth(expanded, smooth, pool);
  ForRows(pool, 0, smooth.height, [&](int y) {
    // Each cell depends on the smoothed value at its own index alone, so rows can be overwritten
    // in place on several threads.
    const size_t begin = static_cast<size_t>(y) * static_cast<size_t>(smooth.width);
    for (size_t i = begin; i < begin + static_cast<size_t>(smooth.width); ++i)
      smooth.cells[i] = cell(i, smooth.cells[i]);
  });
  return smooth;
}

}  // namespace

PyramidFuser::Gains PyramidFuser::GainsAt(Method method, const Params& params, int level, int levels) {
  // With a foreground of 160 the detail gain is 100 + 60 * 11 / 12 = 155 at level 1 and 145 at
  // level 3, then 100 from level 4 on.
  Gains gains;
  // Level 0 is the finest; the gain of the fine detail fades out over the steps from the first three levels.
  if (level < 4) gains.detail = 100 + (params.foreground - 100) * (12 - level) / 12;
  // The divisions below need a level count above zero.
  if (levels <= 0) return gains;
  if (method == Method::PyramidWeighted) {
    // The steps nearest the coarsest level keep 100: two of them under this rule, four under the
    // maximum rule. With a background of 180 and 8 levels, level 4 gets 100 + 4 * 80 / 64 = 105
    // here, but 100 + 16 * 80 / 64 = 120 there.
    if (std::abs(levels - level) >= 2) gains.expanded = 100 + level * (params.background - 100) / (8 * levels);
  } else if (std::abs(levels - level) >= 4) {
    gains.expanded = 100 + level * level * (params.background - 100) / (levels * levels);
  }
  return gains;
}

// The run is kept by reference and has to outlive the fuser. The pyramids wait for the first
// picture, which gives their size.
PyramidFuser::PyramidFuser(Method method, const Params& params, const Run& run, int count)
    : method_(method), params_(params), run_(run), count_(count) {}

PyramidFuser::~PyramidFuser() = default;

bool PyramidFuser::Add(const cv::Mat& image) {
  if (run_.Stopped()) return run_.Fail(Failure::Cancelled);
  try {
    if (added_ == 0) {
      size_ = image.size();
      padding_.emplace(size_);
      // A side of 0 means that no suitable padded length was found, which is reported as a memory
      // failure.
      if (padding_->padded.width == 0 || padding_->padded.height == 0) return run_.Fail(Failure::Memory);
      shapes_ = Shapes(padding_->padded);
      pool_ = std::make_unique<RowPool>(RowPool::ThreadsFor(count_, image.cols, image.rows));
      if (method_ == Method::PyramidWeighted) {
        // The shapes go on to level L + 1, but the sums stop at level L, where the collapse
        // begins.
        for (size_t k = 0; k + 1 < shapes_.size(); ++k) {
          const size_t cells = static_cast<size_t>(shapes_[k].width) * static_cast<size_t>(shapes_[k].height);
          sums_.weights.emplace_back(cells, 0);
          for (auto& channel : sums_.coefficients) channel.emplace_back(cells, 0);
        }
      } else {
        selection_.emplace(shapes_, false);
      }
    } else if (image.size() != size_) {
      return run_.Fail(Failure::SizeDiffers);
    }
    return Merge(image);
  } catch (const cv::Exception&) {
    return run_.Fail(Failure::Memory);
  } catch (const std::bad_alloc&) {
    return run_.Fail(Failure::Memory);
  }
}

bool PyramidFuser::Merge(const cv::Mat& image) {
  if (method_ == Method::PyramidWeighted) {
    Accumulate(image);
  } else {
    selection_->Add(image, added_, *padding_, shapes_, pool_.get());
  }
  ++added_;
  if (run_.Stopped()) return run_.Fail(Failure::Cancelled);
  return true;
}

void PyramidFuser::Accumulate(const cv::Mat& image) {
  RowPool* pool = pool_.get();
  const Padding& padding = *padding_;
  // The weights come from the mean of the three colours, so the channels share them and they are
  // summed just once, before the channel loop.
  const Pyramid activity =
      Decompose(padding.Level0(
                    shapes_[0], image, [](const uchar* p) { return (p[0] + p[1] + p[2]) / 3; }, pool),
                shapes_, true, pool);
  for (size_t k = 0; k < sums_.weights.size(); ++k) {
    const std::vector<int32_t>& t = activity[k].cells;
    std::vector<int64_t>& weights = sums_.weights[k];
    for (size_t i = 0; i < t.size(); ++i) weights[i] += t[i];
  }
  for (size_t c = 0; c < 3; ++c) {
    const Pyramid coefficients =
        Decompose(padding.Level0(
                      shapes_[0], image, [c](const uchar* p) { return p[c] * kColourScale; }, pool),
                  shapes_, false, pool, &sums_.lowPass[c]);
    for (size_t k = 0; k < sums_.weights.size(); ++k) {
      const std::vector<int32_t>& t = activity[k].cells;
      const std::vector<int32_t>& mine = coefficients[k].cells;
      std::vector<int64_t>& sums = sums_.coefficients[c][k];
      ForRows(pool, 0, activity[k].height, [&](int y) {
        const size_t begin = static_cast<size_t>(y) * static_cast<size_t>(activity[k].width);
        for (size_t i = begin; i < begin + static_cast<size_t>(activity[k].width); ++i) {
          // The shift drops the fractional bits and rounds down, also below zero: 40 becomes 2 and
          // -40 becomes -3. The product is widened first, as the sum runs over the whole stack.
          sums[i] += static_cast<int64_t>(t[i]) * (mine[i] >> 4);
        }
      });
    }
  }
}

Grid PyramidFuser::CollapseMaximum(size_t c) {
  const Pyramid& fused = selection_->coefficients[c];
  const Grid& lowPass = selection_->lowPass[c];
  const int levels = static_cast<int>(fused.size()) - 1;
  Grid current = fused[static_cast<size_t>(levels)];
  // The collapse starts from the coarsest detail plus the low-pass colour scaled by the background
  // percentage: at 150, a low-pass value of 1600 adds 2400.
  for (size_t i = 0; i < current.cells.size(); ++i) current.cells[i] += params_.background * lowPass.cells[i] / 100;
  for (int k = levels; k >= 1; --k) {
    const Grid& coefficients = fused[static_cast<size_t>(k - 1)];
    // The step from level k into level k - 1 takes the gains of level k; level 0 takes the expansion whole.
    const Gains gains = GainsAt(method_, params_, k, levels);
    const int expandedGain = k == 1 ? 100 : gains.expanded;
    current = Collapsed(current, shapes_[static_cast<size_t>(k - 1)], pool_.get(), [&](size_t i, int32_t smooth) {
      return expandedGain * smooth / 100 + gains.detail * coefficients.cells[i] / 100;
    });
  }
  return current;
}

Grid PyramidFuser::CollapseWeighted(size_t c) {
  const int levels = static_cast<int>(sums_.weights.size()) - 1;
  const auto level = static_cast<size_t>(levels);
  const std::vector<int64_t>& weights = sums_.weights[level];
  const std::vector<int64_t>& sums = sums_.coefficients[c][level];
  Grid current(shapes_[level], 0);
  for (size_t i = 0; i < current.cells.size(); ++i) {
    // The low-pass values lose their fractional bits first, to match the sums, which were formed
    // without them.
    current.cells[i] = params_.background * (sums_.lowPass[c].cells[i] / kColourScale) / 100;
    // A weight of zero means no activity in the whole stack; the cell then keeps the low-pass
    // colour alone.
    if (weights[i] != 0) current.cells[i] += static_cast<int32_t>(sums[i] / weights[i]);
  }
  for (int k = levels; k >= 1; --k) {
    const auto finer = static_cast<size_t>(k - 1);
    const Gains gains = GainsAt(method_, params_, k, levels);
    const int expandedGain = k == 1 ? 100 : gains.expanded;
    const std::vector<int64_t>& w = sums_.weights[finer];
    const std::vector<int64_t>& s = sums_.coefficients[c][finer];
    current = Collapsed(current, shapes_[finer], pool_.get(), [&](size_t i, int32_t smooth) {
      // Dividing by a reduced weight applies the detail gain: w = 200, s = 3000 and a gain of 150
      // give q = 133 and a result of 22, about 1.5 times the mean of 15. A small weight can round
      // to q = 0, as 1 * 100 / 150 does, and then adds no detail.
      const int64_t q = w[i] * 100 / gains.detail;
      return expandedGain * smooth / 100 + (q != 0 ? static_cast<int32_t>(s[i] / q) : 0);
    });
  }
  return current;
}

bool PyramidFuser::Finish(cv::Mat& output) {
  if (added_ == 0) return run_.Fail(Failure::NothingAligned);
  if (run_.Stopped()) return run_.Fail(Failure::Cancelled);
  try {
    const bool weighted = method_ == Method::PyramidWeighted;
    const int scale = weighted ? kWeightedOutputScale : kMaximumOutputScale;
    const int margin = padding_->margin;
    for (size_t c = 0; c < 3; ++c) {
      const Grid fused = weighted ? CollapseWeighted(c) : CollapseMaximum(c);
      if (run_.Stopped()) return run_.Fail(Failure::Cancelled);
      // Padded row m + y is picture row h - 1 - y.
      for (int y = 0; y < size_.height; ++y) {
        // The margin skips the mirrored pixels and the 2 skips the grid's border.
        const int32_t* cells = fused.Row(margin + y + 2) + margin + 2;
        // The output is not created here: the caller passes an allocated 8-bit picture with three
        // channels and the images' size.
        uchar* out = output.ptr<uchar>(size_.height - 1 - y);
        for (int x = 0; x < size_.width; ++x) {
          // Brightness is in percent: under the maximum rule a cell of 3200 at brightness 100
          // gives 3200 * 100 / 1600 = 200. Added detail can overshoot the colour range, and
          // without the clamp the cast would wrap.
          out[3 * x + c] = static_cast<uchar>(std::clamp(cells[x] * params_.brightness / scale, 0, 255));
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return run_.Fail(Failure::Memory);
  }
  run_.Progress(100);
  return true;
}

}  // namespace skylarq::edf
