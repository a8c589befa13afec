/*
 * Checks that what a user chose comes back from its stored form unchanged, and that damaged or
 * harmful input is refused. The metadata tests write through MetadataFieldStore or put raw bytes
 * under its setting keys, then read them with a fresh Load, so nothing passes through memory
 * alone. The two plain tests cover the parsing of coordinates and of a preset blob that carries a
 * digest.
 */
#include "tests/viewer/formats/formats_test.h"
#include "viewer/formats/raw_presets.h"

namespace skylarq {
namespace {

using MetadataFieldsTest = ViewerTest;

TEST_F(MetadataFieldsTest, SurviveARestartInTheirStoredForm) {
  MetadataFieldStore store;
  store.SetFieldValue("copyright", "a;b=c$3");
  store.SetFieldValue("model", "not the user's");
  ASSERT_TRUE(store.AddCustomField({"EMPTY", "", FieldType::Real, false}));
  store.Save();
  ReloadSettings();

  // The setting holds UTF-16 as raw bytes, two to a code unit, hence the halved size.
  const QByteArray stored = Setting<QByteArray>("Metadata/save").Get();
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(stored.constData()), stored.size() / 2);
  EXPECT_TRUE(text.startsWith("model=en=1;sn=en=1;") && text.endsWith(";timestamp=en=0;")) << text;
  // The separators are escaped: ; becomes $2, = becomes $3 and $ itself becomes $1. The value's
  // own "$3" is therefore stored as "$13" and cannot be read back as an equals sign.
  EXPECT_TRUE(text.contains(";copyright=en=1;copyright=val=a$2b$3c$13;")) << text;

  const MetadataFieldStore loaded = MetadataFieldStore::Load();
  EXPECT_EQ(loaded.FindBuiltinField("copyright").value, "a;b=c$3");
  ASSERT_EQ(loaded.CustomFields().size(), 1);
  EXPECT_EQ(loaded.CustomFields()[0].type, FieldType::Real);
  EXPECT_FALSE(loaded.CustomFields()[0].enabled);
}

TEST_F(MetadataFieldsTest, TakeAFlagFromTheNumberThatItsTextBeginsWith) {
  // Writes the stored bytes directly, since Save would not produce flags as odd as these.
  const auto store = [](const char* key, const QString& text) {
    Setting<QByteArray>(key).Set(QByteArray(reinterpret_cast<const char*>(text.utf16()), 2 * text.size()));
  };
  store("Metadata/save", "copyright=en=0;observer=en=2x;comment=en= 1;timestamp=en=1;");
  // A custom field is stored as name, flag, type and value. "1st" counts as 1, while "x" begins
  // with no number and counts as off.
  store("Metadata/save2", "ONE=1st=str=a;TWO=x=str=b;");
  const MetadataFieldStore loaded = MetadataFieldStore::Load();
  EXPECT_FALSE(loaded.FindBuiltinField("copyright").enabled);
  EXPECT_TRUE(loaded.FindBuiltinField("observer").enabled);
  EXPECT_TRUE(loaded.FindBuiltinField("comment").enabled);
  EXPECT_TRUE(loaded.FindBuiltinField("timestamp").enabled);
  ASSERT_EQ(loaded.CustomFields().size(), 2);
  EXPECT_TRUE(loaded.CustomFields()[0].enabled);
  EXPECT_FALSE(loaded.CustomFields()[1].enabled);
}

TEST_F(MetadataFieldsTest, RefuseKeywordsThatWouldHarmAFile) {
  MetadataFieldStore store;
  EXPECT_TRUE(store.AddCustomField({"frames"}));
  // Keywords are written in upper case, so a name differing only in case would replace the other.
  for (const char* name :
       {"frames", "FRAMES", "object", "Object", "focallen", "", "NINECHARS", "BITPIX", "naxis1", "BZero", "end"}) {
    EXPECT_FALSE(store.AddCustomField({name})) << name;
  }
}

TEST_F(MetadataFieldsTest, CompleteACapture) {
  MetadataFieldStore store;
  store.SetFieldValue("observer", "Ana");
  store.SetFieldValue("latitude", "30.5S");
  store.SetFieldValue("longitude", "120E");
  // The first builtin is the model, as the stored text above shows, so the "M" passed in must be
  // missing from the result.
  store.Builtins().front().enabled = false;
  EXPECT_TRUE(
      store.CompleteCaptureInfo({.gain = 5, .model = "M"}) ==
      (ImageInfo{
          .gain = 5, .latitude = -30'500'000, .longitude = 120'000'000, .imageIdWanted = true, .observer = "Ana"}));
}

TEST(ParseLatLong, ReadsDecimalAndSexagesimalLatitudes) {
  // Degrees, minutes and seconds add up as 30 + 15/60 + 36/3600 = 30.26. The dot in 15.36'
  // separates minutes from seconds too; as a decimal fraction it would give 30.256.
  const std::pair<const char*, double> good[] = {{"30.5", 30.5},         {"30.5S", -30.5},      {"-30.5s", -30.5},
                                                 {"30.15.36", 30.26},    {"S30.15.36", -30.26}, {"30º15'36\"", 30.26},
                                                 {"30°15.36'S", -30.26}, {"-30.15.36", -30.26}, {"3e1", 30}};
  for (const auto& [text, degrees] : good) EXPECT_NEAR(ParseLatLong(text, true).value_or(999), degrees, 1e-9) << text;
  for (const char* text : {"", "120E", "30.5X", "nan", "1e999", "N30.15.36S"})
    EXPECT_FALSE(ParseLatLong(text, true)) << text;
}

TEST(RawPresets, AreOnlyTakenWithTheirDigest) {
  RawHeader header = kDefaultRawHeader;
  // A header unlike the default shows that the stored one is read, not the default returned.
  std::swap(header[0], header[3]);
  header[0].size = 1;
  QByteArray stored = BuildRawPresets(header);
  EXPECT_TRUE(stored.mid(16).startsWith("[\n    {\n        \"b\": 1,\n        \"e\": \"Bitdepth\"\n"));
  EXPECT_EQ(LoadRawPresets(stored), header);
  // The replacement changes the stored bytes in place, behind the 16 that precede the JSON, so the
  // digest no longer matches.
  EXPECT_FALSE(LoadRawPresets(stored.replace("\"b\": 1", "\"b\": 2")));
  EXPECT_FALSE(LoadRawPresets({}));
}

}  // namespace
}  // namespace skylarq
