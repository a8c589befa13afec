#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "viewer/base/oem_config.h"
#include "viewer/base/settings_store.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline std::ostream& operator<<(std::ostream& out, const QString& text) { return out << text.toStdString(); }

namespace skylarq {

/// Gives each test an empty home folder with settings of its own, English texts and the microscopy edition. It needs
/// no widgets, so that the models beneath the dialogs are tested without them.
class ModelTest : public testing::Test {
 protected:
  ModelTest();
  ~ModelTest() override;

  /// Switches the edition, with that edition's settings.
  void UseOem(OemConfig config);
  void UseAstronomyMode() { UseOem({.astronomy = true}); }
  /// Writes the settings and reads them anew, as the next run would.
  void ReloadSettings();

  /// A path in a folder that goes with the test.
  QString TempPath(const QString& name) const { return home_.filePath(name); }
  QString WriteTempFile(const QString& name, const QByteArray& content) const;

 private:
  QTemporaryDir home_;
  std::unique_ptr<SettingsStore> store_;
};

}  // namespace skylarq
