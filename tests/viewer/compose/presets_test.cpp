/*
 * Tests how composite presets are written to bytes, files and settings and read back, and which
 * status the reader gives for input it cannot take whole. Sample supplies the presets that most
 * tests compare against, while OldFile and the hand-built bodies make input that the current
 * serializer would not write. A wrong tag or digest refuses everything, whereas damage behind a
 * fitting digest, or too many presets, still leaves those read before it. The last two tests go
 * through the stored settings and check that data which could not be read whole is kept before it
 * is replaced.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include "tests/viewer/support/model/model_test.h"
#include "viewer/calibration/digest_file.h"
#include "viewer/compose/composite/presets.h"

namespace skylarq {
namespace {

// One preset sets names beyond ASCII, a negative offset and a background channel; the other has no
// channels, so the reader also meets a channel count of zero.
std::vector<CompositePreset> Sample() {
  return {{.name = u"Grün & Blau"_qs,
           .levels = {40, 55, 60},
           .offset = {-3, 2},
           .channels =
               {{.colour = 0x00FF00, .levels = {50, 70, 30}, .offset = {2, 1}, .dyeName = u"FITC µ"_qs},
                {.colour = 0xFFFFFF, .background = true, .autoExposure = false, .exposureTime = 20000, .gain = 300}}},
          {.name = "Empty"}};
}

/// A file in an older layout, built field by field, with its digest in front.
QByteArray OldFile(int version, const std::vector<uint32_t>& channelValues) {
  // Indexed by version - 1, so 1 and 2 are the only versions that OldFile can take.
  static const char* const kTags[] = {"\x24\x88\x2e\x52\x42\x28\x63\x4a\xb2\x19\x95\x16\x07\x88\x5d\xf9",
                                      "\x50\xad\xdb\x63\xa3\xe8\xbb\x47\x9c\x49\xc7\xe1\xac\x68\x87\x70"};
  DigestWriter body;
  body.PutUint32(1);
  body.PutUint32(1);
  body.Put(Utf16Bytes("P"));
  // The preset's own three levels and its offset, followed by a count of one channel:
  // channelValues must hold exactly one channel's fields.
  for (const int value : {50, 50, 50, 0, 0}) body.PutInt32(value);
  body.PutUint32(1);
  for (const uint32_t value : channelValues) body.PutUint32(value);
  QByteArray bytes = body.Finish();
  // Finish leaves 16 bytes at the end that have no place in this layout; here the digest goes in
  // front of the body and covers the body alone.
  bytes.chop(16);
  return QByteArray(kTags[version - 1], 16) + QCryptographicHash::hash(bytes, QCryptographicHash::Md5) + bytes;
}

TEST(CompositePresets, RoundTripKeepsEveryField) {
  const QByteArray bytes = SerializeCompositePresets(Sample());
  // Pins the start of the tag. A round trip alone would still pass if writer and reader changed it
  // together, and presets already saved would no longer load.
  EXPECT_EQ(bytes.first(4), QByteArray("\x9c\xaf\x1a\xb6"));
  const ParsedPresets parsed = ParseCompositePresets(bytes);
  EXPECT_EQ(parsed.status, PresetsStatus::Loaded);
  EXPECT_EQ(parsed.presets, Sample());
  EXPECT_EQ(ParseCompositePresets(SerializeCompositePresets({})).status, PresetsStatus::Loaded);
}

TEST(CompositePresets, AnyChangedByteAfterTheHeaderIsRefused) {
  const QByteArray bytes = SerializeCompositePresets(Sample());
  // Offset 0 lies in the tag, 20 in the digest (bytes 16 to 31) and 32 is the first byte of the
  // body; the others are its middle and its end.
  for (qsizetype at : {qsizetype{0}, qsizetype{20}, qsizetype{32}, bytes.size() / 2, bytes.size() - 1}) {
    QByteArray changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    const ParsedPresets parsed = ParseCompositePresets(changed);
    EXPECT_EQ(parsed.status, PresetsStatus::Refused) << at;
    EXPECT_TRUE(parsed.presets.empty()) << at;
  }
  // Leaves three bytes of body behind a digest that was taken over all of it.
  EXPECT_EQ(ParseCompositePresets(bytes.first(35)).status, PresetsStatus::Refused);
}

TEST(CompositePresets, OlderLayoutsFillWhatTheyLack) {
  // The first layout has seven values to a channel: colour, three levels, two offsets and the
  // background flag. Comparing the whole channel shows that the fields it lacks keep their
  // defaults.
  const ParsedPresets first = ParseCompositePresets(OldFile(1, {0xFF, 40, 50, 60, 1, 2, 0}));
  ASSERT_EQ(first.status, PresetsStatus::Loaded);
  const PresetChannel& channel = first.presets.at(0).channels.at(0);
  EXPECT_EQ(channel, (PresetChannel{.colour = 0xFF, .levels = {40, 50, 60}, .offset = {1, 2}}));

  // The second layout appends automatic exposure, exposure time and gain, here 1, 500 and 7; the
  // dye name is still absent.
  const ParsedPresets second = ParseCompositePresets(OldFile(2, {0xFF, 50, 50, 50, 0, 0, 0, 1, 500, 7}));
  ASSERT_EQ(second.status, PresetsStatus::Loaded);
  const PresetChannel& exposed = second.presets.at(0).channels.at(0);
  EXPECT_TRUE(exposed.autoExposure);
  EXPECT_EQ(exposed.exposureTime, 500u);
  EXPECT_EQ(exposed.gain, 7u);
  EXPECT_TRUE(exposed.dyeName.isEmpty());
}

TEST(CompositePresets, ImpossibleCountsAndNamesAreDamageNotAllocations) {
  // A digest-correct body that claims four billion presets, or a dye name longer than its field.
  DigestWriter body;
  body.PutUint32(0xFFFFFFFF);
  QByteArray huge = body.Finish();
  huge.chop(16);
  // The current tag is borrowed from an empty list's file and the digest fits, so only the count
  // itself can stop the reader.
  huge = SerializeCompositePresets({}).first(16) + QCryptographicHash::hash(huge, QCryptographicHash::Md5) + huge;
  const ParsedPresets parsed = ParseCompositePresets(huge);
  EXPECT_EQ(parsed.status, PresetsStatus::Damaged);
  EXPECT_TRUE(parsed.presets.empty());

  std::vector<CompositePreset> presets = Sample();
  // The serializer writes the name although it is one unit too long; the reader is what rejects
  // it. It sits in the second preset, so the first is complete by then.
  presets[1].channels.push_back({.dyeName = QString(kMaxPresetNameUnits + 1, 'x')});
  const ParsedPresets longName = ParseCompositePresets(SerializeCompositePresets(presets));
  EXPECT_EQ(longName.status, PresetsStatus::Damaged);
  ASSERT_EQ(longName.presets.size(), 1u) << "the presets before the damage stay";
  EXPECT_EQ(longName.presets[0], Sample()[0]);

  // The longest name a field takes still loads, a preset's as a dye's.
  std::vector<CompositePreset> longest = Sample();
  longest[0].name = QString(kMaxPresetNameUnits, 'n');
  longest[1].channels.push_back({.dyeName = QString(kMaxPresetNameUnits, 'x')});
  const ParsedPresets fits = ParseCompositePresets(SerializeCompositePresets(longest));
  EXPECT_EQ(fits.status, PresetsStatus::Loaded);
  EXPECT_EQ(fits.presets, longest);
}

TEST(CompositePresets, MoreThanFitKeepTheFirst) {
  // Each name is its index, so the last one kept, "31", shows that the limit is 32 and that the
  // surplus is dropped from the end.
  std::vector<CompositePreset> many(kMaxCompositePresets + 3);
  for (size_t i = 0; i < many.size(); ++i) many[i].name = QString::number(i);
  const ParsedPresets parsed = ParseCompositePresets(SerializeCompositePresets(many));
  EXPECT_EQ(parsed.status, PresetsStatus::Truncated);
  ASSERT_EQ(parsed.presets.size(), static_cast<size_t>(kMaxCompositePresets));
  EXPECT_EQ(parsed.presets.back().name, "31");
}

TEST(CompositePresets, FilesRoundTripAndAMissingOneIsRefused) {
  QTemporaryDir folder;
  const QString path = folder.filePath("set.ccp");
  ASSERT_TRUE(WritePresetFile(path, Sample()));
  EXPECT_EQ(ReadPresetFile(path).presets, Sample());
  EXPECT_EQ(ReadPresetFile(folder.filePath("none.ccp")).status, PresetsStatus::Refused);
}

using StoredPresets = ModelTest;

TEST_F(StoredPresets, SurviveARestartAndComposeTheSamePixels) {
  EXPECT_TRUE(LoadCompositePresets().presets.empty());
  StoreCompositePresets(Sample());
  // Makes the load below depend on what was stored, not on what is still in memory.
  ReloadSettings();
  const ParsedPresets stored = LoadCompositePresets();
  ASSERT_EQ(stored.status, PresetsStatus::Loaded);
  ASSERT_EQ(stored.presets, Sample());

  // The settings that a preset gives a channel make the same composite as those it was saved from.
  ImageDib grey = ImageDib::Create(4, 3, ImageFormat{8});
  // The rows get the levels 20, 80 and 140, so that a vertical offset or other levels can change
  // the result.
  for (int y = 0; y < 3; ++y) std::fill_n(grey.Row(y), 4, static_cast<uint8_t>(60 * y + 20));
  const SharedImage image = Share(std::move(grey));
  const auto compose = [&](const CompositePreset& preset) {
    ImageDib canvas = CreateCompositeCanvas(4, 3, 8);
    std::vector<CompositeLayer> layers;
    layers.reserve(preset.channels.size());
    for (const PresetChannel& channel : preset.channels) {
      // All layers share one image, so they differ only by what the preset gives them. A
      // background channel is drawn in white whatever colour it holds.
      layers.push_back({.image = image,
                        .colour = channel.background ? kWhiteDye : channel.colour,
                        .levels = channel.levels,
                        .offset = channel.offset});
    }
    Compose(canvas, layers, {.levels = preset.levels, .offset = preset.offset});
    const auto bytes = canvas.Bytes();
    // Copied out because the canvas ends with this call.
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(compose(stored.presets[0]), compose(Sample()[0]));
}

TEST_F(StoredPresets, ThoseThatCannotAllBeReadAreKeptInAFileBeforeTheyAreWrittenOver) {
  std::vector<CompositePreset> many(kMaxCompositePresets + 1);
  for (size_t i = 0; i < many.size(); ++i) many[i].name = QString::number(i);
  QByteArray later = SerializeCompositePresets(Sample());
  later[0] = static_cast<char>(later[0] ^ 1);  // the tag of a layout that this version does not know
  // The first case loads in part, as Truncated, and the second not at all, as Refused; in both,
  // storing over the value would lose presets.
  const std::pair<const char*, QByteArray> cases[] = {{"more than fit", SerializeCompositePresets(many)},
                                                      {"a later layout", later}};
  for (const auto& [name, unread] : cases) {
    // Sets the raw bytes directly, since StoreCompositePresets could not leave a value that fails
    // to load whole.
    kCompositePresets.Set(unread);
    ASSERT_NE(LoadCompositePresets().status, PresetsStatus::Loaded) << name;
    const PresetsStored stored = StoreCompositePresets(Sample());
    EXPECT_TRUE(stored.stored) << name;
    EXPECT_EQ(ReadWholeFile(stored.keptAt), unread) << name;
    EXPECT_EQ(LoadCompositePresets().presets, Sample()) << name;

    // The setting now holds Sample, which loads whole, so even replacing it with an empty list
    // needs no file. The copy kept earlier must stay as it was.
    const PresetsStored again = StoreCompositePresets({});
    EXPECT_TRUE(again.stored && again.keptAt.isEmpty()) << name << ": what could be read is not kept twice";
    EXPECT_EQ(ReadWholeFile(stored.keptAt), unread) << name;
  }
}

}  // namespace
}  // namespace skylarq
