/*
 * Tests saving and loading of still images from end to end, through real files in a temporary
 * folder. Round trips compare pixels and metadata with what was saved; exiftool, LibRaw,
 * ImageMagick and a FITS checker judge the files from outside. Other tests break things on
 * purpose: a limit on file size, a save killed midway, cut or forged files, several threads at
 * once. There the rule is that an error is reported and an older file keeps its contents.
 */
#include <libraw/libraw.h>

#include <future>

#include "tests/viewer/formats/formats_test.h"
#include "viewer/base/image_convert.h"
#include "viewer/base/paths.h"

namespace skylarq {
namespace {

using testing::HasSubstr;
using ImageFileTest = FormatsTest;

// Positions are in millionths of a degree, so this latitude is -33.856784, and the exposure
// reduces to 1/4. The two times differ by a second, so that a mix-up of them shows, and the texts
// hold letters outside ASCII to test their encoding.
const ImageInfo kInfo{.exposureNumerator = 250'000,
                      .exposureDenominator = 1'000'000,
                      .gain = 300,
                      .latitude = -33'856'784,
                      .longitude = 151'215'297,
                      .imageIdWanted = true,
                      .dateTimeOriginal = "2024-03-05T14:07:09",
                      .dateTimeDigitized = "2024-03-05T14:07:10",
                      .model = "Camera 1",
                      .serialNumber = "S123",
                      .copyright = "© Ana Müller",
                      .observer = "Ana",
                      .comment = "5 µm",
                      .description = "Onion skin"};

TEST_F(ImageFileTest, EveryDepthSurvivesPngAndTiff) {
  // The first six formats have three channels, from 8 bits each (24) to 16 bits each (48); the
  // loop below adds every single-channel depth from 8 to 16.
  std::vector<ImageFormat> formats = {{24}, {30}, {33}, {36}, {42}, {48}, {8, BayerCode::Bggr}, {12, BayerCode::Grbg}};
  for (int bits = 8; bits <= 16; ++bits) formats.push_back({bits});
  for (const ImageFormat format : formats) {
    // At 24 bits a row of 13 pixels takes 39 bytes, not a multiple of four, so a mistake in row
    // padding would show.
    const ImageDib image = NoiseImage(13, 7, format);
    EXPECT_TRUE(AreSame(SaveAndLoad("a.png", image).image, image)) << format.bitCount;
    for (const auto compression : {TiffCompression::None, TiffCompression::Lzw, TiffCompression::Deflate}) {
      EXPECT_TRUE(AreSame(SaveAndLoad("a.tif", image, {}, {.tiff = compression}).image, image)) << format.bitCount;
    }
  }
}

// A capture is saved under a name found free a moment before; a file that another program put there since is kept.
TEST_F(ImageFileTest, ANewFileNeverReplacesOneThatAppearedUnderItsName) {
  const ImageDib image = NoiseImage(16, 8, {16});
  for (const char* name : {"a.png", "a.fit"}) {
    const QString path = TempPath(name);
    ASSERT_TRUE(Succeeds(SaveNewImageFile(path, image, {}, SaveOptions())));
    EXPECT_EQ(LoadImageFile(path).image.Width(), 16) << name;

    const QByteArray theirs = "their file";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(theirs);
    file.close();
    // The path now holds the other program's file, so this second save must fail with file_exists
    // and leave those bytes alone.
    const FileStatus status = SaveNewImageFile(path, image, {}, SaveOptions());
    EXPECT_EQ(status.error, FileError::System) << name;
    EXPECT_EQ(status.code, std::errc::file_exists) << name;
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), theirs) << name;
  }
  // The two files are a.png and a.fit. Hidden files are counted too, so a temporary file left by a
  // refused save would make it three.
  EXPECT_EQ(QDir(TempPath({})).entryList(QDir::Files | QDir::Hidden).size(), 2) << "left behind";
}

