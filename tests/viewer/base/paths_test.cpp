#include "viewer/base/paths.h"

#include <QFile>

#include "tests/support/interrupted_write.h"
#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

using PathsTest = ViewerTest;

TEST_F(PathsTest, AnAppendIsWholeOrLeavesTheFileAsItWas) {
  const QString path = TempPath("rows.csv");
  const auto contents = [&path] {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  EXPECT_EQ(AppendWhole(path, "a;b\r\n"), "");
  const QByteArray row = QByteArray(200, 'x') + "\r\n";
  {
    // Room for part of the row only, as on a disk that fills up during the write.
    const orvex::FileSizeLimit full(64);
    ASSERT_TRUE(full.IsLimited());
    EXPECT_NE(AppendWhole(path, row), "");
  }
  EXPECT_EQ(contents(), "a;b\r\n");
  EXPECT_EQ(AppendWhole(path, row), "");
  EXPECT_EQ(contents(), "a;b\r\n" + row);
  EXPECT_NE(AppendWhole(TempPath("missing/rows.csv"), row), "");
}

}  // namespace
}  // namespace skylarq
