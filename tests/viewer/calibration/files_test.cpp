/*
 * Checks the readers and writers of the magnification, target, grid and unit files, then the
 * user-unit rules and the atomic file write beneath the files. The byte layouts are mostly spelled
 * out field by field through a small chained builder that ends in an MD5 digest, while the round
 * trips feed the writers' output back to the readers. Readers fill a table or list passed in by
 * the caller, so many tests start from one that already holds data and check what a load replaces,
 * keeps or leaves untouched. Damage is made either by changing bytes under an unchanged digest or
 * by sealing impossible counts with a matching one.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QtEndian>
#include <bit>

#include "tests/support/interrupted_write.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/base/paths.h"
#include "viewer/calibration/digest_file.h"
#include "viewer/calibration/grids.h"
#include "viewer/calibration/magnification.h"
#include "viewer/calibration/targets.h"
#include "viewer/calibration/units.h"

namespace skylarq {
namespace {

class OptionFilesTest : public ModelTest {};

// Builds a file by hand, so that the layouts are checked against their description rather than against the writer.
struct Bytes {
  QByteArray data;
  Bytes& U32(uint32_t value) {
    char b[4];
    qToLittleEndian(value, b);
    data.append(b, 4);
    return *this;
  }
  // The double goes out as its 64-bit pattern in little-endian order, so the expected bytes do not
  // depend on the byte order of the machine running the test.
  Bytes& F64(double value) {
    char b[8];
    qToLittleEndian(std::bit_cast<uint64_t>(value), b);
    data.append(b, 8);
    return *this;
  }
  // The field has a fixed width of units UTF-16 code units, two bytes each: 32 units take 64
  // bytes, whatever the length of the text.
  Bytes& Utf16(const QString& text, int units) {
    data.append(WriteFixedUtf16(text, units));
    return *this;
  }
  Bytes& Raw(QByteArrayView raw) {
    data.append(raw);
    return *this;
  }
  // Hashes what has been appended so far, so it must be the last call in the chain. Bytes before
  // from stay in the file but outside the hash: target and grid files pass 16 to leave out their
  // leading 16 bytes, magnification files hash from 0.
  Bytes& Digest(qsizetype from = 0) {
    data.append(QCryptographicHash::hash(data.mid(from), QCryptographicHash::Md5));
    return *this;
  }
};

// The flags choose the name and resolution encodings, while recordSize only decides whether a unit
// field follows, so the three must agree: 104 is 64 + 8 + 32 bytes, 72 is 64 + 8, 68 is 64 + 4,
// and 36 is 32 + 4. Records beyond the names get an empty name but still a resolution.
QByteArray MagnificationFile(int recordSize, int records, const QStringList& names, bool doubles, bool ansi,
                             int32_t index) {
  Bytes file;
  for (int i = 0; i < records; ++i) {
    const QString name = i < names.size() ? names[i] : QString();
    if (ansi) {
      // Pads with NULs up to 32 bytes; the final true also cuts longer names, so the record size
      // holds for any input.
      QByteArray field = name.toLatin1().leftJustified(32, '\0', true);
      file.Raw(field);
    } else {
      file.Utf16(name, 32);
    }
    if (doubles) {
      file.F64(1000.0 * (i + 1));
    } else {
      file.U32(1000 * (i + 1));
    }
    if (recordSize == 104) file.Utf16(i < names.size() ? "um" : "", 16);
  }
  file.U32(static_cast<uint32_t>(index)).Digest();
  return file.data;
}

TEST_F(OptionFilesTest, MagnificationFilesOfEveryLayoutLoad) {
  struct Case {
    int recordSize, records;
    bool doubles, ansi;
    qsizetype size;
  };
  // Each size is the records plus a 4-byte index and a 16-byte digest: 104 * 1024 + 20 = 106516,
  // and 36 * 20 + 20 = 740.
  for (const Case& c : {Case{104, 1024, true, false, 106'516}, Case{72, 1024, true, false, 73'748},
                        Case{68, 1024, false, false, 69'652}, Case{36, 20, false, true, 740}}) {
    SCOPED_TRACE(c.size);
    const QByteArray file = MagnificationFile(c.recordSize, c.records, {"4X", "10X", "40X"}, c.doubles, c.ansi, 7);
    ASSERT_EQ(file.size(), c.size);
    MagnificationTable table;
    ASSERT_EQ(ReadMagnificationFile(file, table), DigestFileStatus::Loaded);
    // Every record in the file has a non-zero resolution, so a count of 3 shows that unnamed
    // records are not counted.
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.entries[1].name, "10X");
    EXPECT_EQ(table.entries[2].resolution, 3000.0);
    EXPECT_EQ(table.entries[0].unit, c.recordSize == 104 ? "um" : "");
    EXPECT_EQ(table.current, 2);  // 7 lies beyond the three entries
  }
}

TEST_F(OptionFilesTest, ShorterLayoutsKeepTheEntriesBehindThem) {
  MagnificationTable table;
  for (int i = 0; i < 10; ++i) table.Add({QString("M%1").arg(i), 1.0 + i, "mm"});
  // Five named records overwrite M0 to M4. The 1019 unnamed ones behind them must not erase M5 to
  // M9, hence a count of 10 below.
  ASSERT_EQ(ReadMagnificationFile(MagnificationFile(68, 1024, {"A", "B", "C", "D", "E"}, false, false, 0), table),
            DigestFileStatus::Loaded);
  EXPECT_EQ(table.entries[4].name, "E");
  EXPECT_EQ(table.entries[5].name, "M5");
  EXPECT_EQ(table.Count(), 10);

  // Unlike the 68-byte records, this layout does not keep the old entries: one name leaves a count
  // of 1 in a table that held ten.
  ASSERT_EQ(ReadMagnificationFile(MagnificationFile(72, 1024, {"A"}, true, false, 0), table), DigestFileStatus::Loaded);
  EXPECT_EQ(table.Count(), 1);
}

TEST_F(OptionFilesTest, NamesWithoutTheirTerminatorEndInsideTheirField) {
  Bytes current;
  for (int i = 0; i < 1024; ++i) {
    // The explicit length of 2 is needed because each code unit contains a zero byte, at which a
    // plain C string would end.
    for (int unit = 0; unit < 32; ++unit) current.data.append(i == 0 ? "n\0" : "\0\0", 2);  // no NUL in the name
    current.F64(5.0);
    for (int unit = 0; unit < 16; ++unit) current.data.append(i == 0 ? "u\0" : "\0\0", 2);
  }
  current.U32(0).Digest();
  Bytes ansi;
  for (int i = 0; i < 20; ++i) ansi.Raw(QByteArray(32, i == 0 ? 'a' : '\0')).U32(7);
  ansi.U32(0).Digest();
  for (const QByteArray& file : {current.data, ansi.data}) {
    MagnificationTable table;
    ASSERT_EQ(ReadMagnificationFile(file, table), DigestFileStatus::Loaded) << file.size();
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.entries[0].name.size(), kMaxMagnificationName) << file.size();
  }
  MagnificationTable table;
  ASSERT_EQ(ReadMagnificationFile(current.data, table), DigestFileStatus::Loaded);
  EXPECT_EQ(table.entries[0].unit, QString(15, u'u'));
}

TEST_F(OptionFilesTest, TheMagnificationFileIsWrittenInTheCurrentLayoutAndReadBack) {
  MagnificationTable table;
  table.Add({"10X", 5e6, "um"});
  table.Add({QString(40, u'n'), 2.5, "mm"});  // cut to what the field holds
  const QByteArray file = WriteMagnificationFile(table, 1);
  ASSERT_EQ(file.size(), 106'516);
  // The first record's resolution sits right behind its 64-byte name.
  EXPECT_EQ(file.mid(64, 8), Bytes().F64(5e6).data);
  EXPECT_EQ(file.mid(104 + 62, 2), QByteArray(2, '\0'));  // the name's terminator is kept

  MagnificationTable loaded;
  ASSERT_EQ(ReadMagnificationFile(file, loaded), DigestFileStatus::Loaded);
  EXPECT_EQ(loaded.entries[0], table.entries[0]);
  EXPECT_EQ(loaded.entries[1].name, QString(31, u'n'));
  EXPECT_EQ(loaded.current, 1);

  // A wrong index is clamped, but an empty table keeps what it read.
  MagnificationTable none;
  // With two entries loaded, -5 comes back as -1, so -1 is the lower bound rather than 0.
  ASSERT_EQ(ReadMagnificationFile(WriteMagnificationFile(table, -5), none), DigestFileStatus::Loaded);
  EXPECT_EQ(none.current, -1);
  ASSERT_EQ(ReadMagnificationFile(WriteMagnificationFile(MagnificationTable{}, 7), none), DigestFileStatus::Loaded);
  EXPECT_EQ(none.current, 7);
}

TEST_F(OptionFilesTest, ADamagedFileChangesNothing) {
  MagnificationTable table;
  table.Add({"4X", 1e5, "um"});
  const MagnificationTable before = table;
  QByteArray file = WriteMagnificationFile(table, 0);
  // Byte 10 lies in the first record's name and is covered by the digest, which is left as it was.
  file[10] = 'x';
  EXPECT_EQ(ReadMagnificationFile(file, table), DigestFileStatus::Damaged);
  // 1000 bytes is the size of none of the four layouts.
  EXPECT_EQ(ReadMagnificationFile(file.left(1000), table), DigestFileStatus::Damaged);
  EXPECT_EQ(table, before);

  QStringList targets{"Moon"};
  QByteArray targetFile = WriteTargetFile({"Sun", "Mars"});
  targetFile[targetFile.size() - 1] ^= 1;
  EXPECT_EQ(ReadTargetFile(targetFile, targets), DigestFileStatus::Damaged);
  EXPECT_EQ(targets, QStringList{"Moon"});

  QList<GridPreset> presets{{"kept", {}}};
  QByteArray gridFile = WriteGridFile({{"a", {{GuideLine::kVertical, 5, 0}}}});
  // Byte 17 is the second byte of the little-endian preset count, so the flip turns 1 into 257.
  gridFile[17] ^= 1;
  EXPECT_EQ(ReadGridFile(gridFile, presets), DigestFileStatus::Damaged);
  EXPECT_EQ(presets.size(), 1);
}

TEST_F(OptionFilesTest, HugeCountsInADamagedFileAreRefusedBeforeAnythingIsReserved) {
  // The counts claim four thousand million entries in a file of a few bytes.
  QStringList targets;
  Bytes target;
  // The digest is computed over the forged count and therefore matches, so the refusal has to come
  // from checking the count against the bytes present.
  target.Raw(WriteTargetFile({}).left(16)).U32(0xffffffff).Digest(16);
  EXPECT_EQ(ReadTargetFile(target.data, targets), DigestFileStatus::Damaged);
  Bytes name;
  // One name claiming 0x7fffffff code units: its length in bytes, twice that, no longer fits a
  // signed 32-bit integer.
  name.Raw(WriteTargetFile({}).left(16)).U32(1).U32(0x7fffffff).Digest(16);
  EXPECT_EQ(ReadTargetFile(name.data, targets), DigestFileStatus::Damaged);

  QList<GridPreset> presets;
  Bytes grid;
  // The preset and its one-letter name are well formed; only the number of lines is impossible.
  grid.Raw(WriteGridFile({}).left(16)).U32(1).U32(1).Raw(QByteArrayView("a\0", 2)).U32(0xffffffff).Digest(16);
  EXPECT_EQ(ReadGridFile(grid.data, presets), DigestFileStatus::Damaged);
}

TEST_F(OptionFilesTest, TargetFilesMatchTheirLayout) {
  const QByteArray empty = WriteTargetFile({});
  EXPECT_EQ(empty, Bytes().Raw(QByteArray::fromHex("e21496c8da6cc24ea0fedc3e9a86c4ea")).U32(0).Digest(16).data);

  const QByteArray file = WriteTargetFile({"M31", "Sun"});
  // An octal escape takes up to three digits, so \0003 is a NUL followed by the character 3. The
  // literal is thus M, 3 and 1 as three UTF-16 units.
  EXPECT_EQ(file.mid(16, 14), Bytes().U32(2).U32(3).Raw(QByteArrayView("M\0003\0001\0", 6)).data);
  QStringList targets;
  ASSERT_EQ(ReadTargetFile(file, targets), DigestFileStatus::Loaded);
  EXPECT_EQ(targets, (QStringList{"M31", "Sun"}));
  // targets still holds two names here, so an empty result shows that loading replaces the list
  // instead of adding to it.
  ASSERT_EQ(ReadTargetFile(empty, targets), DigestFileStatus::Loaded);
  EXPECT_TRUE(targets.isEmpty());
  // The names end at the digest: what a hand-made file has behind it is not read.
  ASSERT_EQ(ReadTargetFile(file + "\r\n", targets), DigestFileStatus::Loaded);
  EXPECT_EQ(targets, (QStringList{"M31", "Sun"}));
}

TEST_F(OptionFilesTest, GridFilesOfBothLayouts) {
  EXPECT_EQ(WriteGridFile({}).size(), 16 + 4 + 16);
  const QList<GridPreset> presets{{"cross", {{GuideLine::kVertical, 100, 0}, {0, 50, 0}}},
                                  {"um", {{GuideLine::kGrid | GuideLine::kPhysical, 0, 5e-5}}}};
  const QByteArray file = WriteGridFile(presets);
  EXPECT_EQ(file.left(16), QByteArray::fromHex("e99419291063654599902361484c99ca"));
  QList<GridPreset> loaded;
  ASSERT_EQ(ReadGridFile(file, loaded), DigestFileStatus::Loaded);
  EXPECT_EQ(loaded, presets);

  Bytes older;
  older.Raw(QByteArray::fromHex("c6055b1e76920549be75adc1f4e84913")).U32(1).U32(1).Raw(QByteArrayView("g\0", 2)).U32(1);
  // A line in the older layout is just two 32-bit values, flags and position; the third member of
  // GuideLine is expected to load as 0.
  older.U32(GuideLine::kVertical).U32(30).Digest(16);
  ASSERT_EQ(ReadGridFile(older.data, loaded), DigestFileStatus::Loaded);
  ASSERT_EQ(loaded.size(), 1);
  EXPECT_EQ(loaded[0].lines, (std::vector<GuideLine>{{GuideLine::kVertical, 30, 0}}));
}

TEST_F(OptionFilesTest, TheUnitFileKeepsUserUnitsAndTheChosenUnit) {
  UnitTable table = UnitTable::BuiltIn();
  ASSERT_TRUE(table.AddUserUnit("furlong", "fur", 1.0 / 201.168));
  // The ten built-in units fill rows 0 to 9, so the furlong just added is row 10.
  table.currentUnit = 10;
  table.angleUnit = 2;
  const QByteArray file = WriteUnitFile(table);
  // 24 records of 39 + 176 bytes, two indices of 39 + 4 bytes and the 16-byte digest: 5160 + 86 +
  // 16 = 5262.
  ASSERT_EQ(file.size(), 5262);
  EXPECT_EQ(file.left(39), QByteArray("{D67AA8E2-D559-4B75-9C1B-D03F58D42DE7}", 38) + QByteArray(1, '\0'));
  EXPECT_EQ(file.mid(39 + 8, 8), Bytes().F64(-1.0).data);  // the pixel's ratio
  // The digest covers the records and the two indices, never the markers.
  QByteArray hashed;
  for (int i = 0; i < 24; ++i) hashed += file.mid(i * 215 + 39, 176);
  hashed += file.mid(24 * 215 + 39, 4) + file.mid(24 * 215 + 43 + 39, 4);
  EXPECT_EQ(file.right(16), QCryptographicHash::hash(hashed, QCryptographicHash::Md5));

  UnitTable loaded = UnitTable::BuiltIn();
  ASSERT_EQ(ReadUnitFile(file, loaded), DigestFileStatus::Loaded);
  EXPECT_EQ(loaded, table);

  // The older layout: its own marker and twelve records.
  Bytes older;
  const QByteArray marker = QByteArray("{064E3698-563A-4457-AB34-2A4B85014F4B}", 38) + QByteArray(1, '\0');
  QByteArray records;
  for (int i = 0; i < 12; ++i) {
    Bytes record;
    // Two 32-bit fields, a double, 64 units of name and 16 of symbol make 176 bytes. Row 10 alone
    // has its second field set, which makes it the last used row even though all twelve carry a
    // symbol.
    record.U32(0).U32(i == 10 ? 1 : 0).F64(i == 10 ? 3.0 : -1.0).Utf16(i == 10 ? "yard-ish" : "", 64).Utf16("yd", 16);
    older.Raw(marker).Raw(record.data);
    records += record.data;
  }
  older.Raw(marker).U32(1).Raw(marker).U32(99);
  older.Raw(QCryptographicHash::hash(records + Bytes().U32(1).U32(99).data, QCryptographicHash::Md5));
  ASSERT_EQ(older.data.size(), 2682);
  UnitTable fromOlder = UnitTable::BuiltIn();
  ASSERT_EQ(ReadUnitFile(older.data, fromOlder), DigestFileStatus::Loaded);
  EXPECT_EQ(fromOlder.rows[10].name, "yard-ish");
  EXPECT_EQ(fromOlder.currentUnit, 10);  // 99 is clamped to the last used row

  QByteArray damaged = file;
  // Byte 20 of the first record falls inside its name. A byte within the marker would not do,
  // since the digest leaves markers out.
  damaged[39 + 20] ^= 1;
  UnitTable kept = loaded;
  EXPECT_EQ(ReadUnitFile(damaged, kept), DigestFileStatus::Damaged);
  EXPECT_EQ(kept, loaded);
}

TEST_F(OptionFilesTest, UserUnitsAreCheckedAddedAndRemoved) {
  UnitTable table = UnitTable::BuiltIn();
  EXPECT_STREQ(CheckNewUnit(table, " ", "x", "1"), "ids_errnullname");
  // The name field holds 64 units including the terminator, so 63 is the longest name; the
  // symbol's 16 units likewise leave 15.
  EXPECT_STREQ(CheckNewUnit(table, QString(64, u'a'), "x", "1"), "ids_nametolong");
  EXPECT_STREQ(CheckNewUnit(table, "a", QString(16, u'x'), "1"), "ids_symboltolong");
  EXPECT_STREQ(CheckNewUnit(table, "a", "x", "1e36"), "ids_invalidratio");
  EXPECT_STREQ(CheckNewUnit(table, "a", "x", "2 m"), "ids_invalidratio");
  EXPECT_STREQ(CheckNewUnit(table, "a", "MM", "2"), "ids_samesymbol");
  EXPECT_STREQ(CheckNewUnit(table, "a", "um", "2"), "ids_samesymbol");  // written µm, kept as um
  EXPECT_STREQ(CheckNewUnit(table, "a", "µm", "2"), "ids_samesymbol");
  EXPECT_STREQ(CheckNewUnit(table, "a", "x", "2"), "");

  ASSERT_TRUE(table.AddUserUnit("a", "a", 2));
  ASSERT_TRUE(table.AddUserUnit("b", "b", 3));
  table.currentUnit = 11;
  EXPECT_FALSE(table.RemoveUserUnit(4));  // built in
  // Removing row 10 moves "b" up from row 11, and currentUnit has to follow it from 11 to 10 to
  // keep the same unit chosen.
  ASSERT_TRUE(table.RemoveUserUnit(10));
  EXPECT_EQ(table.currentUnit, 10);
  EXPECT_EQ(table.rows[10].name, "b");
  // This time the chosen unit itself goes, and the choice falls back to the pixel.
  ASSERT_TRUE(table.RemoveUserUnit(10));
  EXPECT_EQ(table.currentUnit, kPixelUnit);
  EXPECT_EQ(table.UsedCount(), kBuiltInUnitCount);
}

// Presets, column and definition files, the settings bundle and the calibration files all go through this.
TEST_F(OptionFilesTest, AFullDiskOrAKillLeavesTheOldFile) {
  const QString folder = TempPath("presets");
  QDir().mkpath(folder);
  const QString path = WriteTempFile("presets/user.mea", "old");
  const QByteArray replacement(256 << 10, 'n');
  // A small file is held in a buffer until the very end, where a failure is easily missed.
  for (const QByteArray& bytes : {replacement, QByteArray(8 << 10, 's')}) {
    {
      // Lives in its own scope so that it is gone before the folder is inspected.
      const orvex::FullDisk disk(ToStdPath(folder));
      ASSERT_TRUE(disk.IsFull());
      EXPECT_FALSE(WriteFileAtomically(path, bytes)) << bytes.size() << " bytes";
    }
    EXPECT_EQ(ReadWholeFile(path, 1 << 20), "old") << bytes.size() << " bytes";
    // Hidden files are listed too, so a leftover temporary file would show up beside user.mea.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"user.mea"}) << "left behind";
  }

  const orvex::FolderWatch watch(ToStdPath(folder));
  EXPECT_TRUE(orvex::KillMidWrite([&] { WriteFileAtomically(path, replacement); }, [&] { return watch.Changed(); }));
  const std::optional<QByteArray> left = ReadWholeFile(path, 1 << 20);
  // The kill may land before or after the new file takes the old one's place, so either complete
  // content is accepted, but no mixture, partial file or missing file.
  EXPECT_TRUE(left == "old" || left == replacement) << left.value_or("none").size() << " bytes";
}

}  // namespace
}  // namespace skylarq
