#include "viewer/base/workbook.h"

#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <system_error>

#include "tests/support/interrupted_write.h"
#include "tests/viewer/support/viewer_test.h"
#include "tests/viewer/support/zip_part.h"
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

  static QByteArray BigEndian(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
  }

  /// A chunk of a PNG, with its checksum.
  static QByteArray Chunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type, 4) + data;
    const auto checksum = crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size()));
    return BigEndian(static_cast<quint32>(data.size())) + typed + BigEndian(static_cast<quint32>(checksum));
  }

  /// A resolution chunk; the unit 1 is dots a metre.
  static QByteArray Resolution(quint32 across, quint32 down, char unit = 1) {
    return Chunk("pHYs", BigEndian(across) + BigEndian(down) + QByteArray(1, unit));
  }

  /// A grey PNG of 40 x 20 pixels, with `before` between its header and its samples and `after` behind them.
  static QByteArray Png(const QByteArray& before, const QByteArray& after) {
    constexpr int kWidth = 40;
    constexpr int kHeight = 20;
    const QByteArray header = BigEndian(kWidth) + BigEndian(kHeight) + QByteArray("\x08\0\0\0\0", 5);  // 8-bit grey
    QByteArray samples;
    for (int row = 0; row < kHeight; ++row) samples += '\0' + QByteArray(kWidth, '\x80');  // unfiltered
    // A zlib stream, without the length that Qt puts before it.
    return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) + before + Chunk("IDAT", qCompress(samples).mid(4)) + after;
  }
};

TEST_F(WorkbookTest, AFullDiskOrAKillLeavesTheOldWorkbook) {
  const QString folder = TempPath("books");
  QDir().mkpath(folder);
  const QString path = WriteTempFile("books/results.xlsx", "old");
  {
    const orvex::FullDisk disk(ToStdPath(folder));
    ASSERT_TRUE(disk.IsFull());
    // Said as the system says it, as for any other file; not as the library's guess at a lack of permission.
    const QString problem = WriteBook(path);
    const auto said = [](int cause) { return QString::fromStdString(std::generic_category().message(cause)); };
    EXPECT_TRUE(problem == said(ENOSPC) || problem == said(EFBIG)) << problem.toStdString();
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

TEST_F(WorkbookTest, APictureHasThePointsAPixelAskedForWhateverResolutionItsFileTells) {
  // Three quarters of a point are 9,525 EMU: the picture's 40 x 20 pixels.
  constexpr double kPointsPerPixel = 0.75;
  const QByteArray size = R"(<a:ext cx="381000" cy="190500"/>)";
  const QByteArray end = Chunk("IEND", {});
  const QByteArray dpi72 = Resolution(2835, 2835);
  const QByteArray dpi144 = Resolution(5669, 5669);
  const struct {
    const char* what;
    QByteArray before, after;
  } cases[] = {
      {"no resolution", {}, end},
      {"72 dots an inch, as pictures are saved", dpi72, end},
      {"144 across and 72 down", Resolution(5669, 2835), end},
      {"a resolution of no unit", Resolution(5669, 5669, 0), end},
      {"none across", Resolution(0, 5669), end},
      {"a resolution after the samples", {}, dpi144 + end},
      {"two, of which the last counts", dpi144 + dpi72, end},
      {"one after the end", {}, end + dpi144},
      {"one cut short by the end of the file", {}, dpi144.left(16)},
      {"a chunk longer than the file", {}, BigEndian(0x7fffffff) + "tEXt" + dpi144},
  };
  const QString path = TempPath("picture.xlsx");
  for (const auto& c : cases) {
    WorkbookWriter book(path);
    book.InsertPicture(0, 0, Png(c.before, c.after), kPointsPerPixel);
    ASSERT_EQ(book.Close(), "") << c.what;
    const QByteArray drawing = ReadZipPart(path, "xl/drawings/drawing1.xml");
    EXPECT_TRUE(drawing.contains(size)) << c.what << "\n" << drawing.toStdString();
  }
}

}  // namespace
}  // namespace skylarq
