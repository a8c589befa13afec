/*
 * Gives a test a home of its own by pointing HOME and the runtime folder at a temporary folder
 * before any settings are read. The constructor then installs English texts and the default
 * edition, and the fixture owns the settings store, which is rebuilt at each change of edition.
 * The free functions write files into places where a later move must fail.
 */
#include "tests/viewer/support/model/model_test.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "viewer/base/job_threads.h"
#include "viewer/base/paths.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {

namespace {

void WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path;
  ASSERT_EQ(file.write(content), content.size()) << path;
}

}  // namespace

QByteArray FileContents(const QString& path) {
  QFile in(path);
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void WriteInReadOnlyFolder(const QString& path, const QByteArray& content, QFile::Permissions& permissions) {
  // A failed ASSERT in WriteFile returns from WriteFile alone, so this wrapper is what stops the
  // caller too.
  ASSERT_NO_FATAL_FAILURE(WriteFile(path, content));
  const QString folder = QFileInfo(path).absolutePath();
  permissions = QFile::permissions(folder);
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner)) << folder;
}

void WriteWhereItCannotBeSetAside(const QString& path, const QByteArray& content, QStringList& taken) {
  ASSERT_NO_FATAL_FAILURE(WriteFile(path, content));
  constexpr int kFirstSecond = -1;
  constexpr int kLastSecond = 10;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // The range starts a second early and runs ten ahead: at 12:00:00 it takes the names ending in
  // 115959 to 120010.
  for (int second = kFirstSecond; second <= kLastSecond; ++second) {
    taken << path + ".unreadable-" + now.addSecs(second).toString("yyyyMMddHHmmss");
    ASSERT_TRUE(QDir().mkpath(taken.back())) << taken.back();
  }
}

ModelTest::ModelTest() {
  qputenv("HOME", home_.path().toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", home_.path().toLocal8Bit());
  qunsetenv("XDG_CONFIG_HOME");
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("XDG_CACHE_HOME");
  langpak::Init({}, langpak::kEnglish);
  UseOem({});
}

ModelTest::~ModelTest() {
  // The store and the folder are destroyed after this body, so background work ends while both
  // still exist.
  BackgroundThreads().WaitForDone();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ModelTest::UseOem(OemConfig config) {
  SetOemDefaults(config);
  SetOem(std::move(config));
  ReloadSettings();
}

void ModelTest::ReloadSettings() {
  // Assigning alone would construct the new store while the old one is still alive.
  store_.reset();
  store_ = std::make_unique<SettingsStore>(SettingsStorePath());
}

QString ModelTest::WriteTempFile(const QString& name, const QByteArray& content) const {
  QFile file(TempPath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size()) << name;
  return file.fileName();
}

}  // namespace skylarq
