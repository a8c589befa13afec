#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "viewer/base/oem_config.h"
#include "viewer/base/settings_store.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline std::ostream& operator<<(std::ostream& out, const QString& text) { return out << text.toStdString(); }

namespace skylarq {

/// What the file at `path` holds; empty where it cannot be read.
QByteArray FileContents(const QString& path);

/// Writes `content` to `path`, then leaves the folder it is in one that this user may read but not write in, so that
/// nothing in it can be moved or made; `permissions` are the folder's own, for the test to give back.
void WriteInReadOnlyFolder(const QString& path, const QByteArray& content, QFile::Permissions& permissions);

/// Writes `content` to `path` and takes the names that a preset file there is set aside under in the next seconds, as
/// folders, so that it cannot be moved aside until the test removes the folders `taken`.
void WriteWhereItCannotBeSetAside(const QString& path, const QByteArray& content, QStringList& taken);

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