TEST_F(ImageFileTest, MetadataComesBack) {
  ImageDib image = NoiseImage(16, 9, {24});
  image.SetDensity({11811, 11811});  // 300 dots per inch
  // The block has the greatest size that a JPEG can take, and its 0xFF bytes are the ones that
  // begin markers in a JPEG, so they must not be mistaken for structure.
  const ImageMetadata metadata{kInfo, 1234567.891, "40X", QByteArray(kMaxJpegMeasureBlock, '\xFF')};
  for (const char* name : {"a.jpg", "a.png", "a.tif"}) {
    const LoadedImage loaded = SaveAndLoad(name, image, metadata);
    EXPECT_TRUE(loaded.metadata == metadata) << name;
    EXPECT_EQ(loaded.image.Density(), image.Density()) << name;
  }
  using enum ContainerCompression;
  // Each compression is known by the first bytes it leaves in the file: BM begins a bitmap and BZh
  // a bzip2 stream.
  for (const auto& [compression, start] : {std::pair(None, "BM"), {Lossless, "BZh"}, {Jpeg, "pjpjpjpjpj"}}) {
    const LoadedImage loaded = SaveAndLoad("a.vkf", image, metadata, {.container = {compression}});
    EXPECT_TRUE(Contents("a.vkf").startsWith(start));
    EXPECT_TRUE(loaded.metadata == metadata) << start;
    // JPEG loses detail in noise, so equal pixels there would mean that the option was ignored.
    EXPECT_EQ(bool(AreSame(loaded.image, image)), compression != Jpeg) << start;
  }

  // One byte over the limit: the JPEG is still saved and keeps the resolution but drops the block,
  // while PNG keeps both.
  const ImageMetadata large{.resolution = 5, .measureBlock = QByteArray(kMaxJpegMeasureBlock + 1, 'x')};
  EXPECT_FALSE(CanEmbedMeasureBlock("a.JPG", large.measureBlock.size()));
  EXPECT_TRUE(SaveAndLoad("a.jpg", image, large).metadata == ImageMetadata{.resolution = 5});
  EXPECT_TRUE(SaveAndLoad("a.png", image, large).metadata == large);
}

TEST_F(ImageFileTest, MonochromeCapturesAreStoredAsGreyWhileTheyAreGrey) {
  const ImageDib grey = NoiseImage(8, 8, {8});
  const ImageMetadata monochrome{.info = {.monochrome = true}};
  EXPECT_TRUE(AreSame(SaveAndLoad("a.bmp", DibToDib24(grey), monochrome).image, grey));
  EXPECT_EQ(SaveAndLoad("a.bmp", DibToDib24(grey), monochrome, {.greyFromMonochrome = false}).image.BitCount(), 24);
  // The flag alone is not enough: coloured noise marked as monochrome keeps its 24 bits.
  EXPECT_EQ(SaveAndLoad("a.bmp", NoiseImage(8, 8, {24}), monochrome).image.BitCount(), 24);
  // FITS keeps a grey capture in one plane whatever the choice for the other formats.
  const LoadedImage fits = SaveAndLoad("a.fit", DibToDib24(grey), monochrome, {.greyFromMonochrome = false});
  EXPECT_TRUE(Contents("a.fit").contains("NAXIS   =                    2"));
  // One plane in the file still loads as three equal channels.
  EXPECT_TRUE(AreSame(fits.image, DibToDib24(grey)));
}

TEST_F(ImageFileTest, ExiftoolReadsTheMetadata) {
  for (const QString name : {"a.jpg", "a.png", "a.tif", "a.dng"}) {
    ASSERT_TRUE(Succeeds(SaveImageFile(TempPath(name), NoiseImage(32, 32, {12, BayerCode::Rggb}), {kInfo})));
    // With -s3 exiftool prints bare values, one to a line. -Warning adds a line when it has a
    // complaint, so the expected text, ending with the comment, also demands that there is none.
    EXPECT_EQ(RunTool("exiftool -s3 -c %+.6f -Copyright -DateTimeOriginal -ExposureTime -Composite:GPSLatitude "
                      "-Composite:GPSLongitude -UserComment -Warning " +
                      name)
                  .toStdString(),
              "© Ana Müller\n2024:03:05 14:07:09\n1/4\n-33.856784\n+151.215297\n5 µm\n")
        << name;
  }
}

