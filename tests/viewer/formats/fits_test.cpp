/*
 * Checks FITS reading and writing from both ends: headers and samples built byte by byte or
 * written by CFITSIO are loaded, and images saved by the program are read back as pixels, as
 * header cards, as raw bytes or through the fitsverify tool. The fixture turns short "NAME=value"
 * strings into a complete header and reduces a saved header to a map of keywords. Many tests load
 * a file, save it again with the metadata it brought and compare the two headers. Names such as
 * a.fit are overwritten within a test, so a check on the file speaks of the latest save and has to
 * stand before the next one.
 */
#include "viewer/formats/fits.h"

#include <fitsio.h>

#include "tests/viewer/formats/formats_test.h"

namespace skylarq {
namespace {

class FitsTest : public FormatsTest {
 protected:
  /// Each keyword's value as it stands in the header, without quotes.
  QMap<QString, QString> Keywords(const QString& name) const {
    // The value is cut at the first " /", so "=    12 / e-/ADU" gives "12", and a text that itself
    // holds " /" is shortened. Every '=' and quote goes too. Where a keyword occurs more than once
    // the last card wins, so tests that care about repeats count the cards of ReadFitsHeader
    // instead.
    QMap<QString, QString> values;
    for (const QString& card : ReadFitsHeader(TempPath(name))) {
      values[card.left(8).trimmed()] = card.mid(8).section(" /", 0, 0).remove('=').remove('\'').trimmed();
    }
    return values;
  }

  /// The header of a picture of one plane, in one block.
  static QByteArray HandMadeHeader(int bitpix, QSize size, const QStringList& extraCards) {
    // A header block has room for 36 cards of 80 bytes. Five are fixed and one is END, so at most
    // 30 extra cards keep the header at 2880 bytes and the samples at the offset where a reader
    // looks for them.
    QByteArray header;
    const QStringList first = {"SIMPLE=T", "BITPIX=" + QString::number(bitpix), "NAXIS=2",
                               "NAXIS1=" + QString::number(size.width()), "NAXIS2=" + QString::number(size.height())};
    for (const QString& card : first + extraCards) {
      // "BITPIX=16" becomes the name filled up to 8 characters, "= " and the number ending in
      // column 30. Only the first '=' separates, and neither part is ever shortened: a long
      // HIERARCH name or a value with a comment behind it passes whole.
      const QString line = card.section('=', 0, 0).leftJustified(8) + "= " + card.section('=', 1).rightJustified(20);
      header += line.leftJustified(80).toLatin1();
    }
    return (header + "END").leftJustified(2880, ' ');
  }

