#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <ostream>

#include "tests/viewer/support/dialog_script.h"
#include "viewer/base/oem_config.h"
#include "viewer/base/settings_store.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline std::ostream& operator<<(std::ostream& out, const QString& text) { return out << text.toStdString(); }

namespace skylarq {

/// Runs the event loop until the condition holds. False when it has not after a very generous while.
[[nodiscard]] bool WaitFor(const std::function<bool()>& condition);

/// Gives each test an empty home folder with settings of its own, English texts and the microscopy edition.
class ViewerTest : public testing::Test {
 protected:
  ViewerTest();
  ~ViewerTest() override;

  /// Switches the edition, with that edition's settings.
  void UseOem(OemConfig config);
  void UseAstronomyMode() { UseOem({.astronomy = true}); }
  /// Writes the settings and reads them anew, as the next run would.
  void ReloadSettings();

  /// A path in a folder that goes with the test.
  QString TempPath(const QString& name) const { return home_.filePath(name); }
  QString WriteTempFile(const QString& name, const QByteArray& content) const;

  DialogScript dialogs;

 private:
  QTemporaryDir home_;
  std::unique_ptr<SettingsStore> store_;
};

}  // namespace skylarq
