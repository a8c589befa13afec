#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <clocale>

// The models run under a core application alone: a widget or a window that one of them made could not be shown.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName("skylarq");
  QLocale::setDefault(QLocale::c());
  std::setlocale(LC_NUMERIC, "C");
  return RUN_ALL_TESTS();
}
