/*
 * Shows a picture at start-up and hides it on a timer or on input seen by an application-wide
 * event filter. Either way ends in hideEvent, which removes the filter.
 */
#include "viewer/app/splash.h"

#include <QApplication>
#include <QImageReader>

#include "viewer/base/app_settings.h"
#include "viewer/base/paths.h"

namespace skylarq {
namespace {

constexpr int kSplashMs = 2000;

}  // namespace

Splash::Splash() : QSplashScreen({}, Qt::WindowStaysOnTopHint) {
  if (!settings::kSplashWindow.Get()) return;
  const QImage picture = QImageReader(FindExeSiblingFile(".dis")).read();
  if (picture.isNull()) return;
  setPixmap(QPixmap::fromImage(picture));
  show();
  qApp->installEventFilter(this);
  QTimer::singleShot(kSplashMs, this, &QWidget::hide);
}

bool Splash::eventFilter(QObject* /*watched*/, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) hide();
  // The press is not consumed, so it still reaches the widget it was meant for.
  return false;
}

void Splash::hideEvent(QHideEvent* /*event*/) { qApp->removeEventFilter(this); }

}  // namespace skylarq
