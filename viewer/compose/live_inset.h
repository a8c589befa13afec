#pragma once

#include <QRect>
#include <array>
#include <cstdint>
#include <optional>

#include "viewer/compose/live_frame_overlay.h"

namespace skylarq {

/// The live video in a corner of a live composition's window, over whatever part of the picture is in view. The user
/// drags it into another corner.
class LiveInset : public LiveFrameOverlay {
 public:
  enum class Corner { BottomLeft = 1, BottomRight = 2, TopLeft = 3, TopRight = 4 };
  static constexpr std::array kCorners{Corner::BottomLeft, Corner::BottomRight, Corner::TopLeft, Corner::TopRight};

  /// `widthPercent` of the view's width.
  LiveInset(Corner corner, int widthPercent) : corner_(corner), widthPercent_(widthPercent) {}

  /// The corner that a stored code names: 1 to 4 as they are, 0 the first, and any other (taken as unsigned, so
  /// negative codes too) the last.
  static Corner CornerOf(int64_t code);

  /// How many sizes the preferences offer.
  static constexpr int kSizeCodes = 7;

  /// The inset's width in percent of the view's for a size code of the preferences, 0 (largest) to kSizeCodes - 1
  /// (smallest); a quarter for any other.
  static int WidthPercent(int sizeCode);
  /// Where the inset of `corner` lies in `visible`, for frames of `frame`'s size: as wide as `widthPercent` of it.
  static QRect Place(Corner corner, const QRect& visible, QSize frame, int widthPercent);

  Corner CurrentCorner() const { return corner_; }
  int CurrentWidthPercent() const { return widthPercent_; }
  void SetWidthPercent(int percent);

  void Paint(QPainter& painter, const PaintContext& context) override;
  bool Press(const PointerEvent& event) override;
  void Drag(const PointerEvent& event) override;
  void Release(const PointerEvent& event) override;
  std::optional<QCursor> Hover(const PointerEvent& event) override;
  /// A key during a drag leaves the inset where it was.
  bool KeyPress(const QKeyEvent& event) override;
  void Cancel() override;

 private:
  QRect PlaceOf(Corner corner) const;
  static QPoint At(const PointerEvent& event);

  Corner corner_;
  int widthPercent_;
  QRect visible_;  ///< of the last paint
  QSize frameSize_;
  std::optional<Corner> candidate_;  ///< while dragging: where the inset would go
};

}  // namespace skylarq