TEST_F(ImageFileTest, LibRawOpensTheDng) {
  const Colour colour{3000, 2000, 1000};
  for (const BayerCode code : {BayerCode::Rggb, BayerCode::Bggr, BayerCode::Grbg, BayerCode::Gbrg}) {
    ASSERT_TRUE(Succeeds(SaveImageFile(TempPath("a.dng"), MosaicOf(colour, {64, 48}, {12, code}), {kInfo})));
    const auto raw = std::make_unique<LibRaw>();
    ASSERT_EQ(raw->open_file(qPrintable(TempPath("a.dng"))), LIBRAW_SUCCESS);
    ASSERT_EQ(raw->unpack(), LIBRAW_SUCCESS);
    // The 12-bit samples are stored four bits higher, so white is 4095 * 16 = 65520 and a red of
    // 3000 reads as 48000.
    EXPECT_EQ(raw->imgdata.color.maximum, 4095u << 4);
    // Between them the four points cover each cell of the 2 x 2 pattern; (63, 47) is both the
    // odd-odd cell and the last pixel.
    for (const QPoint at : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(63, 47)}) {
      // COLOR takes the row first. It may number the two greens differently, so the channel is
      // found by its letter and not by its number.
      const size_t channel = std::string_view("RGB").find(raw->imgdata.idata.cdesc[raw->COLOR(at.y(), at.x())]);
      EXPECT_EQ(raw->imgdata.rawdata.raw_image[at.y() * 64 + at.x()], colour.at(channel) << 4);
    }
  }
}

