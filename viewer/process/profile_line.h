#pragma once

#include <QPoint>
#include <functional>
#include <optional>

#include "viewer/view/overlay.h"

namespace skylarq {

/// The line whose profile is shown: drawn with the left button, then either end dragged by its handle.
class ProfileLine : public Overlay {
 public:
  /// The line moved; `finished` once the button is let go.
  std::function<void(QPoint from, QPoint to, bool finished)> changed;

  std::optional<std::pair<QPoint, QPoint>> Line() const;
  void SetLine(QPoint from, QPoint to);

  void Paint(QPainter& painter, const PaintContext& context) override;
  bool Press(const PointerEvent& event) override;
  void Drag(const PointerEvent& event) override;
  void Release(const PointerEvent& event) override;
  std::optional<QCursor> Hover(const PointerEvent& event) override;
  void Cancel() override;

 private:
  enum class End { None, From, To };
  End EndAt(const PointerEvent& event) const;
  void Notify(bool finished);

  std::optional<QPoint> from_;
  std::optional<QPoint> to_;
  End dragged_ = End::None;
  /// Where the line was before the drag, for Escape.
  std::optional<std::pair<QPoint, QPoint>> before_;
};

}  // namespace skylarq
