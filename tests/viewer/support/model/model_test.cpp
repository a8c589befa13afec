#include "tests/viewer/support/model/model_test.h"

#include <QCoreApplication>
#include <QFile>

#include "viewer/base/job_threads.h"
#include "viewer/base/paths.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {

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
  BackgroundThreads().WaitForDone();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ModelTest::UseOem(OemConfig config) {
  SetOemDefaults(config);
  SetOem(std::move(config));
  ReloadSettings();
}

void ModelTest::ReloadSettings() {
  store_.reset();
  store_ = std::make_unique<SettingsStore>(SettingsStorePath());
}

QString ModelTest::WriteTempFile(const QString& name, const QByteArray& content) const {
  QFile file(TempPath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size()) << name;
  return file.fileName();
}

}  // namespace skylarq