TEST_F(ImageFileTest, ExchangesFilesWithImageMagick) {
  const struct {
    ImageFormat format;
    const char* conversion;
  } cases[] = {
      {{48}, "-interlace PNG png:theirs"},
      {{48}, "-define tiff:tile-geometry=16x16 -define tiff:endian=msb -compress zip tiff:theirs"},
      {{48}, "-interlace plane tiff64:theirs"},
      {{24}, "-alpha on tiff:theirs"},
      {{24}, "png32:theirs"},
      {{24}, "bmp:theirs"},
      {{24}, "bmp2:theirs"},
      {{24}, "-alpha on bmp:theirs"},
      {{8}, "-flip -orient bottom-left tiff:theirs"},
      {{8}, "png8:theirs"},
      {{16}, "-define tiff:rows-per-strip=5 -compress lzw tiff:theirs"},
      {{12}, "-depth 12 tiff:theirs"},
  };
  for (const auto& [format, conversion] : cases) {
    const ImageDib image = NoiseImage(37, 21, format);
    ASSERT_TRUE(Succeeds(SaveImageFile(TempPath("ours.tif"), image)));
    RunTool(QString("convert -quiet ours.tif -strip ") + conversion);
    // The name gives no hint, so the format must be recognised from the contents.
    const LoadedImage loaded = LoadImageFile(TempPath("theirs"));  // without an extension
    ASSERT_TRUE(Succeeds(loaded.status)) << conversion;
    if (format.bitCount == 12) {
      EXPECT_NEAR(loaded.image.Row<uint16_t>(20)[36], image.Row<uint16_t>(20)[36], 2);  // they scale, we shift
    } else {
      // Eight-bit images are brought to 24 bits on both sides, so that a palette and plain grey
      // count as equal when they show the same colours.
      EXPECT_TRUE(format.bitCount == 8 ? AreSame(DibToDib24(loaded.image), DibToDib24(image))
                                       : AreSame(loaded.image, image))
          << conversion;
    }
  }

  RunTool("convert -size 16x16 xc:rgb(200,100,50) theirs.jpg");
  EXPECT_NEAR(ColourAt(LoadImageFile(TempPath("theirs.jpg")).image, 8, 8)[0], 200, 3);
  // Some builds of ImageMagick end every FITS write with status 1 and no message, though the file is whole; a
  // checker of the format judges the file instead.
  const auto writeFits = [this](const QString& conversion, const QString& name) {
    QProcess::execute("convert", QProcess::splitCommand(conversion) << name);
    EXPECT_THAT(RunTool("fitsverify -q " + name).toStdString(), testing::HasSubstr("verification OK")) << conversion;
  };
  for (const char* depth : {"8", "16"}) {
    writeFits(QString("-size 5x3 xc:rgb(200,100,50) -depth %1").arg(depth), TempPath("theirs.fits"));
    // Widening 8 bits to 16 multiplies by 257: 200 becomes 51400, 100 becomes 25700 and 50 becomes
    // 12850.
    const Colour expected = depth == std::string_view("8") ? Colour{200, 100, 50} : Colour{51400, 25700, 12850};
    EXPECT_EQ(ColourAt(LoadImageFile(TempPath("theirs.fits")).image, 4, 2), expected) << depth;
  }
  writeFits("-size 5x3 xc:gray50 -colorspace gray -depth 16", TempPath("grey.fits"));
  const QByteArray greyFile = Contents("grey.fits");
  // FITS headers fill blocks of 2880 bytes, so the first sample starts there, high byte first.
  // Flipping the top bit adds the 32768 back: stored FF FF, which is -1, becomes 32767.
  const int stored = (uint8_t(greyFile.at(2880)) ^ 0x80) << 8 | uint8_t(greyFile.at(2881));  // BZERO 32768
  EXPECT_GT(stored, 30000);
  EXPECT_EQ(ColourAt(LoadImageFile(TempPath("grey.fits")).image, 0, 0), (Colour{stored, stored, stored}));
  RunTool("convert -size 4x4 xc:none clear.png");
  // A fully transparent pixel must come out white when the image is reduced to 24 bits.
  EXPECT_EQ(ColourAt(DibToDib24(LoadImageFile(TempPath("clear.png")).image), 1, 1), (Colour{255, 255, 255}));
}

TEST_F(ImageFileTest, RawFilesFollowTheirSettings) {
  const ImageDib image = MosaicOf({0x123, 0x456, 0x789}, {2, 1}, {12, BayerCode::Gbrg});
  using enum RawItemKind;
  SaveOptions options{.raw = {ZeroPadding::Low, ByteOrder::Big, {{{Gain, 2}, {Bayer, 4}, {Width, 4}, {BitDepth, 1}}}}};
  ASSERT_TRUE(Succeeds(SaveImageFile(TempPath("a.raw"), image, {kInfo}, options)));
  // In order: gain 300 as 012c, the four pattern letters, width 2 in four bytes, depth 12 as 0c.
  // Then come the samples 456 and 123, moved up four bits by the low padding and written high byte
  // first.
  EXPECT_EQ(Contents("a.raw").toHex(), "012c" + QByteArray("GRBG").toHex() + "000000020c45601230");
  ASSERT_TRUE(Succeeds(SaveImageFile(TempPath("a.raw"), image, {kInfo}, {.raw = {ZeroPadding::High}})));
  // With no items asked for, the file is bare samples: 0x0456 and 0x0123, low byte first, with the
  // zero bits on top.
  EXPECT_EQ(Contents("a.raw").toHex(), "56042301");
}

