#pragma once

// The region-of-interest page: the rectangle that automatic exposure and white balance measure, drawn over a scaled
// picture of the frame and moved, resized or drawn anew with the mouse or moved with the arrow keys.

#include <optional>
#include <utility>

namespace orvex::pages {

/// A rectangle, edges included: in frame pixels for the camera, in control pixels for the picture.
struct RoiRect {
  int left = 0, top = 0, right = 0, bottom = 0;

  bool operator==(const RoiRect&) const = default;
};

class RoiPort {
 public:
  virtual std::optional<std::pair<int, int>> FrameSize() = 0;
  virtual std::optional<RoiRect> Region() = 0;
  virtual void SetRegion(const RoiRect& region) = 0;
  virtual bool FlippedHorizontally() = 0;
  virtual bool FlippedVertically() = 0;
  /// Whether the camera marks the region in its own video.
  virtual void MarkRegion(bool on) = 0;

 protected:
  ~RoiPort() = default;
};

/// What lies under a point of the picture.
enum class RoiHit { None = 0, Top = 1, Right = 2, Bottom = 3, Left = 4, Inside = 5, Frame = 6 };

class RoiPage {
 public:
  explicit RoiPage(RoiPort& port) : port_(port) {}

  /// Fits the frame into a control of that size: at scale 1 when it fits, else shrunk, and centred.
  void Layout(int controlWidth, int controlHeight);
  /// The region as drawn over the picture.
  RoiRect Shown();
  /// `tolerance` is how near an edge, in control pixels, counts as on it.
  RoiHit HitTest(int x, int y, int tolerance);

  void Press(int x, int y, int tolerance);
  /// True when the region changed.
  bool DragTo(int x, int y);
  bool MoveBy(int dx, int dy);

  const RoiRect& Display() const { return display_; }
  double Scale() const { return scale_; }

 private:
  /// Keeps the region inside the frame: by shifting it, keeping its size, or by cutting the edges that stick out.
  RoiRect Inside(RoiRect region, bool shift) const;

  RoiPort& port_;
  int width_ = 0, height_ = 0;
  double scale_ = 1.0;
  RoiRect display_;
  int pressX_ = 0, pressY_ = 0;
  RoiRect pressed_;
  RoiHit drag_ = RoiHit::None;
};

}  // namespace orvex::pages
