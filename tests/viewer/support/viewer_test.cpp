#include "tests/viewer/support/viewer_test.h"

#include <QThreadPool>

#include "viewer/base/paths.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

constexpr int kPatienceMs = 60'000;

}  // namespace

bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kPatienceMs); }

ViewerTest::ViewerTest() {
  qputenv("HOME", home_.path().toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", home_.path().toLocal8Bit());
  qunsetenv("XDG_CONFIG_HOME");
  qunsetenv("XDG_DATA_HOME");
  langpak::Init({}, langpak::kEnglish);
  UseOem({});
}

ViewerTest::~ViewerTest() {
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ViewerTest::UseOem(OemConfig config) {
  SetOemDefaults(config);
  SetOem(std::move(config));
  ReloadSettings();
}

void ViewerTest::ReloadSettings() {
  store_.reset();
  store_ = std::make_unique<SettingsStore>(SettingsStorePath());
}

QString ViewerTest::WriteTempFile(const QString& name, const QByteArray& content) const {
  QFile file(TempPath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size()) << name;
  return file.fileName();
}

}  // namespace skylarq
