#include "viewer/measure/creation_hold.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace skylarq {
namespace {

/// The object name of the tool bar's zoom box: the id of its command.
constexpr const char* kZoomBox = "view.zoom";

bool IsPress(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
         type == QEvent::NonClientAreaMouseButtonPress || type == QEvent::NonClientAreaMouseButtonDblClick;
}

bool IsHeld(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return true;
    default: return false;
  }
}

}  // namespace

CreationHold::CreationHold(QWidget& canvas) : canvas_(&canvas) { qApp->installEventFilter(this); }

CreationHold::~CreationHold() { qApp->removeEventFilter(this); }

bool CreationHold::Passes(const QWidget& widget) const {
  // Walks past window borders too: the zoom box's list is a window of its own.
  for (const QWidget* at = &widget; at; at = at->parentWidget()) {
    if (at == canvas_ || at->objectName() == QLatin1String(kZoomBox)) return true;
  }
  return false;
}

bool CreationHold::eventFilter(QObject* watched, QEvent* event) {
  // Events reach a window before its widgets; only the widgets are told apart.
  const auto* widget = qobject_cast<QWidget*>(watched);
  if (!canvas_ || !widget || !IsHeld(event->type()) || Passes(*widget)) return false;
  if (IsPress(event->type())) QApplication::beep();
  // Keys are meant for the object being placed, wherever the focus is: Escape abandons it from any pane. A key that
  // the canvas leaves goes on to its parents, and stops there.
  const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
  if (key && !widget->isAncestorOf(canvas_)) {
    const auto& typed = static_cast<const QKeyEvent&>(*event);
    QKeyEvent forwarded(typed.type(), typed.key(), typed.modifiers(), typed.text(), typed.isAutoRepeat(),
                        typed.count());
    QCoreApplication::sendEvent(canvas_, &forwarded);
  }
  return true;
}

}  // namespace skylarq
