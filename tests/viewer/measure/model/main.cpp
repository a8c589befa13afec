#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLocale>
#include <clocale>

// The objects measure and draw their labels with fonts, which need a GUI application; the offscreen platform gives
// one without a display, and without widgets.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QCoreApplication::setApplicationName("skylarq");
  QLocale::setDefault(QLocale::c());
  std::setlocale(LC_NUMERIC, "C");
  return RUN_ALL_TESTS();
}
