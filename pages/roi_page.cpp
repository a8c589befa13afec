/*
 * Mouse positions in control pixels are turned into a region in frame pixels, and the region back
 * into a drawn rectangle. Layout sets the scale and the picture's place that the other steps use,
 * so it has to run first. Press then stores the hit part, the point and the region, and each
 * DragTo starts again from these, so rounding does not add up during a drag. On a mirrored camera
 * the drawn rectangle is flipped against the stored region, and drags and moves undo that before
 * writing.
 */
#include "pages/roi_page.h"

#include <algorithm>
#include <cstdlib>

#include "pages/preview_geometry.h"

namespace orvex::pages {

void RoiPage::Layout(int controlWidth, int controlHeight) {
  const auto size = port_.FrameSize().value_or(std::pair{0, 0});
  width_ = size.first;
  height_ = size.second;
  scale_ = 1.0;
  // The smaller ratio keeps the proportions: a 2000 x 1000 frame in a 500 x 500 control gets scale
  // 0.25 and stands from 125 to 375 vertically. A frame without a size is kept out of the
  // divisions.
  if (width_ > 0 && height_ > 0 && (width_ > controlWidth || height_ > controlHeight))
    scale_ = std::min(static_cast<double>(controlHeight) / height_, static_cast<double>(controlWidth) / width_);
  display_.left = static_cast<int>((controlWidth - width_ * scale_) * 0.5);
  display_.right = static_cast<int>(display_.left + width_ * scale_);
  display_.top = static_cast<int>((controlHeight - height_ * scale_) * 0.5);
  display_.bottom = static_cast<int>(display_.top + height_ * scale_);
}

RoiRect RoiPage::Shown() {
  const RoiRect region = port_.Region().value_or(RoiRect{});
  RoiRect shown{static_cast<int>(region.left * scale_), static_cast<int>(region.top * scale_),
                static_cast<int>(region.right * scale_), static_cast<int>(region.bottom * scale_)};
  // A camera that mirrors its video mirrors the region as drawn, as the preview's overlays are.
  const OverlayRect mirrored = FlipRect({static_cast<double>(shown.left), static_cast<double>(shown.top),
                                         static_cast<double>(shown.right), static_cast<double>(shown.bottom)},
                                        port_.FlippedHorizontally(), port_.FlippedVertically(),
                                        display_.right - display_.left, display_.bottom - display_.top);
  // The picture's offset is added only after mirroring, since the flip is reckoned from the
  // picture's own corner.
  return {static_cast<int>(mirrored.left) + display_.left, static_cast<int>(mirrored.top) + display_.top,
          static_cast<int>(mirrored.right) + display_.left, static_cast<int>(mirrored.bottom) + display_.top};
}

RoiHit RoiPage::HitTest(int x, int y, int tolerance) {
  const RoiRect r = Shown();
  const auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
  // Top and bottom are tried first, so at a corner they win over left and right.
  if (x >= r.left && x <= r.right) {
    if (near(y, r.top)) return RoiHit::Top;
    if (near(y, r.bottom)) return RoiHit::Bottom;
  }
  if (y >= r.top && y <= r.bottom) {
    if (near(x, r.left)) return RoiHit::Left;
    if (near(x, r.right)) return RoiHit::Right;
    if (x > r.left && x < r.right) return RoiHit::Inside;
  }
  const bool inFrame = x >= display_.left && x < display_.right && y >= display_.top && y < display_.bottom;
  return inFrame ? RoiHit::Frame : RoiHit::None;
}

void RoiPage::Press(int x, int y, int tolerance) {
  drag_ = HitTest(x, y, tolerance);
  pressX_ = x;
  pressY_ = y;
  pressed_ = port_.Region().value_or(RoiRect{});
}

RoiRect RoiPage::Inside(RoiRect region, bool shift) const {
  // An edge dragged past its opposite arrives here inverted, so the edges are ordered before any
  // limit is applied.
  if (region.left > region.right) std::swap(region.left, region.right);
  if (region.top > region.bottom) std::swap(region.top, region.bottom);
  if (!shift)
    return {std::max(region.left, 0), std::max(region.top, 0), std::min(region.right, width_ - 1),
            std::min(region.bottom, height_ - 1)};
  // Keeps the length of a span that fits: with limit 100, -5 to 20 becomes 0 to 25, and 90 to 110
  // becomes 79 to 99. The far edge must be changed before the near one is overwritten.
  const auto push = [](int& low, int& high, int limit) {
    if (low < 0) {
      high -= low;
      low = 0;
    }
    if (high >= limit) {
      low -= high - (limit - 1);
      high = limit - 1;
    }
  };
  push(region.left, region.right, width_);
  push(region.top, region.bottom, height_);
  return region;
}

bool RoiPage::MoveBy(int dx, int dy) {
  std::optional<RoiRect> region = port_.Region();
  if (!region) return false;
  // The step is meant as seen on the picture, so a mirrored axis takes it the other way round.
  if (port_.FlippedHorizontally()) dx = -dx;
  if (port_.FlippedVertically()) dy = -dy;
  port_.SetRegion(Inside({region->left + dx, region->top + dy, region->right + dx, region->bottom + dy}, true));
  return true;
}

bool RoiPage::DragTo(int x, int y) {
  // A pointer that leaves the picture counts as being at its border. The inner max keeps the
  // bounds in the order that std::clamp requires.
  x = std::clamp(x, display_.left, std::max(display_.left, display_.right));
  y = std::clamp(y, display_.top, std::max(display_.top, display_.bottom));
  // At scale 0.25, 10 control pixels are 40 frame pixels; fractions are cut towards zero.
  const int dx = static_cast<int>((x - pressX_) / scale_);
  const int dy = static_cast<int>((y - pressY_) / scale_);
  const bool flipH = port_.FlippedHorizontally();
  const bool flipV = port_.FlippedVertically();
  RoiRect region = pressed_;
  switch (drag_) {
    // When flipped, the drawn top is the region's bottom. In a frame 100 high at scale 1, a region
    // of 20 to 40 is drawn at 60 to 80; pulling the drawn top down by 10 makes the bottom 30,
    // drawn from 70 to 80.
    case RoiHit::Top: (flipV ? region.bottom : region.top) += flipV ? -dy : dy; break;
    case RoiHit::Bottom: (flipV ? region.top : region.bottom) += flipV ? -dy : dy; break;
    case RoiHit::Right: (flipH ? region.left : region.right) += flipH ? -dx : dx; break;
    case RoiHit::Left: (flipH ? region.right : region.left) += flipH ? -dx : dx; break;
    case RoiHit::Inside: {
      const int sx = flipH ? -dx : dx;
      const int sy = flipV ? -dy : dy;
      region = {region.left + sx, region.top + sy, region.right + sx, region.bottom + sy};
      break;
    }
    case RoiHit::Frame: {
      // A click without movement draws no new region.
      if (x == pressX_ && y == pressY_) return false;
      const auto frameX = [this](int at) { return static_cast<int>((at - display_.left) / scale_); };
      const auto frameY = [this](int at) { return static_cast<int>((at - display_.top) / scale_); };
      // Taking the smaller and larger coordinates lets the new rectangle be drawn in any
      // direction.
      region = {frameX(std::min(x, pressX_)), frameY(std::min(y, pressY_)), frameX(std::max(x, pressX_)),
                frameY(std::max(y, pressY_))};
      if (flipH) region = {width_ - region.right, region.top, width_ - region.left, region.bottom};
      if (flipV) region = {region.left, height_ - region.bottom, region.right, height_ - region.top};
      break;
    }
    case RoiHit::None: return false;
  }
  // Only a drag of the whole region is shifted back at the border; a moved edge or a new region is
  // cut there.
  region = Inside(region, drag_ == RoiHit::Inside);
  // A region without width or height is not sent, so the camera keeps the last one it was given.
  if (region.left == region.right || region.top == region.bottom) return false;
  port_.SetRegion(region);
  return true;
}

}  // namespace orvex::pages