TEST_F(ImageFileTest, AFailedSaveSaysSoAndLeavesTheOldFile) {
  QDir().mkpath(TempPath("out"));
  const ImageDib image = NoiseImage(200, 200, {24});
  for (const QString name : {"out/a.jpg", "out/a.png", "out/a.tif", "out/a.bmp", "out/a.vkf", "out/a.fit"}) {
    ASSERT_TRUE(Succeeds(SaveImageFile(TempPath(name), image)));
    const qsizetype needed = Contents(name).size();
    WriteTempFile(name, "old");
    // The room runs out early, halfway, near the end and at the very last byte, because a write
    // can also fail when the last buffered data goes out.
    for (const qsizetype room : {qsizetype{2880}, needed / 2, needed - 2880, needed - 1}) {
      const FileSizeLimit disk(room);
      EXPECT_EQ(SaveImageFile(TempPath(name), image).code, std::errc::file_too_large) << name << ' ' << room;
    }
    QFile::setPermissions(TempPath(name), QFile::ReadOwner);
    // Moving a new file over an old one needs rights to the folder, not to the old file, so a
    // read-only file is protected only if the save respects its permissions.
    EXPECT_THAT(SaveImageFile(TempPath(name), image).Text().toStdString(), HasSubstr("permission")) << name;
    EXPECT_EQ(SaveImageFile(TempPath("missing/" + name), image).code, std::errc::no_such_file_or_directory) << name;
    EXPECT_EQ(Contents(name), "old") << name;
  }
  // A folder in the way fails only at the final move.
  for (const QString name : {"out/d.fit", "out/d.png"}) {
    QDir().mkpath(TempPath(name));
    WriteTempFile(name + "/kept", "old");
    EXPECT_FALSE(SaveImageFile(TempPath(name), image)) << name;
    EXPECT_EQ(Contents(name + "/kept"), "old") << name;
  }
  // Six names were saved in the first loop; d.fit and d.png are folders and do not count. A
  // seventh entry would be a leftover of a failed save.
  EXPECT_EQ(QDir(TempPath("out")).entryList(QDir::Files | QDir::Hidden).size(), 6);
}

TEST_F(ImageFileTest, ASaveKilledMidwayLeavesTheOldFileOrTheNewOne) {
  const ImageDib colour = NoiseImage(1200, 900, {24});
  const ImageDib mosaic = NoiseImage(1200, 900, {12, BayerCode::Rggb});
  const std::pair<const char*, const ImageDib*> cases[] = {
      {"a.jpg", &colour}, {"a.png", &colour}, {"a.tif", &colour}, {"a.bmp", &colour},
      {"a.vkf", &colour}, {"a.fit", &colour}, {"a.dng", &mosaic}, {"a.raw", &mosaic},
  };
  for (const auto& [name, image] : cases) {
    const QString folder = "killed-" + QFileInfo(name).suffix();
    QDir().mkpath(TempPath(folder));
    const QString path = WriteTempFile(folder + "/" + name, "old");
    const auto save = [&](const QString& target) { return SaveImageFile(target, *image, {kInfo}); };
    {
      // The sensor's own formats are not in the full disk's test above.
      const FileSizeLimit disk(4096);
      EXPECT_FALSE(save(path)) << name;
    }
    EXPECT_EQ(Contents(folder + "/" + name), "old") << name;
    // The watch starts after the failed save above, so that what this save did to the folder is
    // not taken for a change by the one to be killed.
    const orvex::FolderWatch folderWatch(ToStdPath(TempPath(folder)));
    EXPECT_TRUE(orvex::KillMidWrite([&] { static_cast<void>(save(path)); }, [&] { return folderWatch.Changed(); }))
        << name;
    // The kill came before the new file took the name, which is a good outcome; otherwise the file
    // must be complete, as checked below.
    if (Contents(folder + "/" + name) == "old") continue;
    const QString whole = QString("whole-") + name;
    ASSERT_TRUE(Succeeds(save(TempPath(whole))));
    // A file may hold the time it was written; its pixels must be those of a whole save.
    EXPECT_TRUE(Contents(folder + "/" + name) == Contents(whole) ||
                AreSame(LoadImageFile(path).image, LoadImageFile(TempPath(whole)).image))
        << name << " is cut";
  }
}

