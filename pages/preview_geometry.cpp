/*
 * Hit testing works in whole window pixels, reached through PreviewScale, while moving, resizing
 * and flipping work on the rectangle in image pixels. The handle that HitTest finds selects the
 * edges that ResizeRect moves. ResizeRect may answer with a different handle, and the caller has
 * to use that one for the next step of the same drag. Nothing here keeps state between calls.
 */
#include "pages/preview_geometry.h"

#include <algorithm>
#include <array>
#include <utility>

namespace orvex::pages {
namespace {

/// The edges that a handle moves.
struct Edges {
  bool left, top, right, bottom;
};
// Indexed by the value of Handle, so the rows must stay in the order of that enum.
constexpr std::array<Edges, 9> kEdges{{
    {true, true, true, true},     // inside: all of them
    {true, true, false, false},   // top left
    {false, true, false, false},  // top middle
    {false, true, true, false},   // top right
    {false, false, true, false},  // right middle
    {false, false, true, true},   // bottom right
    {false, false, false, true},  // bottom middle
    {true, false, false, true},   // bottom left
    {true, false, false, false},  // left middle
}};

/// The handle on the other side, once the left and right edges, or the top and bottom ones, have crossed.
constexpr std::array<int, 9> kAcross{kInside,     kTopRight,     kTopMiddle,   kTopLeft,    kLeftMiddle,
                                     kBottomLeft, kBottomMiddle, kBottomRight, kRightMiddle};
// Also indexed by Handle. The two side handles map to themselves, as they hold neither a top nor a
// bottom edge.
constexpr std::array<int, 9> kUpDown{kInside,   kBottomLeft, kBottomMiddle, kBottomRight, kRightMiddle,
                                     kTopRight, kTopMiddle,  kTopLeft,      kLeftMiddle};

}  // namespace

std::array<std::pair<int, int>, 8> HandleCentres(const OverlayRect& rect, const PreviewScale& scale) {
  const int left = scale.X(rect.left);
  const int top = scale.Y(rect.top);
  const int right = scale.X(rect.right);
  const int bottom = scale.Y(rect.bottom);
  const int middleX = (left + right) / 2;
  const int middleY = (top + bottom) / 2;
  // Clockwise from the top left, so that index + 1 is the Handle value, which HitTest relies on.
  return {{{left, top},
           {middleX, top},
           {right, top},
           {right, middleY},
           {right, bottom},
           {middleX, bottom},
           {left, bottom},
           {left, middleY}}};
}

int HitTest(const OverlayRect& rect, const PreviewScale& scale, int half, int x, int y) {
  const auto centres = HandleCentres(rect, scale);
  for (size_t handle = 0; handle < centres.size(); ++handle) {
    const auto [cx, cy] = centres[handle];
    // With half 3 and a centre at 10, x from 7 to 13 hits. Handles are tried before the interior
    // and so win over it; where squares of a small rectangle overlap, the lowest number wins.
    if (x >= cx - half && x < cx + half + 1 && y >= cy - half && y < cy + half + 1) return static_cast<int>(handle) + 1;
  }
  const bool inside =
      x >= scale.X(rect.left) && x < scale.X(rect.right) && y >= scale.Y(rect.top) && y < scale.Y(rect.bottom);
  return inside ? kInside : kOutside;
}

bool ClampMove(double dx, double dy, OverlayRect& rect, double width, double height) {
  // For left 10, right 60 and width 100, dx may run from -10 to 40, so 55 becomes 40. The
  // rectangle must be no larger than the image, or the bounds of the clamp would be reversed.
  dx = std::clamp(dx, -rect.left, width - rect.right);
  dy = std::clamp(dy, -rect.top, height - rect.bottom);
  if (dx == 0 && dy == 0) return false;
  rect = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
  return true;
}

int ResizeRect(double dx, double dy, int handle, OverlayRect& rect, double width, double height) {
  // Inside and outside hold no single edge to resize: the rectangle stays as it is, and the tables
  // are not indexed out of range.
  if (handle <= kInside || handle > kLeftMiddle) return handle;
  const Edges& edges = kEdges[static_cast<size_t>(handle)];
  if (edges.left) rect.left = std::clamp(rect.left + dx, 0.0, width);
  if (edges.right) rect.right = std::clamp(rect.right + dx, 0.0, width);
  if (edges.top) rect.top = std::clamp(rect.top + dy, 0.0, height);
  if (edges.bottom) rect.bottom = std::clamp(rect.bottom + dy, 0.0, height);
  // Pulling the left edge from 20 by 50 past a right edge at 60 gives 60 to 70, and the left
  // handle becomes the right one, so the drag goes on with the edge under the pointer. A corner
  // can cross both ways: top left turns into top right, then bottom right. Edges that only meet do
  // not swap.
  if (rect.left > rect.right) {
    std::swap(rect.left, rect.right);
    handle = kAcross[static_cast<size_t>(handle)];
  }
  if (rect.top > rect.bottom) {
    std::swap(rect.top, rect.bottom);
    handle = kUpDown[static_cast<size_t>(handle)];
  }
  return handle;
}

OverlayRect FlipRect(OverlayRect rect, bool horizontal, bool vertical, double width, double height) {
  // The old right edge gives the new left one, which keeps left below right: 10 to 30 in a width
  // of 100 becomes 70 to 90.
  if (horizontal) rect = {width - rect.right, rect.top, width - rect.left, rect.bottom};
  if (vertical) rect = {rect.left, height - rect.bottom, rect.right, height - rect.top};
  return rect;
}

ScrollBars NeededScrollBars(int scaledWidth, int scaledHeight, int clientWidth, int clientHeight, int barWidth,
                            int barHeight) {
  ScrollBars bars;
  bars.horizontal = scaledWidth > clientWidth;
  bars.vertical = scaledHeight > clientHeight;
  // A bar takes room from the other direction, which may then need its own.
  if (bars.horizontal && !bars.vertical) bars.vertical = scaledHeight > clientHeight - barHeight;
  // A 95 x 120 image in a 100 x 100 client with bars of 10 first needs only the vertical bar; then
  // 95 exceeds 90, so both appear and 90 x 90 stays visible.
  if (bars.vertical && !bars.horizontal) bars.horizontal = scaledWidth > clientWidth - barWidth;
  bars.width = clientWidth - (bars.vertical ? barWidth : 0);
  bars.height = clientHeight - (bars.horizontal ? barHeight : 0);
  return bars;
}

int ScrollPosition(int position, int page, int maximum, int code, int delta, bool relative) {
  constexpr int kLine = 10;
  int next = position;
  if (relative) {
    next = position + delta;
  } else {
    switch (static_cast<ScrollRequest>(code & 0xFFFF)) {
      case ScrollRequest::LineUp: next = position - kLine; break;
      case ScrollRequest::LineDown: next = position + kLine; break;
      case ScrollRequest::PageUp: next = position - page; break;
      case ScrollRequest::PageDown: next = position + page; break;
      // The thumb position travels in the upper 16 bits, so 0x00780005 asks for 120. The shift is
      // unsigned to keep positions above 32767 from turning negative.
      case ScrollRequest::Thumb: next = static_cast<int>(static_cast<unsigned>(code) >> 16); break;
      case ScrollRequest::Top: next = 0; break;
      case ScrollRequest::Bottom: next = maximum; break;
      default: break;
    }
  }
  next = std::max(next, 0);
  // The last position still shows a full page: maximum 99 with a page of 20 stops at 80.
  if (page > 1) next = std::min(next, maximum - page + 1);
  // A page longer than the range makes that limit negative, so zero is enforced again.
  return std::max(next, 0);
}

}  // namespace orvex::pages
