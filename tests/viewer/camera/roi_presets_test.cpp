// Regions kept under names: their block, and which of them fit a resolution.

#include <gtest/gtest.h>

#include "common/preset_codec.h"
#include "viewer/camera/roi_presets.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

constexpr int kOk = 0;
constexpr int kBadFormat = static_cast<int>(orvex::PresetStatus::BadFormat);

// The unbinned frame that the parsing and validity cases are measured against. With the binning
// left at its defaults, the validity table accepts a region as large as the whole 3000 by 2000.
const RoiKey kKey{.model = "M", .resolution = 1, .size = {3000, 2000}};

TEST(RoiPresetBlock, ReadsBackWhatItWroteAndRefusesOtherModelsAndResolutions) {
  // Regions are stored as edges, not sizes: 100 to 1124 and 200 to 968 make 1024 by 768. The
  // second entry also carries the default mark and a name with an ampersand and a letter outside
  // ASCII, so the round trip covers the text encoding.
  const RoiPresets presets{{0, 0, 0, 0, 0, "Whole"}, {100, 200, 1124, 968, 1, QStringLiteral("Zelle & Kern ä")}};
  const QByteArray block = BuildRoiPresetBlock(presets, "M", 1);
  EXPECT_EQ(block.left(4), QByteArray("\x69\xE6\xE5\x80", 4));
  EXPECT_EQ(block.mid(16, 4), QByteArray("M\0\0\0", 4));  // the name and its terminating zero, in UTF-16

  RoiPresets read;
  ASSERT_EQ(ParseRoiPresetBlock(block, kKey, read), kOk);
  EXPECT_EQ(read, presets);

  const RoiPresets kept{{1, 1, 64, 64, 0, "kept"}};
  struct Case {
    const char* what;
    QByteArray block;
    int status;
  };
  // The header's length depends on the model name, at two bytes a letter: 2 * 1 + 22 = 24 for "M".
  // The JSON text starts right behind it, which lets the cases below append text of their own to a
  // valid header.
  const QByteArray header = block.left(2 * 1 + 22);
  // In the two wrapping cases 4294967360 is 2^32 + 64 and would be cut to 64, and -4294967296
  // would be cut to 0. Either would then read as a valid region of 64 by 64, so the range must be
  // tested before the number is narrowed.
  const Case kCases[] = {
      {"another model", BuildRoiPresetBlock(presets, "N", 1), static_cast<int>(orvex::PresetStatus::OtherModel)},
      {"another resolution", BuildRoiPresetBlock(presets, "M", 0),
       static_cast<int>(orvex::PresetStatus::OtherWhiteBalance)},
      {"only the header", header, kBadFormat},
      {"another kind", QByteArray(16, 'x') + block.mid(16), kBadFormat},
      {"text that is not JSON", header + "[{", kBadFormat},
      {"an object, not a list", header + "{}", kBadFormat},
      {"a member missing", header + R"([{"left":0,"top":0,"right":0,"bottom":0,"name":"x"}])", kBadFormat},
      {"a name that is a number", header + R"([{"left":0,"top":0,"right":0,"bottom":0,"def":0,"name":1}])", kBadFormat},
      {"an edge that is text", header + R"([{"left":"0","top":0,"right":0,"bottom":0,"def":0,"name":"x"}])",
       kBadFormat},
      {"an edge beyond 32 bits", header + R"([{"left":0,"top":0,"right":3e9,"bottom":64,"def":0,"name":"x"}])",
       kBadFormat},
      // Whole numbers that would wrap into a region that fits.
      {"a whole edge beyond 32 bits",
       header + R"([{"left":0,"top":0,"right":4294967360,"bottom":64,"def":0,"name":"x"}])", kBadFormat},
      {"a whole edge below 32 bits",
       header + R"([{"left":-4294967296,"top":0,"right":64,"bottom":64,"def":0,"name":"x"}])", kBadFormat},
  };
  // The list passed in already holds an entry, which shows that a refused block leaves the
  // caller's regions as they were.
  for (const Case& entry : kCases) {
    RoiPresets untouched = kept;
    EXPECT_EQ(ParseRoiPresetBlock(entry.block, kKey, untouched), entry.status) << entry.what;
    EXPECT_EQ(untouched, kept) << entry.what;
  }

  // Booleans and fractions are taken as numbers; an empty list is a list.
  RoiPresets loose;
  ASSERT_EQ(ParseRoiPresetBlock(header + R"([{"left":0.0,"top":0,"right":64.9,"bottom":64,"def":true,"name":"a"}])",
                                kKey, loose),
            kOk);
  EXPECT_EQ(loose, (RoiPresets{{0, 0, 64, 64, 1, "a"}}));
  // The list still holds the region read above, so its being empty afterwards shows that a
  // successful parse replaces the contents rather than adding to them.
  EXPECT_EQ(ParseRoiPresetBlock(header + "[]", kKey, loose), kOk);
  EXPECT_TRUE(loose.empty());
}

TEST(RoiPresetErrors, NameAnotherResolutionAsSuch) {
  using orvex::PresetStatus;
  // A block of another resolution comes back with the status OtherWhiteBalance, so the text for
  // regions has to be chosen separately from the status name.
  const std::pair<PresetStatus, const char*> kCases[] = {{PresetStatus::OtherWhiteBalance, "ids_errroiresolution"},
                                                         {PresetStatus::OtherModel, "ids_errmsgproduct"},
                                                         {PresetStatus::BadFormat, "ids_errfileformat"},
                                                         {PresetStatus::CannotOpen, "ids_erropenfile"}};
  for (const auto& [status, key] : kCases) EXPECT_EQ(RoiPresetErrorText(static_cast<int>(status)), Tr(key)) << key;
  EXPECT_NE(Tr("ids_errroiresolution"), Tr("ids_errmode"));
  EXPECT_TRUE(RoiPresetErrorText(kOk).isEmpty());
}

