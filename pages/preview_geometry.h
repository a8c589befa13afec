#pragma once

// The arithmetic of the source's preview: the overlay rectangles that the user moves and resizes, their handles, the
// scroll bars of a zoomed image, and scrolling.

#include <array>
#include <cmath>
#include <utility>

namespace orvex::pages {

/// A rectangle in image pixels.
struct OverlayRect {
  double left = 0, top = 0, right = 0, bottom = 0;

  bool operator==(const OverlayRect&) const = default;
};

/// Where a point meets a rectangle: inside, one of the eight handles, or outside.
enum Handle : int {
  kOutside = -1,
  kInside = 0,
  kTopLeft = 1,
  kTopMiddle = 2,
  kTopRight = 3,
  kRightMiddle = 4,
  kBottomRight = 5,
  kBottomMiddle = 6,
  kBottomLeft = 7,
  kLeftMiddle = 8,
};

/// How the image stands in the window: a zoom of numerator / denominator, the window pixel of image pixel 0.
struct PreviewScale {
  int numerator = 100;
  int denominator = 100;
  int originX = 0;
  int originY = 0;

  /// The window pixel of an image coordinate.
  int X(double value) const { return static_cast<int>(std::lround(numerator * value / denominator)) + originX; }
  int Y(double value) const { return static_cast<int>(std::lround(numerator * value / denominator)) + originY; }
};

/// The window pixels of the handles' centres, in the order of `Handle`.
std::array<std::pair<int, int>, 8> HandleCentres(const OverlayRect& rect, const PreviewScale& scale);

/// The handle of `rect` under the window pixel (x, y); handle squares reach `half` pixels round their centre, one more
/// to the right and below.
int HitTest(const OverlayRect& rect, const PreviewScale& scale, int half, int x, int y);

/// Moves `rect` by as much of (dx, dy) as keeps it inside a width x height image; false when it cannot move at all.
bool ClampMove(double dx, double dy, OverlayRect& rect, double width, double height);

/// Moves the edges that `handle` holds, inside the image. An edge that passes its opposite swaps with it, and the
/// handle that goes on is returned, so that the rectangle is never inverted.
int ResizeRect(double dx, double dy, int handle, OverlayRect& rect, double width, double height);

/// The rectangle in the other orientation of a camera that mirrors its image; the same in both directions.
OverlayRect FlipRect(OverlayRect rect, bool horizontal, bool vertical, double width, double height);

/// Which scroll bars a scaled image needs in a client area counted without them.
struct ScrollBars {
  bool horizontal = false;
  bool vertical = false;
  /// The visible client extent, with the bars taken off.
  int width = 0;
  int height = 0;
};
ScrollBars NeededScrollBars(int scaledWidth, int scaledHeight, int clientWidth, int clientHeight, int barWidth,
                            int barHeight);

/// Scroll requests, numbered as the platform's scroll bar codes.
enum class ScrollRequest : int { LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, Thumb = 5, Top = 6, Bottom = 7 };
/// The new position of a bar of range 0 .. maximum with a page, for a request or, when `relative`, a step of `delta`.
int ScrollPosition(int position, int page, int maximum, int code, int delta, bool relative);

}  // namespace orvex::pages
