#pragma once

#include <QFont>
#include <QImage>
#include <QPen>
#include <QSize>
#include <QStaticText>
#include <functional>
#include <vector>

#include "viewer/view/overlay.h"

namespace skylarq {

/// A rectangle of whole pixels that the user moves and resizes, and that stays inside the picture.
class RectangleOverlay : public Overlay {
 public:
  struct Style {
    QColor color = Qt::white;
    QString label{};
    int minimumSide = 1;
    bool dashed = false;
  };

  explicit RectangleOverlay(Style style) : style_(std::move(style)) {}

  /// Empty when there is none.
  const QRect& Rect() const { return rect_; }
  void SetRect(const QRect& rect);
  /// As `Press` and `Hover`, and elsewhere on the picture a drag draws a new rectangle, and a click removes it.
  bool PressAnywhere(const PointerEvent& event);
  std::optional<QCursor> HoverAnywhere(const PointerEvent& event) const;

  /// Called while the user changes the rectangle, and when the user lets go of it.
  std::function<void()> changed;
  std::function<void()> finished;

  void Paint(QPainter& painter, const PaintContext& context) override;
  bool Press(const PointerEvent& event) override;
  void Drag(const PointerEvent& event) override;
  void Release(const PointerEvent& event) override;
  std::optional<QCursor> Hover(const PointerEvent& event) override;
  void Cancel() override;

  /// Which row of labels beside the rectangle its own takes, so that rectangles over one another all show theirs.
  void SetLabelRow(int row) { labelRow_ = row; }

  /// Where a label of this size goes beside a rectangle on the screen, in the given row of labels counted from the
  /// rectangle, so that it stays within `bounds`, the part of the picture in sight.
  static QRect PlaceLabel(QSize label, const QRect& box, const QRect& bounds, int row = 0);

 private:
  struct Grip {
    Qt::Edges edges;  ///< none moves the whole rectangle
    bool isNew = false;
    QPointF start{};
    QRect before{};
  };

  /// The rectangle's lines, its own over a translucent one, kept as strips of finished pixels. The painter blends a
  /// tall translucent line row by row, spread over its threads, for most of a millisecond of processor time on every
  /// frame of live video, and strokes a dashed one piece by piece; copying the strips takes a few microseconds.
  struct Lines {
    struct Strip {
      QPoint at;
      QImage pixels;
    };
    QRect box;
    QPen pen;
    QRect visible;
    std::vector<Strip> strips;
  };

  std::optional<Grip> GripAt(const PointerEvent& event, bool anywhere) const;
  bool Grab(const PointerEvent& event, bool anywhere);
  std::optional<QCursor> CursorAt(const PointerEvent& event, bool anywhere) const;
  QRect Dragged(const Grip& grip, QPointF to) const;
  void Change(const QRect& rect);
  void PaintLabel(QPainter& painter, const QRect& box, const PaintContext& context);
  void PaintLines(QPainter& painter, const QRect& box, const QRect& visible);

  const Style style_;
  QRect rect_;
  int labelRow_ = 0;
  /// Laid out once: on live video the label is drawn with every frame.
  QStaticText labelText_;
  QFont labelFont_;
  int labelDpi_ = 0;
  QSize labelSize_;
  Lines lines_;
  std::optional<Grip> grip_;
};

}  // namespace skylarq
