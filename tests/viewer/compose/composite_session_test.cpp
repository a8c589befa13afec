/*
 * Exercises the merging of several equally sized pictures into one colour picture, each tinted by
 * a dye, shifted and stretched by levels. A session is built from images or for live use, channels
 * are then listed with a dye by Add or by a preset, and Compose draws the result. The sources are
 * numbered so that a pixel value reveals which row and column it came from, which lets shifts be
 * checked exactly.
 */
#include <gtest/gtest.h>

#include "tests/viewer/compose/composite_pictures.h"
#include "viewer/compose/composite/composite_session.h"

namespace skylarq {
namespace {

// Red sits in the lowest byte here, while Pixel returns blue first, so a pure red pixel reads {0,
// 0, n}.
constexpr DyeColour kRed = 0x0000FF;
constexpr DyeColour kGreen = 0x00FF00;
constexpr DyeColour kBlue = 0xFF0000;

/// Three grey files of 6 x 5, dyed red, green and blue.
struct ThreeDyes : testing::Test {
  // All three files hold the same values, so an unshifted merge is neutral grey and a channel that
  // moves or drops out shows up as a colour.
  ThreeDyes() {
    for (const char* path : {"/data/a.tif", "/data/b.tif", "/data/c.tif"})
      sources.push_back({.path = path, .image = Share(NumberedGrey(6, 5)), .resolution = 2.5});
    session = CompositeSession::FromImages(sources);
    session.Add(0, kRed, "Red dye", false);
    session.Add(1, kGreen, {}, false);
    session.Add(2, kBlue, {}, false);
  }
  std::vector<CompositeSource> sources;
  CompositeSession session;
};

TEST(CompositeSession, TakesFilesOfTheFirstSizeAndDepth) {
  const SharedImage deep48 = Share(ImageDib::Create(6, 5, ImageFormat{48}));
  const SharedImage deep36 = Share(ImageDib::Create(6, 5, ImageFormat{36}));
  const SharedImage colour = Share(ImageDib::Create(6, 5, ImageFormat{24}));
  struct Case {
    std::vector<CompositeSource> sources;
    std::vector<QString> names;
  };
  // The first file sets the size and the bits per channel. A 24-bit colour file therefore fits an
  // 8-bit grey one, but a 36-bit file does not fit a 48-bit one. The entry with an empty path is
  // left out although its picture would fit.
  const Case cases[] = {
      {{{"a/grey.tif", Share(NumberedGrey(6, 5))}, {"b/colour.png", colour}, {"", Share(NumberedGrey(6, 5))}},
       {"grey.tif", "colour.png"}},
      {{{"x.tif", Share(NumberedGrey(6, 5))}, {"y.tif", Share(NumberedGrey(7, 5))}}, {"x.tif"}},
      {{{"deep.tif", deep48}, {"other.tif", deep36}, {"grey.tif", Share(NumberedGrey(6, 5))}, {"same.tif", deep48}},
       {"deep.tif", "same.tif"}},
  };
  for (const Case& c : cases) {
    const CompositeSession session = CompositeSession::FromImages(c.sources);
    std::vector<QString> names;
    for (const CompositeChannel& channel : session.Channels()) names.push_back(channel.name);
    EXPECT_EQ(names, c.names);
  }
  EXPECT_EQ(CompositeSession::FromImages({{"deep.tif", deep48}}).SampleBits(), 16);
}

TEST_F(ThreeDyes, AddsEachDyeAndMovesAChannelExactly) {
  ImageDib canvas = session.Compose();
  // Row 3, column 2 holds 10 * 3 + 2 + 1 = 33 in each source.
  EXPECT_EQ(Pixel(canvas, 2, 3), (std::array<int, 3>{33, 33, 33}));
  EXPECT_DOUBLE_EQ(session.Resolution(), 2.5);

  // Two to the right and one up the picture: canvas (x, r) takes source (x - 2, r + 1).
  *session.OffsetIn(CompositeScope::Selected, 0) += QPoint(2, 1);
  canvas = session.Compose();
  // Red comes from source (1, 3), which is 32, while green and blue stay at (3, 2), which is 24. A
  // source position outside the picture adds 0.
  EXPECT_EQ(Pixel(canvas, 3, 2), (std::array<int, 3>{24, 24, 32}));
  EXPECT_EQ(Pixel(canvas, 1, 2), (std::array<int, 3>{22, 22, 0})) << "red leaves the first two columns";
  EXPECT_EQ(Pixel(canvas, 3, 4), (std::array<int, 3>{44, 44, 0})) << "and the last row";

  *session.OffsetIn(CompositeScope::All, std::nullopt) = QPoint(-1, 0);
  canvas = session.Compose();
  // The global shift adds to the channel's own: red moves by (2, 1) + (-1, 0) = (1, 1) and reads
  // source (1, 3), the others read (3, 2).
  EXPECT_EQ(Pixel(canvas, 2, 2), (std::array<int, 3>{24, 24, 32}));
  EXPECT_EQ(session.OffsetIn(CompositeScope::Selected, std::nullopt), nullptr);
}

TEST_F(ThreeDyes, FitsOneChannelOrTheWholeAndResets) {
  ASSERT_TRUE(session.BestFit(CompositeScope::Selected, 1));
  EXPECT_EQ(session.Channels()[1].levels, ComputeAutoLevels(*sources[1].image));
  EXPECT_FALSE(session.Channels()[1].levels.Neutral());

  ASSERT_TRUE(session.BestFit(CompositeScope::All, std::nullopt));
  const Levels global = session.Globals().levels;
  EXPECT_FALSE(global.Neutral());
  EXPECT_FALSE(session.Globals().ignoreLevels);
  EXPECT_FALSE(session.BestFit(CompositeScope::Selected, std::nullopt));

  *session.LevelsIn(CompositeScope::All, std::nullopt) = {};
  session.ResetAll();
  EXPECT_TRUE(session.Listed().empty());
  // The numbered sources start at 1, so a 0 means that no channel was drawn. Default global levels
  // were put back beforehand because a stretch could also turn a low value into 0.
  EXPECT_EQ(session.Compose().Bytes()[0], 0);
}

TEST_F(ThreeDyes, ExportsOneChannelTinted) {
  *session.OffsetIn(CompositeScope::All, std::nullopt) = QPoint(1, 0);
  const ImageDib exported = session.ExportChannel(0);
  EXPECT_EQ(exported.BitCount(), 24);
  // The global shift applies to an export too: column 2 takes source column 1, value 32, and
  // column 0 has no source.
  EXPECT_EQ(Pixel(exported, 2, 3), (std::array<int, 3>{0, 0, 32}));
  EXPECT_EQ(Pixel(exported, 0, 3), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(ThreeDyes, ReorderingResetsButTheSameOrderKeeps) {
  EXPECT_FALSE(session.Reorder(session.Channels()));
  EXPECT_EQ(session.Listed().size(), 3u);

  // This is a copy, so the swap leaves the session untouched until Reorder gets the new order.
  std::vector<CompositeChannel> order = session.Channels();
  std::swap(order[0], order[2]);
  EXPECT_TRUE(session.Reorder(order));
  EXPECT_TRUE(session.Listed().empty());
  EXPECT_EQ(session.Channels()[0].name, "c.tif");
  EXPECT_EQ(session.Channels()[0].colour, kWhiteDye);
}

TEST_F(ThreeDyes, APresetGivesTheSamePixelsAgain) {
  *session.OffsetIn(CompositeScope::Selected, 2) = QPoint(0, -1);
  session.Channels()[1].levels = {60, 40, 55};
  const ImageDib before = session.Compose();
  const CompositePreset preset = session.ToPreset("three");
  const ParsedPresets parsed = ParseCompositePresets(SerializeCompositePresets(std::span(&preset, 1)));
  ASSERT_EQ(parsed.presets.size(), 1u);

  // The new session has the images but no dyes, so colours, shifts and levels can come only from
  // the preset that went through text and back.
  CompositeSession fresh = CompositeSession::FromImages(sources);
  ASSERT_TRUE(fresh.ApplyPreset(parsed.presets[0]));
  const ImageDib after = fresh.Compose();
  EXPECT_TRUE(std::ranges::equal(before.Bytes(), after.Bytes()));
  EXPECT_EQ(fresh.Channels()[0].dyeName, "Red dye");

  CompositePreset two = preset;
  two.channels.pop_back();
  EXPECT_FALSE(fresh.ApplyPreset(two)) << "a preset of another channel count does not fit three images";
}

TEST(CompositeSession, TheLiveFrameStandsInForTheFirstPendingChannel) {
  CompositeSession session = CompositeSession::ForLive(6, 5);
  const CompositePreset preset{.channels = {{.colour = kRed}, {.colour = kGreen}, {.colour = kBlue}}};
  ASSERT_TRUE(session.ApplyPreset(preset));
  session.Channels()[0].enabled = false;
  // True passes over disabled channels, so red is skipped; false counts it as still waiting for
  // its image.
  EXPECT_EQ(session.NextChannel(true), 1);
  EXPECT_EQ(session.NextChannel(false), 0);

  const SharedImage frame = Share(ImageDib::Create(6, 5, ImageFormat{24}));
  std::ranges::fill(const_cast<ImageDib&>(*frame).Bytes(), uint8_t{90});
  // The frame fills one waiting channel only, and blue, which has no image yet, adds nothing.
  EXPECT_EQ(Pixel(session.Compose(frame), 0, 0), (std::array<int, 3>{0, 90, 0})) << "green alone, not blue";

  session.Channels()[1].image = frame;
  // Green now has its own image, so the frame moves on to blue and both read 90.
  EXPECT_EQ(Pixel(session.Compose(frame), 0, 0), (std::array<int, 3>{90, 90, 0}));
  session.Channels()[2].image = frame;
  // Both enabled channels have images, so only the disabled red one is left to find.
  EXPECT_EQ(session.NextChannel(true), std::nullopt);
  EXPECT_EQ(session.NextChannel(false), 0);
}

}  // namespace
}  // namespace skylarq