TEST_F(ImageFileTest, TruncatedAndForeignFilesAreRefused) {
  for (const QString name : {"a.jpg", "a.png", "a.tif", "a.bmp", "a.vkf", "a.fit"}) {
    ASSERT_TRUE(Succeeds(SaveImageFile(TempPath(name), NoiseImage(64, 64, {24}))));
    const QByteArray whole = Contents(name);
    for (const qsizetype size : {qsizetype{20}, whole.size() / 2}) {
      // Even 20 bytes must be enough to recognise the format, since the error expected is Damaged
      // and not UnknownFormat.
      EXPECT_EQ(LoadImageFile(WriteTempFile("cut", whole.left(size))).status.error, FileError::Damaged) << name << size;
    }
  }
  QByteArray huge = Contents("a.bmp");
  // Bytes 18 to 25 of a bitmap hold its width and height, low byte first. They become 2147483647
  // and -2147483648; the latter has no positive counterpart in 32 bits, so a careless change of
  // sign would overflow.
  huge.replace(18, 8, QByteArray::fromHex("ffffff7f00000080"));
  EXPECT_EQ(LoadImageFile(WriteTempFile("huge.bmp", huge)).status.error, FileError::Damaged);
  // The four bytes after the marker state the length of the embedded JPEG: once zero, once more
  // than the 12288 bytes that the bare pixels would take.
  for (const char* length : {"00000000", "ffff0000"}) {
    const QByteArray embedded = "pjpjpjpjpj" + QByteArray::fromHex(length) + Contents("a.jpg");
    EXPECT_EQ(LoadImageFile(WriteTempFile("cut.vkf", embedded)).status.error, FileError::Damaged) << length;
  }
  EXPECT_EQ(LoadImageFile(WriteTempFile("text.png", "hello")).status.error, FileError::UnknownFormat);
  EXPECT_EQ(LoadImageFile(TempPath("none.png")).status.code, std::errc::no_such_file_or_directory);
}

TEST_F(ImageFileTest, CodecsRunSideBySide) {
  const ImageDib image = NoiseImage(300, 200, {48});
  const QStringList names = {"a.png", "a.tif", "a.jpg"};
  for (const QString& name : names) {
    ASSERT_TRUE(Succeeds(SaveImageFile(TempPath(name), image)));
    WriteTempFile("cut." + QFileInfo(name).suffix(), Contents(name).left(Contents(name).size() / 2));
  }
  // Each thread reads every file several times and must see what one reader alone sees.
  std::map<QString, LoadedImage> alone;
  for (const QString& name : names) {
    alone.emplace(name, LoadImageFile(TempPath(name)));
    alone.emplace("cut." + QFileInfo(name).suffix(), LoadImageFile(TempPath("cut." + QFileInfo(name).suffix())));
  }
  constexpr int kThreads = 4;
  // Declared after the map that the threads read. Futures from std::async wait for their thread
  // when destroyed, so the map outlives the readers even if the test ends early.
  std::vector<std::future<int>> readers;
  readers.reserve(kThreads);
  for (int thread = 0; thread < kThreads; ++thread) {
    readers.push_back(std::async(std::launch::async, [&] {
      int differences = 0;
      for (int round = 0; round < 5; ++round) {
        for (const auto& [name, expected] : alone) {
          const LoadedImage loaded = LoadImageFile(TempPath(name));
          // Cut files take part as well: their error and whatever image came with it must match
          // the lone reader's. Threads count differences and leave the checking to the main
          // thread.
          differences += loaded.status.error != expected.status.error || !AreSame(loaded.image, expected.image);
        }
      }
      return differences;
    }));
  }
  for (auto& reader : readers) EXPECT_EQ(reader.get(), 0);
  // Makes sure that the cut PNG really was refused, so that the threads also went through a
  // codec's error path.
  EXPECT_FALSE(alone.at("cut.png").status);
}

}  // namespace
}  // namespace skylarq
