#pragma once

#include <QSplashScreen>

namespace skylarq {

/// The OEM's picture, if there is one: the file named after the program with the extension ".dis". It stays for two
/// seconds or until any key or button is pressed.
class Splash : public QSplashScreen {
 public:
  Splash();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};

}  // namespace skylarq
