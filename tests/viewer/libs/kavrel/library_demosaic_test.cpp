// The machine-wide switch that hands SDK cameras' demosaicing to the pixel library, and the method it picks.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "viewer/libs/kavrel/sdk_source.h"

namespace skylarq::kavrel {
namespace {

// System-wide settings are looked up through XDG_CONFIG_DIRS, so pointing it at a temporary
// directory keeps the real machine's settings out of the test.
TEST(LibraryDemosaic, OnlyTheCodeInTheMachineSettingsSwitchesItOn) {
  const QTemporaryDir machine;
  const QByteArray before = qgetenv("XDG_CONFIG_DIRS");
  qputenv("XDG_CONFIG_DIRS", machine.path().toUtf8());
  const QString file = QDir(machine.path()).filePath(QCoreApplication::applicationName() + ".conf");
  const auto write = [&](const QByteArray& text) {
    QFile settings(file);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(text);
  };
  // No file exists yet, which must count as off. The later calls expect a new answer after each
  // write, so the result must not be cached.
  EXPECT_FALSE(LibraryDemosaics());
  write("[SYSTEM]\nOpencvDemosaic=1\n");
  EXPECT_FALSE(LibraryDemosaics());
  write("[SYSTEM]\nOpencvDemosaic=3838405\n");
  EXPECT_TRUE(LibraryDemosaics());
  qputenv("XDG_CONFIG_DIRS", before);
}

TEST(LibraryDemosaic, FollowsTheCamerasMethod) {
  struct Case {
    std::optional<int> option;
    int bits;
    int method;
  };
  // Option 4 gives method 2 at both depths. Option 1 gives method 1 at 8 bits but 0 at 12, and an
  // absent option gives 0.
  const Case cases[] = {{4, 12, 2}, {4, 8, 2}, {1, 8, 1}, {1, 12, 0}, {0, 8, 0}, {3, 8, 0}, {std::nullopt, 8, 0}};
  for (const auto& [option, bits, method] : cases)
    EXPECT_EQ(LibraryDemosaicMethod(option, bits), method) << option.value_or(-1) << " at " << bits;
}

}  // namespace
}  // namespace skylarq::kavrel
