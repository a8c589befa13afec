/*
 * Draws the latest live frame into one corner of the view and lets a left-button drag move it to
 * another. Paint records the view rectangle and the frame size, and the pointer methods hit-test
 * against that record, so they act on what was last drawn. A drag changes only the candidate
 * corner; Release commits it, while a key or Cancel drops it.
 */
#include "viewer/compose/live_inset.h"

#include <algorithm>

#include "viewer/base/image_convert.h"
#include "viewer/base/mul_div.h"

namespace skylarq {
namespace {

constexpr std::array<int, LiveInset::kSizeCodes> kWidthPercents{40, 35, 30, 25, 20, 15, 10};
constexpr int kDefaultPercent = 25;

}  // namespace

int LiveInset::WidthPercent(int sizeCode) {
  // The bound check comes before the cast to size_t, so a negative code gets the default instead
  // of a huge index.
  if (sizeCode < 0 || sizeCode >= static_cast<int>(kWidthPercents.size())) return kDefaultPercent;
  return kWidthPercents[static_cast<size_t>(sizeCode)];
}

LiveInset::Corner LiveInset::CornerOf(int64_t code) {
  if (code == 0) return Corner::BottomLeft;
  if (code < 0 || code > static_cast<int64_t>(Corner::TopRight)) return Corner::TopRight;
  return static_cast<Corner>(code);
}

QRect LiveInset::Place(Corner corner, const QRect& visible, QSize frame, int widthPercent) {
  // An empty frame size, as before the first paint, gives an empty rectangle that no pointer
  // position hits; it also keeps a zero width out of the division below.
  if (frame.isEmpty()) return {};
  const int width = visible.width() * widthPercent / 100;
  // Rounded to the nearest pixel, so that the inset keeps the video's shape as closely as whole pixels can.
  const int height = static_cast<int>(MulDiv(frame.height(), width, frame.width()));
  const bool right = corner == Corner::BottomRight || corner == Corner::TopRight;
  const bool top = corner == Corner::TopLeft || corner == Corner::TopRight;
  // QRect's right() and bottom() are the last pixels inside, hence the + 1. A 1600x1200 frame at
  // 25 percent of an 800x600 view at the origin is 200x150, and BottomRight puts it at (600, 450).
  return {right ? visible.right() + 1 - width : visible.left(), top ? visible.top() : visible.bottom() + 1 - height,
          width, height};
}

void LiveInset::SetWidthPercent(int percent) {
  widthPercent_ = percent;
  Repaint();
}

QRect LiveInset::PlaceOf(Corner corner) const { return Place(corner, visible_, frameSize_, widthPercent_); }

// Scales the event's image position by the zoom to match the rectangles of Place: (300, 200) at
// factor 0.5 becomes (150, 100).
QPoint LiveInset::At(const PointerEvent& event) { return (event.image * event.zoom.Factor()).toPoint(); }

void LiveInset::Paint(QPainter& painter, const PaintContext& context) {
  // Taking the frame also clears the pending-repaint flag, so it comes before the early returns;
  // otherwise SetFrame would go on reporting a repaint as pending.
  const SharedImage frame = TakeFrame();
  // A copy of the picture is of the composition alone.
  if (context.burning) return;
  if (!frame || frame->IsNull()) return;
  visible_ = context.visible;
  frameSize_ = QSize(frame->Width(), frame->Height());
  const QRect place = PlaceOf(corner_);
  painter.drawImage(place, ToQImage(frame));
  if (candidate_) {
    painter.setPen(QPen(Qt::red, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than its rectangle each way, so the rectangle
    // shrinks by one to stay within the inset's area.
    painter.drawRect(PlaceOf(*candidate_).adjusted(0, 0, -1, -1));
  }
}

bool LiveInset::Press(const PointerEvent& event) {
  if (event.button != Qt::LeftButton || !PlaceOf(corner_).contains(At(event))) return false;
  candidate_ = corner_;
  Repaint();
  return true;
}

void LiveInset::Drag(const PointerEvent& event) {
  if (!candidate_) return;
  const QPoint at = At(event);
  const auto* under = std::find_if(kCorners.begin(), kCorners.end(),
                                   [this, at](Corner corner) { return PlaceOf(corner).contains(at); });
  // Away from all four places the candidate falls back to the current corner, so releasing there
  // moves nothing.
  const Corner candidate = under != kCorners.end() ? *under : corner_;
  if (candidate == *candidate_) return;
  candidate_ = candidate;
  Repaint();
}

void LiveInset::Release(const PointerEvent& /*event*/) {
  if (!candidate_) return;
  corner_ = *candidate_;
  candidate_.reset();
  Repaint();
}

std::optional<QCursor> LiveInset::Hover(const PointerEvent& event) {
  if (!PlaceOf(corner_).contains(At(event))) return std::nullopt;
  return QCursor(Qt::OpenHandCursor);
}

bool LiveInset::KeyPress(const QKeyEvent& /*event*/) {
  if (!candidate_) return false;
  Cancel();
  return true;
}

void LiveInset::Cancel() {
  if (!candidate_) return;
  candidate_.reset();
  Repaint();
}

}  // namespace skylarq
