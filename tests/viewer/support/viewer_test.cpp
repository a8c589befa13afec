/*
 * Lets tests wait on the running event loop, and catches the command line of a started program
 * through a shell script and the file it leaves.
 */
#include "tests/viewer/support/viewer_test.h"

#include <QFile>
#include <QFileInfo>

namespace skylarq {
namespace {

constexpr int kPatienceMs = 60'000;

}  // namespace

bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kPatienceMs); }

void WriteArgumentRecorder(const QString& program, const QString& record) {
  QFile file(program);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The record's path is quoted for the shell: a temporary folder may hold blanks or quotes.
  const QString quoted = "'" + QString(record).replace("'", R"('\'')") + "'";
  // The script renames a finished .part file, since WaitForArguments reads as soon as the name
  // exists.
  file.write(QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > %1.part && mv %1.part %1\n").arg(quoted).toUtf8());
  file.close();
  file.setPermissions(file.permissions() | QFile::ExeOwner);
}

QStringList WaitForArguments(const QString& record) {
  if (!WaitFor([&record] { return QFileInfo::exists(record); })) return {};
  QFile file(record);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Empty arguments leave blank lines, which are dropped here.
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace skylarq
