#include "viewer/base/workbook.h"

#include <QDir>
#include <QFile>

#include "tests/support/interrupted_write.h"
#include "tests/viewer/support/viewer_test.h"
#include "viewer/base/paths.h"

namespace skylarq {
namespace {

class WorkbookTest : public ViewerTest {
 protected:
  /// A workbook far larger than the room that a full disk leaves.
  static QString WriteBook(const QString& path) {
    WorkbookWriter book(path);
    for (int row = 0; row < 3000; ++row) {
      book.WriteNumber(row, 0, row * 1.25);
      book.Write(row, 1, QString("object %1").arg(row * 7919 % 10007));
    }
    return book.Close();
  }

  QByteArray Contents(const QString& path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  /// A whole archive ends in its directory's closing record.
  static bool IsWholeArchive(const QByteArray& bytes) {
    return bytes.startsWith("PK\x03\x04") && bytes.right(22).startsWith("PK\x05\x06");
  }
};

TEST_F(WorkbookTest, AFullDiskOrAKillLeavesTheOldWorkbook) {
  const QString folder = TempPath("books");
  QDir().mkpath(folder);
  const QString path = WriteTempFile("books/results.xlsx", "old");
  {
    const orvex::FullDisk disk(ToStdPath(folder));
    ASSERT_TRUE(disk.IsFull());
    EXPECT_NE(WriteBook(path), "");
  }
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"results.xlsx"}) << "left behind";

  const orvex::FolderWatch watch(ToStdPath(folder));
  EXPECT_TRUE(orvex::KillMidWrite([&] { static_cast<void>(WriteBook(path)); }, [&] { return watch.Changed(); }));
  const QByteArray left = Contents(path);
  EXPECT_TRUE(left == "old" || IsWholeArchive(left)) << left.size() << " bytes";

  EXPECT_EQ(WriteBook(path), "");
  EXPECT_TRUE(IsWholeArchive(Contents(path)));
}

}  // namespace
}  // namespace skylarq