TEST(RoiPresetValidity, KeepsOnlyRegionsThatFitTheBinnedFrame) {
  struct Case {
    RoiPreset preset;
    RoiKey key;
    bool valid;
  };
  // Binning shrinks the frame that a region must fit: 3000 by 2000 at 2 by 2 leaves 1500 by 1000.
  // At 3 by 3 a side of 1000 leaves 333, lowered to 332.
  const RoiKey binned{.model = "M", .resolution = 1, .size = {3000, 2000}, .binX = 2, .binY = 2};
  const RoiKey odd{.model = "M", .resolution = 1, .size = {1000, 1000}, .binX = 3, .binY = 3};
  const Case kCases[] = {
      {{0, 0, 0, 0}, kKey, true},
      {{0, 0, 31, 100}, kKey, false},
      {{0, 0, 32, 32}, kKey, true},
      {{0, 0, 3000, 2000}, kKey, true},
      {{2, 0, 3002, 2000}, kKey, false},
      {{-2, 0, 100, 100}, kKey, false},
      {{0, 0, 1500, 1000}, binned, true},
      {{0, 0, 1502, 1000}, binned, false},
      {{0, 0, 332, 332}, odd, true},  // 333 made even
      {{0, 0, 334, 332}, odd, false},
      // Edges so far apart that their difference wraps in 32 bits.
      {{INT32_MIN + 10, 0, INT32_MAX, 100}, kKey, false},
      {{0, INT32_MIN, 100, 100}, kKey, false},
  };
  for (const Case& entry : kCases) {
    EXPECT_EQ(IsRoiPresetValid(entry.preset, entry.key), entry.valid)
        << entry.preset.left << ',' << entry.preset.top << ',' << entry.preset.right << ',' << entry.preset.bottom;
  }

  RoiPresets read;
  // Both regions are written, but the one 31 wide is dropped while reading, and the status is
  // still success.
  const QByteArray block = BuildRoiPresetBlock({{0, 0, 31, 64, 0, "narrow"}, {0, 0, 64, 64, 0, "fits"}}, "M", 1);
  ASSERT_EQ(ParseRoiPresetBlock(block, kKey, read), kOk);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].name, "fits");
}

TEST(RoiPresetNames, FollowResolutionAndBinningAndOneDefaultAtMost) {
  EXPECT_EQ(RoiPresetValueName({.model = "M", .resolution = 1, .binX = 2, .binY = 2}), "M122");
  EXPECT_EQ(RoiPresetValueName({.model = "M", .resolution = 1}), "M1");

  // The ampersand is doubled in a menu text because Qt takes a single one as the mark of a
  // shortcut key.
  RoiPresets presets{{0, 0, 64, 32, 0, "A&B"}, {0, 0, 64, 64, 0, "b"}};
  ToggleDefaultRoiPreset(presets, 0);
  ToggleDefaultRoiPreset(presets, 1);
  EXPECT_EQ(presets[0].def, 0);
  EXPECT_EQ(DefaultRoiPreset(presets), &presets[1]);
  ToggleDefaultRoiPreset(presets, 1);
  EXPECT_EQ(DefaultRoiPreset(presets), nullptr);
  EXPECT_TRUE(RoiPresetMenuText(presets[0]).startsWith("A&&B [64 "));
  ToggleDefaultRoiPreset(presets, 0);
  EXPECT_TRUE(RoiPresetMenuText(presets[0]).endsWith("32]*"));
}

TEST(TypedRegion, IsEvenLargeEnoughAndInsideTheFrame) {
  const QSize frame(2448, 2048);
  struct Case {
    // Left, top, width and height, unlike a preset's four edges. A refusal names the index of the
    // field at fault, or -1 where two fields are wrong only together, as in 2 + 2448 = 2450.
    std::array<int64_t, 4> typed;
    int field;  // -2 when accepted
    const char* start;
  };
  const Case kCases[] = {
      {{400, 200, 1024, 768}, -2, ""},
      {{3, 0, 64, 64}, 0, "Enter an even"},
      {{0, 0, 30, 64}, 2, "The region is too small"},
      {{0, 0, 32, 32}, -2, ""},
      {{0, 0, 64, 31}, 3, "Enter an even"},
      {{0, 0, 2450, 64}, 2, "The value is out of range"},
      {{2, 0, 2448, 64}, -1, "The value is out of range.\nX offset + Width = 2450 > 2448"},
      {{0, 100, 64, 2000}, -1, "The value is out of range.\nY offset + Height = 2100 > 2048"},
  };
  for (const Case& entry : kCases) {
    const std::optional<RoiRefusal> refusal = CheckTypedRoi(entry.typed, frame);
    EXPECT_EQ(refusal ? refusal->field : -2, entry.field) << entry.typed[0] << ',' << entry.typed[2];
    if (refusal) {
      EXPECT_TRUE(refusal->text.startsWith(entry.start)) << refusal->text.toStdString();
    }
  }
}

}  // namespace
}  // namespace skylarq::camera
