#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace skylarq {

/// While an object is half made on one canvas, holds the pointer and the keys away from every other widget, so that
/// nothing else changes under it: a press elsewhere beeps and does nothing, and a key goes to the canvas instead. The
/// tool bar's zoom box and the wheel go on working, so that the user can look closer while placing the next point.
class CreationHold final : public QObject {
 public:
  explicit CreationHold(QWidget& canvas);
  ~CreationHold() override;

  CreationHold(const CreationHold&) = delete;
  CreationHold& operator=(const CreationHold&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// The canvas and what it holds, and the zoom box with its list.
  bool Passes(const QWidget& widget) const;

  QPointer<QWidget> canvas_;
};

}  // namespace skylarq