  /// A 2 x 2 file whose samples all have one value.
  LoadedImage LoadHandMade(int bitpix, const QStringList& extraCards, uint16_t sample) const {
    QByteArray file = HandMadeHeader(bitpix, {2, 2}, extraCards);
    // FITS stores the high byte first. 1440 samples of two bytes fill one data block of 2880
    // bytes, of which the picture uses the start.
    for (int i = 0; i < 1440; ++i) file.append(char(sample >> 8)).append(char(sample));
    return LoadImageFile(WriteTempFile("made.fit", file));
  }
};

TEST_F(FitsTest, RawFramesReopenInTheirColours) {
  // The offsets, x before y, say where the mosaic starts within RGGB: one row further down it
  // reads GB over RG, hence "GBRG" with "01", and one column to the right GR over BG, hence "GRBG"
  // with "10". The two codes that begin with green are expected under each other's letters.
  const struct {
    BayerCode code;
    const char* pattern;
    const char* offsets;
  } cases[] = {{BayerCode::Rggb, "RGGB", "00"},
               {BayerCode::Grbg, "GBRG", "01"},
               {BayerCode::Gbrg, "GRBG", "10"},
               {BayerCode::Bggr, "BGGR", "11"}};
  for (const auto& [code, pattern, offsets] : cases) {
    // Reading the rows upside down moves the mosaic by one row when their number is even, but
    // leaves its phase alone when it is odd. Both heights are needed to tell a wrong row order
    // from a wrong pattern.
    for (const int height : {8, 9}) {
      const ImageDib raw = MosaicOf({3000, 2000, 1000}, {10, height}, {12, code});
      // CFITSIO's extended file names give brackets and parentheses a meaning of their own, so
      // this name shows that the path is taken literally. With ZeroPadding::High the samples keep
      // their 12-bit values, and the developed image has 3 x 12 = 36 bits.
      const ImageDib kept = SaveAndLoad("a[1](2).fits", raw, {}, {.fits = {.padding = ZeroPadding::High}}).image;
      EXPECT_EQ(kept.BitCount(), 36);
      EXPECT_EQ(ColourAt(kept, 4, 4), (Colour{3000, 2000, 1000})) << pattern << height;
      // Without options the 12-bit samples are moved to the top of 16 bits, which multiplies them
      // by 16: 3000 becomes 48000. Such a file no longer claims a BITDEPTH, as the check below the
      // loop confirms.
      const ImageDib padded = SaveAndLoad("a.fit", raw).image;
      EXPECT_EQ(ColourAt(padded, 5, 4), (Colour{48000, 32000, 16000})) << pattern << height;
    }
    const auto keywords = Keywords("a.fit");
    EXPECT_EQ(keywords["BAYERPAT"] + keywords["BAYOFFX"] + keywords["BAYOFFY"], QString(pattern) + offsets);
    EXPECT_FALSE(keywords.contains("BITDEPTH"));
  }
}

TEST_F(FitsTest, ColourImagesSurviveEveryCompression) {
  using enum FitsCompression;
  for (const FitsCompression compression : {None, Gzip, Rice, HCompress}) {
    for (const int bits : {24, 36, 48}) {
      if (compression == HCompress && bits == 48) continue;  // the library refuses what grows by compressing
      // An odd width and height make a wrong row stride or a badly handled last tile show up as
      // differing pixels.
      const ImageDib image = NoiseImage(35, 21, {bits});
      EXPECT_TRUE(AreSame(SaveAndLoad("a.fit", image, {}, {.fits = {compression}}).image, image))
          << bits << ' ' << int(compression);
      EXPECT_THAT(RunTool("fitsverify -q a.fit").toStdString(), testing::HasSubstr("verification OK"));
    }
  }
  // A refused format must also leave no file behind, not even an empty one.
  EXPECT_EQ(SaveImageFile(TempPath("b.fit"), ImageDib::Create(4, 4, {32})).error, FileError::Unsupported);
  EXPECT_FALSE(QFile::exists(TempPath("b.fit")));
}

TEST_F(FitsTest, BrokenTilesAreRefused) {
  SaveAndLoad("a.fit", NoiseImage(64, 4, {8}), {}, {.fits = {FitsCompression::Gzip}});
  QByteArray file = Contents("a.fit");
  QByteArray flat = file;
  // Index 29 is column 30 of the card, where a right-justified integer ends. The picture has four
  // rows, so the tile height is a single digit, and this turns it into 0: a reader that divides by
  // it or steps by it without a check would crash or never finish.
  flat[file.indexOf("ZTILE2  =") + 29] = '0';
  EXPECT_EQ(LoadImageFile(WriteTempFile("flat.fit", flat)).status.error, FileError::Damaged);

  // The compressed tiles follow their table in the same data unit. The table of this small picture
  // is far shorter than a block, so rounding the place of the first gzip signature down to a
  // multiple of 2880 gives the start of the table.
  const qsizetype table = file.indexOf("\x1F\x8B") / 2880 * 2880;
  // The length is a big-endian 32-bit number, so byte 3 is its lowest. With 20 bytes the gzip
  // stream of the tile ends before its data do, which must be reported and not shown as a partly
  // filled picture.
  file[table + 3] = 20;  // the length of the first tile
  EXPECT_EQ(LoadImageFile(WriteTempFile("cut.fit", file)).status.error, FileError::Damaged);
}

TEST_F(FitsTest, KeywordsFollowTheFieldsAndPassFitsverify) {
  UseAstronomyMode();
  SaveOptions options;
  options.fields.SetFieldValue("focal", "1200.5");
  options.fields.SetFieldValue("comment", "Thin cloud");
  options.fields.SetFieldValue("observer", "Ana Müller");
  options.fields.SetFieldValue("description", QString(150, 'n'));
  options.fields.SetFieldValue("latitude", "30.5S");
  options.fields.AddCustomField({"frames", "12", FieldType::Integer});
  // The last value switches the field off: it is listed but must not reach the file, just like the
  // built-in exposure field, the one that the loop below leaves disabled.
  options.fields.AddCustomField({"OFF", "x", FieldType::Text, false});
  for (MetadataField& field : options.fields.Builtins()) field.enabled = std::string_view(field.id) != "exposure";
  // The object's name holds an apostrophe, which FITS writes doubled inside a quoted text and
  // which has to come back single. The exposure is a fraction, here 1.5 seconds.
  ImageInfo info{.exposureNumerator = 1'500'000,
                 .exposureDenominator = 1'000'000,
                 .gain = 200,
                 .binning = 2,
                 .pixelWidth = 3.76f,
                 .pixelHeight = 3.76f,
                 .timestamp = 123'456'789'012,
                 .sequence = 7,
                 .dateTimeOriginal = "2024-03-05T14:07:09",
                 .model = "Camera 1",
                 .sensorTemperature = "-10.5",
                 .temperatureSetPoint = "-10.0",
                 .objectName = "Barnard's Loop",
                 .imageType = "Light Frame"};
  const LoadedImage loaded = SaveAndLoad("a.fit", NoiseImage(16, 16, {12, BayerCode::Rggb}), {info}, options);

  // Fields typed by the user come back as part of the picture's info, so the expectation is
  // completed with them. "30.5S" is read as millionths of a degree, negative in the south. A
  // header holds ASCII only, so the "ü" arrives as "u". The description of 150 characters does not
  // fit on one card and must still return whole.
  info.latitude = -30'500'000;
  info.observer = "Ana Muller";
  info.description = QString(150, 'n');
  ImageInfo read = loaded.metadata.info;
  read.fitsCards.clear();  // the user's own keywords, which the file now brings along
  EXPECT_TRUE(read == info);
  const auto keywords = Keywords("a.fit");
  EXPECT_EQ(keywords["FOCALLEN"], "1200.5");
  EXPECT_EQ(keywords["FRAMES"], "12");
  EXPECT_EQ(keywords["YBINNING"], "2");
  EXPECT_TRUE(Contents("a.fit").contains("COMMENT Thin cloud"));
  EXPECT_FALSE(keywords.contains("EXPOSURE") || keywords.contains("OFF"));
  EXPECT_THAT(RunTool("fitsverify -q a.fit").toStdString(), testing::HasSubstr("verification OK"));
}

TEST_F(FitsTest, AColourPictureNamesItsPlanesBeforeTheDescriptiveKeywordsAndARawFrameItsMosaicAfter) {
  UseAstronomyMode();
  const ImageInfo info{.gain = 100, .dateTimeOriginal = "2024-03-05T14:07:09", .objectName = "M 42"};
  const struct {
    ImageFormat format;
    QStringList order;
  } cases[] = {{{36}, {"SIMPLE", "COLORTYP", "BITDEPTH", "DATE-OBS", "GAIN", "OBJECT"}},
               {{12, BayerCode::Rggb}, {"SIMPLE", "DATE-OBS", "GAIN", "OBJECT", "COLORTYP", "BAYERPAT", "BITDEPTH"}}};
  for (const auto& [format, order] : cases) {
    // BITDEPTH is among the expected keywords, and it is written only while the samples keep their
    // own depth, hence ZeroPadding::High.
    SaveAndLoad("a.fit", NoiseImage(8, 8, format), {info}, {.fits = {.padding = ZeroPadding::High}});
    // The names are gathered in the order of the file and without removing repeats, so a keyword
    // that is missing, doubled or misplaced fails the comparison.
    QStringList found;
    for (const QString& card : ReadFitsHeader(TempPath("a.fit"))) {
      if (order.contains(card.left(8).trimmed())) found << card.left(8).trimmed();
    }
    EXPECT_EQ(found, order) << format.bitCount;
  }
}

TEST_F(FitsTest, TemperaturesKeepTheDigitsOfTheFile) {
  UseAstronomyMode();
  // The text keeps the decimals of the card, gains one where there is none ("-10" becomes "-10.0")
  // and loses an exponent ("-5.125E1" becomes "-51.25").
  const struct {
    const char* card;
    const char* text;
  } cases[] = {{"-10.25", "-10.25"}, {"-10", "-10.0"}, {"21.5", "21.5"}, {"-5.125E1", "-51.25"}};
  for (const auto& test : cases) {
    const LoadedImage loaded = LoadHandMade(16, {QString("CCD-TEMP=") + test.card}, 0x8000);
    ASSERT_TRUE(Succeeds(loaded.status));
    EXPECT_EQ(loaded.metadata.info.sensorTemperature, test.text) << test.card;
    ASSERT_TRUE(Succeeds(SaveImageFile(TempPath("again.fit"), loaded.image, loaded.metadata)));
    // Compared as numbers, because the saved card may spell the same value differently from the
    // one that was read.
    EXPECT_EQ(Keywords("again.fit")["CCD-TEMP"].toDouble(), QString(test.card).toDouble()) << test.card;
  }
}

TEST_F(FitsTest, AKeptListOfKeywordsThatDifferOnlyInCaseStaysAndReplacesNoneOfThem) {
  UseAstronomyMode();
  // An empty one is not written, and so keeps no other out.
  const QString kept = "object=1=str=Wrong;seeing=1=real=;SEEING=1=real=1.5;seeing=1=real=2.5;sequence=1=int=99;";
  // The setting holds the bare UTF-16 code units, two bytes for each character and no terminator.
  Setting<QByteArray>("Metadata/save2").Set(QByteArray(reinterpret_cast<const char*>(kept.utf16()), 2 * kept.size()));
  SaveOptions options;
  options.fields = MetadataFieldStore::Load();
  // Five entries become four: the second "seeing" repeats the first letter for letter, while
  // "SEEING" differs in case and stays.
  ASSERT_EQ(options.fields.CustomFields().size(), 4) << "nothing the user kept is dropped but an exact repeat";
  // The |= adds the timestamp to the fields that are on by default and switches none of them off.
  for (MetadataField& field : options.fields.Builtins()) field.enabled |= std::string_view(field.id) == "timestamp";

  const ImageInfo info{.timestamp = 5, .sequence = 7, .objectName = "M42"};
  static_cast<void>(SaveAndLoad("a.fit", NoiseImage(16, 16, {8}), {info}, options));
  const auto keywords = Keywords("a.fit");
  // The picture's own name and sequence number win over the kept "object" and "sequence", although
  // those are spelled in lower case: a FITS keyword has no case, so both would land on the same
  // card name.
  EXPECT_EQ(keywords["OBJECT"], "M42");
  EXPECT_EQ(keywords["SEEING"], "1.5");
  EXPECT_EQ(keywords["SEQUENCE"], "7");
  // Counted on the cards themselves, since the map above would hide a second SEEING.
  EXPECT_EQ(ReadFitsHeader(TempPath("a.fit")).filter(QRegularExpression("^SEEING ")).size(), 1);
}

TEST_F(FitsTest, AnyClaimedDepthGivesALegalImage) {
  const struct {
    // A claimed depth without a format of its own goes up to the next even one, and the samples
    // are doubled with it: 9 bits become 10 and 511 becomes 1022, 15 bits become 16 and 100
    // becomes 200. A depth out of range, such as 99 or -3, is ignored and the samples stay 16 bits
    // deep. So does a claim that the samples disprove: 4096 does not fit into 12 bits, whose top
    // is 4095.
    const char* depth;
    uint16_t sample;
    int bitCount;
    int shown;
  } cases[] = {{"12", 4095, 36, 4095}, {"9", 511, 30, 1022}, {"13", 8191, 42, 16382}, {"15", 100, 48, 200},
               {"99", 100, 48, 100},   {"-3", 100, 48, 100}, {"12", 4096, 48, 4096}};
  for (const auto& [depth, sample, bitCount, shown] : cases) {
    const LoadedImage loaded = LoadHandMade(16, {QString("BITDEPTH=") + depth}, sample);
    EXPECT_EQ(loaded.image.BitCount(), bitCount) << depth;
    EXPECT_EQ(ColourAt(loaded.image, 1, 1), (Colour{shown, shown, shown})) << depth;
  }
  // A BITPIX of -32 means floating-point samples, which are refused as unsupported and not as
  // damaged.
  EXPECT_EQ(LoadHandMade(-32, {}, 0).status.error, FileError::Unsupported);
}

TEST_F(FitsTest, AGreyPlaneIsShownInThreeEqualChannelsAndSavedBackAsTheOnePlaneItWas) {
  // 3 x 2, the top row first: the samples that a reader sees, stored unsigned, with an offset, or signed.
  const struct {
    int bitpix;
    int offset;
    std::array<int, 6> samples;
  } cases[] = {{8, 0, {0, 7, 255, 128, 1, 200}},
               {16, 32768, {0, 1, 65535, 40000, 123, 32768}},
               {16, 0, {0, 1, 32767, 300, 2, 1000}}};
  for (const auto& [bitpix, offset, samples] : cases) {
    SCOPED_TRACE(testing::Message() << bitpix << " bits, offset " << offset);
    // Gives the data block for the samples as stored with the offset `stored`, high byte first:
    // 40000 with an offset of 32768 is 7232, the bytes 1C 40. It builds the input and, further
    // down, also the bytes expected from the save.
    const auto data = [&samples, bitpix](int stored) {
      QByteArray bytes;
      for (const int sample : samples) {
        if (bitpix == 16) bytes.append(char((sample - stored) >> 8));
        bytes.append(char(sample - stored));
      }
      return bytes.leftJustified(2880, '\0');
    };
    const QStringList zero = offset != 0 ? QStringList{"BZERO=32768"} : QStringList{};
    const LoadedImage loaded =
        LoadImageFile(WriteTempFile("grey.fits", HandMadeHeader(bitpix, {3, 2}, zero) + data(offset)));
    ASSERT_TRUE(Succeeds(loaded.status));
    // Three equal channels of 8 or of 16 bits.
    EXPECT_EQ(loaded.image.BitCount(), bitpix == 8 ? 24 : 48);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(ColourAt(loaded.image, i % 3, i / 3), (Colour{samples[i], samples[i], samples[i]})) << i;
    }

    // One plane again, of unsigned samples: those of 16 bits with the offset of 32768, whatever the file had.
    ASSERT_TRUE(Succeeds(SaveImageFile(TempPath("back.fit"), loaded.image, loaded.metadata)));
    const auto keywords = Keywords("back.fit");
    // Three values joined into one text: 2 axes, 8 bits and no BZERO give "28-", while 2 axes, 16
    // bits and the offset give "21632768".
    EXPECT_EQ(keywords["NAXIS"] + keywords["BITPIX"] + keywords.value("BZERO", "-"), bitpix == 8 ? "28-" : "21632768");
    const QByteArray saved = Contents("back.fit");
    EXPECT_EQ(saved.size(), 2 * 2880);
    // The third case was stored without an offset and has to come back with one, so the bytes
    // differ from its input although the samples are the same.
    EXPECT_EQ(saved.mid(2880), data(bitpix == 16 ? 32768 : 0));
  }
}

TEST_F(FitsTest, AMosaicTooSmallToDevelopIsRefusedNotShownBlack) {
  // COLORTYP alone is enough to mark the plane as a mosaic. The file is sound, so the error is
  // Unsupported, and its detail has to name the size that is the reason.
  const LoadedImage loaded = LoadHandMade(16, {"COLORTYP='RGGB'"}, 0x8000);
  EXPECT_EQ(loaded.status.error, FileError::Unsupported);
  EXPECT_TRUE(loaded.status.detail.contains("2 x 2")) << loaded.status.detail.toStdString();
}

/// Writes a file with the library alone: an empty primary header and then an image of `size` in `type`, whose
/// sample n is `samples[n]`.
template <typename Sample>
void WriteWithCfitsio(const QString& path, int bitpix, std::vector<long> size, const std::vector<Sample>& samples,
                      int compression = 0) {
  // CFITSIO calls do nothing once `status` is set, so the checks here and at the end cover all
  // calls between them. A failed ASSERT leaves just this helper; the calling test runs on.
  fitsfile* file = nullptr;
  int status = 0;
  // The library refuses to create a file that exists already, and the tests write some names more
  // than once.
  QFile::remove(path);
  fits_create_diskfile(&file, qPrintable(path), &status);
  fits_create_img(file, BYTE_IMG, 0, nullptr, &status);
  ASSERT_EQ(status, 0) << path.toStdString();
  // The setting applies to images created after it, so it has to come between the empty primary
  // header and the picture.
  if (compression) fits_set_compression_type(file, compression, &status);
  fits_create_img(file, bitpix, static_cast<int>(size.size()), size.data(), &status);
  double seconds = 2.5;
  fits_write_key(file, TDOUBLE, "EXPTIME", &seconds, "", &status);
  // Any other type is passed on as unsigned 16 bits, so `Sample` must be uint8_t, int16_t or
  // uint16_t; a wider one would be read wrongly from memory.
  const int type = std::is_same_v<Sample, uint8_t> ? TBYTE : std::is_same_v<Sample, int16_t> ? TSHORT : TUSHORT;
  fits_write_img(file, type, 1, std::ssize(samples), const_cast<Sample*>(samples.data()), &status);
  fits_close_file(file, &status);
  ASSERT_EQ(status, 0) << path.toStdString();
}

TEST_F(FitsTest, AFileWithoutAPictureIsNotCalledDamaged) {
  fitsfile* file = nullptr;
  int status = 0;
  fits_create_diskfile(&file, qPrintable(TempPath("table.fits")), &status);
  fits_create_img(file, BYTE_IMG, 0, nullptr, &status);
  char name[] = "MAG";
  char form[] = "1E";
  char* names[] = {name};
  char* forms[] = {form};
  fits_create_tbl(file, BINARY_TBL, 0, 1, names, forms, nullptr, "STARS", &status);
  const float magnitude = 6.5F;
  fits_write_col(file, TFLOAT, 1, 1, 1, 1, const_cast<float*>(&magnitude), &status);
  fits_close_file(file, &status);
  ASSERT_EQ(status, 0);
  const QByteArray header = "SIMPLE  =                    T" + QByteArray(50, ' ') + "BITPIX  =                    8" +
                            QByteArray(50, ' ') + "NAXIS   =                    0" + QByteArray(50, ' ') + "END";
  WriteTempFile("header.fits", header.leftJustified(2880, ' '));
  // A compressed picture stands in an extension after an empty header: cut short in its header, it is damaged.
  WriteWithCfitsio<uint16_t>(TempPath("packed.fits"), USHORT_IMG, {64, 64}, std::vector<uint16_t>(4096, 7), RICE_1);
  const QByteArray packed = Contents("packed.fits");
  // The cut keeps the empty primary header and five cards of the extension, without its END. What
  // is left resembles a file that never had a picture, which must not lead to the milder error.
  EXPECT_EQ(LoadImageFile(WriteTempFile("cut.fits", packed.left(2880 + 400))).status.error, FileError::Damaged);
  for (const char* sound : {"table.fits", "header.fits"}) {
    EXPECT_EQ(LoadImageFile(TempPath(sound)).status.error, FileError::Unsupported) << sound;
  }
}

TEST_F(FitsTest, RowsAndPlanesAgreeWithTheLibrary) {
  // Unsigned 16 bits, stored signed with an offset; the second row is the lower one.
  WriteWithCfitsio<uint16_t>(TempPath("grey.fits"), USHORT_IMG, {3, 2}, {1, 2, 3, 60000, 50000, 40000});
  const LoadedImage grey = LoadImageFile(TempPath("grey.fits"));
  ASSERT_TRUE(Succeeds(grey.status));
  EXPECT_EQ(ColourAt(grey.image, 2, 0), (Colour{3, 3, 3}));
  EXPECT_EQ(ColourAt(grey.image, 0, 1), (Colour{60000, 60000, 60000}));
  EXPECT_DOUBLE_EQ(grey.metadata.info.ExposureSeconds(), 2.5);

  // Signed samples, some below zero: all are raised into the unsigned range, none is lost.
  WriteWithCfitsio<int16_t>(TempPath("signed.fit"), SHORT_IMG, {2, 1}, {-5, 300});
  const ImageDib signedImage = LoadImageFile(TempPath("signed.fit")).image;
  EXPECT_EQ(ColourAt(signedImage, 0, 0), (Colour{32763, 32763, 32763}));
  EXPECT_EQ(ColourAt(signedImage, 1, 0), (Colour{33068, 33068, 33068}));

  // And the library reads ours top row first.
  ImageDib rows = ImageDib::Create(2, 2, {16});
  std::ranges::copy(std::array<uint16_t, 2>{1, 2}, rows.Row<uint16_t>(0));
  std::ranges::copy(std::array<uint16_t, 2>{3, 4}, rows.Row<uint16_t>(1));
  ASSERT_TRUE(Succeeds(SaveImageFile(TempPath("rows.fit"), rows)));
  fitsfile* file = nullptr;
  int status = 0;
  std::array<uint16_t, 4> read{};
  fits_open_diskfile(&file, qPrintable(TempPath("rows.fit")), READONLY, &status);
  // Read as TUSHORT, so the library itself applies the offset of the file; a missing or wrong
  // BZERO would show in the values.
  fits_read_img(file, TUSHORT, 1, 4, nullptr, read.data(), nullptr, &status);
  fits_close_file(file, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read, (std::array<uint16_t, 4>{1, 2, 3, 4}));

  // Three planes, red first, in compressed tiles.
  for (const int compression : {RICE_1, GZIP_1}) {
    std::vector<uint8_t> planes(3 * 16 * 4);
    // A plane has 16 x 4 = 64 samples, so i / 64 is the plane and i % 64 the place in it. The
    // pixel (5, 2) is at 2 * 16 + 5 = 37, which gives 47, 147 and 247. The last places of the
    // third plane wrap round past 255, but the tested one does not.
    for (size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<uint8_t>(10 + 100 * (i / 64) + i % 64);
    WriteWithCfitsio(TempPath("cube.fits"), BYTE_IMG, {16, 4, 3}, planes, compression);
    const ImageDib cube = LoadImageFile(TempPath("cube.fits")).image;
    EXPECT_EQ(ColourAt(cube, 5, 2), (Colour{10 + 37, 110 + 37, 210 + 37})) << compression;
  }
}

// One sample below zero, after scale and offset, raises the whole picture by half the range: 32768
// for 16 bits, 128 for 8. With BSCALE=2 a stored -3 means -6 and is shown as 32762, while 20000
// means 40000, passes the top when raised and is clipped to 65535. With BZERO=40000 even the
// stored -32768 means 7232, so nothing is raised.
TEST_F(FitsTest, SignedSamplesBelowZeroKeepTheirOrderInTheUnsignedRange) {
  // 4 x 1 of one plane, stored as the file's integers; the offset and scale are the file's own.
  const struct {
    int bitpix;
    QStringList cards;
    std::array<int, 4> stored;
    std::array<int, 4> shown;
  } cases[] = {
      {16, {"BZERO=0"}, {-32768, -1, 0, 32767}, {0, 32767, 32768, 65535}},
      {16, {}, {-5, 300, 0, -32768}, {32763, 33068, 32768, 0}},
      // Values above the top of the unsigned range stay clipped there, below zero they are raised too.
      {16, {"BSCALE=2"}, {-3, 16000, 20000, 40}, {32762, 64768, 65535, 32848}},
      {8, {"BZERO=-128"}, {0, 127, 128, 255}, {0, 127, 128, 255}},
      // Without a sample below zero they stand as they are, clipped only at the top.
      {16, {"BZERO=40000"}, {30000, 0, -32768, 100}, {65535, 40000, 7232, 40100}},
  };
  for (const auto& [bitpix, cards, stored, shown] : cases) {
    SCOPED_TRACE(testing::Message() << bitpix << ' ' << cards.join(' ').toStdString() << ' ' << stored[0]);
    QByteArray data;
    for (const int sample : stored) {
      if (bitpix == 16) data.append(char(sample >> 8));
      data.append(char(sample));
    }
    const LoadedImage loaded = LoadImageFile(
        WriteTempFile("signed.fits", HandMadeHeader(bitpix, {4, 1}, cards) + data.leftJustified(2880, 0)));
    ASSERT_TRUE(Succeeds(loaded.status));
    EXPECT_EQ(loaded.image.BitCount(), bitpix == 8 ? 24 : 48);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(ColourAt(loaded.image, x, 0), (Colour{shown[x], shown[x], shown[x]})) << x;
  }

  // Three planes are raised alike, though only one of them holds a sample below zero.
  WriteWithCfitsio<int16_t>(TempPath("colour.fit"), SHORT_IMG, {1, 1, 3}, {100, -100, 0});
  const LoadedImage colour = LoadImageFile(TempPath("colour.fit"));
  ASSERT_TRUE(Succeeds(colour.status));
  EXPECT_EQ(ColourAt(colour.image, 0, 0), (Colour{32868, 32668, 32768}));

  // A level of the samples is raised with them, and their unit, which they no longer have, stays behind.
  UseAstronomyMode();
  // With -5 the picture is raised by 32768, and the level goes from 30000 to 62768. With 5 nothing
  // moves, and both the level and the unit stay as they were.
  for (const auto& [sample, saturate, keepsUnit] : {std::tuple{-5, "62768", false}, {5, "30000", true}}) {
    SCOPED_TRACE(sample);
    const LoadedImage loaded = LoadHandMade(16, {"BZERO=0", "SATURATE=30000", "BUNIT='ADU'"}, uint16_t(sample));
    ASSERT_TRUE(Succeeds(loaded.status));
    ASSERT_TRUE(Succeeds(SaveImageFile(TempPath("a.fit"), loaded.image, loaded.metadata)));
    const auto keywords = Keywords("a.fit");
    EXPECT_EQ(keywords.value("SATURATE"), saturate);
    EXPECT_EQ(keywords.contains("BUNIT"), keepsUnit);
  }
}

TEST_F(FitsTest, ASavedFileKeepsTheHeaderOfTheFileItCameFrom) {
  UseAstronomyMode();
  const QString observatory = TempPath("observatory.fits");
  WriteWithCfitsio<uint16_t>(observatory, USHORT_IMG, {6, 4}, std::vector<uint16_t>(24, 40000));
  fitsfile* file = nullptr;
  int status = 0;
  fits_open_diskfile(&file, qPrintable(observatory), READWRITE, &status);
  // The helper puts the picture into the second header unit, so the cards have to be added there
  // and not to the empty primary header.
  fits_movabs_hdu(file, 2, nullptr, &status);
  fits_write_key_str(file, "OBSERVER", "E. Hubble", "who observed", &status);
  fits_write_key_str(file, "TELESCOP", "100-inch", "", &status);
  fits_write_key_dbl(file, "SEEING", 1.5, 2, "arcsec", &status);
  fits_write_record(file, "HIERARCH ESO DET CHIP ID = 'ccd1'", &status);
  fits_write_key_longwarn(file, &status);
  fits_write_key_longstr(file, "NOTES", QByteArray(100, 'n').constData(), "long", &status);
  // Written twice on purpose: history lines may be equal, and dropping repeats would lose one of
  // them.
  fits_write_history(file, "flat fielded", &status);
  fits_write_history(file, "flat fielded", &status);
  fits_write_key_str(file, "CTYPE1", "LINEAR", "", &status);
  for (const char* axis : {"CRPIX1", "CRVAL1"}) fits_write_key_dbl(file, axis, 3, 3, "", &status);
  for (const char* bound : {"DATAMIN", "DATAMAX"}) fits_write_key_lng(file, bound, 40000, "", &status);
  fits_write_key_str(file, "BAYERPAT", "RGGB", "", &status);
  fits_write_key_str(file, "EXTNAME", "SCI", "", &status);
  // Comes last, because the checksum covers the cards before it. It belongs to this file alone and
  // must not be carried into another.
  fits_write_chksum(file, &status);
  fits_close_file(file, &status);
  ASSERT_EQ(status, 0);
  const QRegularExpression foreign(
      "^(OBSERVER|SEEING|HIERARCH|LONGSTRN|NOTES|CONTINUE|HISTORY|C(TYPE|RPIX|RVAL)1)[ =]");
  const QStringList brought = ReadFitsHeader(observatory).filter(foreign);
  // Eleven, because the text of 100 characters takes a NOTES card and one CONTINUE, HISTORY counts
  // twice and the axis keywords three times. A smaller number would make the comparisons below
  // prove less.
  ASSERT_EQ(brought.size(), 11);

  SaveOptions options;
  options.fields.SetFieldValue("telescope", "Mine");
  options.fields.SetFieldValue("comment", "Thin cloud");
  const LoadedImage loaded = LoadImageFile(observatory);
  ASSERT_TRUE(Succeeds(loaded.status));
  // Another size, depth and number of planes than the file's.
  const ImageDib processed = NoiseImage(5, 3, {24});
  for (const FitsCompression compression : {FitsCompression::None, FitsCompression::Rice}) {
    options.fits.compression = compression;
    ASSERT_TRUE(Succeeds(SaveImageFile(TempPath("a.fit"), processed, loaded.metadata, options)));
    const QStringList cards = ReadFitsHeader(TempPath("a.fit"));
    EXPECT_EQ(cards.filter(foreign), brought) << "in their order, with their comments";
    // One card of each name: the user's telescope replaces the one from the file instead of
    // standing beside it.
    EXPECT_EQ(cards.filter(QRegularExpression("^(TELESCOP|EXPTIME)[ =]")).size(), 2);
    EXPECT_THAT(RunTool("fitsverify -q a.fit").toStdString(), testing::HasSubstr("verification OK"));
    const auto keywords = Keywords("a.fit");
    EXPECT_EQ(keywords["TELESCOP"], "Mine");
    // These describe the old samples, mosaic or extension and would be false for the picture that
    // is saved now.
    for (const char* stale : {"DATAMIN", "DATAMAX", "BAYERPAT", "CHECKSUM", "BZERO", "EXTNAME"}) {
      EXPECT_FALSE(keywords.contains(stale)) << stale;
    }
    EXPECT_TRUE(AreSame(LoadImageFile(TempPath("a.fit")).image, processed));
  }
  const auto keywords = Keywords("a.fit");
  // The last pass of the loop left a file in Rice tiles, where the picture's layout stands in the
  // Z keywords: 5 x 3 pixels, 3 planes, 8 bits.
  EXPECT_EQ(keywords["ZNAXIS1"] + keywords["ZNAXIS2"] + keywords["ZNAXIS3"] + keywords["ZBITPIX"], "5338");

  // Read back from its tiles and saved again, the file has the header of one saved at once: it neither grows nor
  // changes.
  const LoadedImage packed = LoadImageFile(TempPath("a.fit"));
  options.fits.compression = FitsCompression::None;
  ASSERT_TRUE(Succeeds(SaveImageFile(TempPath("b.fit"), packed.image, packed.metadata, options)));
  ASSERT_TRUE(Succeeds(SaveImageFile(TempPath("a.fit"), processed, loaded.metadata, options)));
  EXPECT_EQ(ReadFitsHeader(TempPath("b.fit")), ReadFitsHeader(TempPath("a.fit")));
  EXPECT_TRUE(
      Contents("a.fit").startsWith("SIMPLE  =                    T / file does conform to FITS standard             "
                                   "BITPIX  =                    8"));
}

TEST_F(FitsTest, ALevelOfTheSamplesFollowsThemWhenZeroPaddingOrReadingShiftsThem) {
  UseAstronomyMode();
  // 13-bit samples are read as 14-bit ones, twice as large.
  const struct {
    // Moving 12 bits to the top of 16 multiplies by 16, so 4095 becomes 65520. 13 bits are first
    // doubled and then, with Low, multiplied by 4: 8191 becomes 16382 or 65528. A level that is no
    // number, or that overflows a double when multiplied as 1.5E308 does, is left out rather than
    // saved with a false value. The unit survives only where the samples are unchanged.
    int depth;
    const char* saturate;
    ZeroPadding padding;
    const char* saved;  ///< nullptr: none
    bool keepsUnit;
    int written;
  } cases[] = {
      {12, "4095", ZeroPadding::Low, "65520", false, 64000},  {12, "4000.5", ZeroPadding::Low, "64008", false, 64000},
      {12, "4.0E3", ZeroPadding::Low, "64000", false, 64000}, {12, "'high'", ZeroPadding::Low, nullptr, false, 64000},
      {12, "4O95", ZeroPadding::Low, nullptr, false, 64000},  {12, "1.5E308", ZeroPadding::Low, nullptr, false, 64000},
      {12, "4095", ZeroPadding::High, "4095", true, 4000},    {13, "8191", ZeroPadding::High, "16382", false, 8000},
      {13, "8191", ZeroPadding::Low, "65528", false, 32000},
  };
  for (const auto& [depth, saturate, padding, saved, keepsUnit, written] : cases) {
    SCOPED_TRACE(QString("%1 bits, %2").arg(depth).arg(saturate).toStdString());
    const QString bits = "BITDEPTH=" + QString::number(depth);
    const LoadedImage loaded =
        LoadHandMade(16, {bits, QString("SATURATE=") + saturate, "BUNIT='ADU'", "SITENAME='Kitt'"}, 4000);
    ASSERT_TRUE(Succeeds(loaded.status));
    ASSERT_TRUE(
        Succeeds(SaveImageFile(TempPath("a.fit"), loaded.image, loaded.metadata, {.fits = {.padding = padding}})));
    const auto keywords = Keywords("a.fit");
    EXPECT_EQ(keywords.value("SATURATE", "none"), saved ? saved : "none");
    EXPECT_EQ(keywords.contains("BUNIT"), keepsUnit);
    EXPECT_EQ(keywords["SITENAME"], "Kitt");
    EXPECT_EQ(ColourAt(LoadImageFile(TempPath("a.fit")).image, 1, 1), (Colour{written, written, written}));
    EXPECT_THAT(RunTool("fitsverify -q a.fit").toStdString(), testing::HasSubstr("verification OK"));
  }
}

TEST_F(FitsTest, AGainThatNoCameraGivesIsNotThePicturesAndStaysAsTheFileHadIt) {
  UseAstronomyMode();
  const struct {
    // The picture's gain is a whole number that fits into 32 unsigned bits; 4294967296 is one too
    // many. Anything else leaves it at 0, and the card is kept as it stood. "1.2D1" uses the FITS
    // exponent letter for doubles and is a plain 12.
    const char* card;
    uint32_t gain;
    const char* saved;
  } cases[] = {
      {"1.5 / e-/ADU", 0, "1.5"},      {"'high'", 0, "high"}, {"-2", 0, "-2"},
      {"4294967296", 0, "4294967296"}, {"12", 12, "12"},      {"1.2D1", 12, "12"},
  };
  for (const auto& [card, gain, saved] : cases) {
    SCOPED_TRACE(card);
    const LoadedImage loaded = LoadHandMade(16, {QString("GAIN=") + card}, 0x8000);
    ASSERT_TRUE(Succeeds(loaded.status));
    EXPECT_EQ(loaded.metadata.info.gain, gain);
    ASSERT_TRUE(Succeeds(SaveImageFile(TempPath("a.fit"), loaded.image, loaded.metadata)));
    const QStringList gains = ReadFitsHeader(TempPath("a.fit")).filter(QRegularExpression("^GAIN "));
    // A single card shows that the kept one and the one written from the picture's gain never
    // stand side by side.
    ASSERT_EQ(gains.size(), 1) << gains.join('\n').toStdString();
    EXPECT_EQ(Keywords("a.fit")["GAIN"], QString(saved));
    EXPECT_EQ(gains[0].contains("e-/ADU"), QString(card).contains("e-/ADU"));
    EXPECT_THAT(RunTool("fitsverify -q a.fit").toStdString(), testing::HasSubstr("verification OK"));
  }
}

TEST_F(FitsTest, ATextThatLostItsClosingQuoteStaysBehind) {
  UseAstronomyMode();
  // The library reads a card only up to a NUL byte, which takes the closing quote with it.
  const LoadedImage loaded = LoadHandMade(
      BYTE_IMG, {QString("OBSERVER='M") + QChar(0) + "ller'", "TELESCOP='100-inch", "SITENAME='Wilson''s'"}, 16);
  ASSERT_TRUE(Succeeds(loaded.status));
  ASSERT_TRUE(Succeeds(SaveImageFile(TempPath("a.fit"), loaded.image, loaded.metadata)));
  EXPECT_THAT(RunTool("fitsverify -q a.fit").toStdString(), testing::HasSubstr("verification OK"));
  const auto keywords = Keywords("a.fit");
  EXPECT_FALSE(keywords.contains("OBSERVER"));
  EXPECT_FALSE(keywords.contains("TELESCOP"));
  // The doubled quote inside the text is legal and must stay doubled. The cards are searched
  // directly because Keywords() strips quotes.
  EXPECT_EQ(ReadFitsHeader(TempPath("a.fit")).filter(QRegularExpression("^SITENAME= +'Wilson''s'")).size(), 1);
}

TEST_F(FitsTest, AKeptCardUnderTheNameOfALayoutKeywordStaysBehindSoThatACompressedSaveReadsBack) {
  UseAstronomyMode();
  // Names that the reader of a compressed image takes for numbers of its layout, though these hold texts.
  const LoadedImage loaded =
      LoadHandMade(BYTE_IMG, {"TNULL='none'", "BITPIX2='eight'", "HIERARCH NAXISX='wide'", "SITENAME='Kitt'"}, 16);
  ASSERT_TRUE(Succeeds(loaded.status));
  ASSERT_TRUE(
      Succeeds(SaveImageFile(TempPath("a.fit"), loaded.image, loaded.metadata, {.fits = {FitsCompression::Rice}})));
  const LoadedImage again = LoadImageFile(TempPath("a.fit"));
  ASSERT_TRUE(Succeeds(again.status));
  // The save alone would not reveal a harmful card; it is the second reading, which takes the
  // layout from the header, that proves the tiles still open. SITENAME shows that ordinary texts
  // are still carried over.
  EXPECT_TRUE(AreSame(again.image, loaded.image));
  EXPECT_EQ(ReadFitsHeader(TempPath("a.fit")).filter(QRegularExpression("^SITENAME= +'Kitt'")).size(), 1);
}
}  // namespace
}  // namespace skylarq
