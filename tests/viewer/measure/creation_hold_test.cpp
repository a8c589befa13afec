/*
 * Sends mouse, key and wheel events to widgets in and around a canvas and counts what arrives
 * while a CreationHold lives and after it ends. Each counting widget keeps its own total, and
 * Deliver reports how much one volley of three raised it, so most checks compare differences. The
 * hold lasts for the inner block, and the last check has to come after it.
 */
#include "viewer/measure/creation_hold.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace skylarq {
namespace {

/// Counts the pointer and key events that reach it.
class Counting : public QWidget {
 public:
  using QWidget::QWidget;
  int count = 0;

 protected:
  bool event(QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::KeyPress:
      case QEvent::Wheel: ++count; break;
      default: break;
    }
    // The event goes on to QWidget, which leaves presses and keys unaccepted, so Qt may offer them
    // to the parent as well.
    return QWidget::event(event);
  }
};

int Deliver(Counting& widget) {
  const int before = widget.count;
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, {});
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, {}, {});
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, {});
  for (QEvent* event : std::initializer_list<QEvent*>{&press, &release, &key})
    QCoreApplication::sendEvent(&widget, event);
  return widget.count - before;
}

TEST(CreationHoldTest, OnlyTheCanvasAndTheZoomBoxTakeThePointerAndKeysWhileItLastsAndKeysGoToTheCanvas) {
  QWidget frame;
  auto* canvas = new Counting(&frame);
  auto* inCanvas = new Counting(canvas);  // a scroll bar, the viewport
  auto* pane = new Counting(&frame);
  auto* zoom = new QComboBox(&frame);
  zoom->setObjectName("view.zoom");
  auto* inZoom = new Counting(zoom);  // the zoom box's parts and its list
  {
    CreationHold hold(*canvas);
    EXPECT_EQ(Deliver(*canvas), 3);
    EXPECT_EQ(Deliver(*inCanvas), 3);
    EXPECT_EQ(Deliver(*inZoom), 3);
    // Taken only now, because what was sent to the child may have raised the canvas's count on its
    // way up.
    const int canvasBefore = canvas->count;
    EXPECT_EQ(Deliver(*pane), 0) << "held";
    EXPECT_EQ(canvas->count - canvasBefore, 1) << "the key goes to the canvas";
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), {}, {0, 120}, {}, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pane, &wheel);
    // The held volley added 0, so the wheel alone makes the total 1.
    EXPECT_EQ(pane->count, 1) << "the wheel still scrolls";
  }
  EXPECT_EQ(Deliver(*pane), 3) << "let go";
}

}  // namespace
}  // namespace skylarq
