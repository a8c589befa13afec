/*
 * Checks which kind of pixel format page a camera gets, and how each kind shows and writes the
 * format. The choice is made from the model flags, from whether the formats follow the resolution,
 * and from the formats the device itself reports. The page is then built for one kind and compares
 * it with the kind the camera currently asks for, so a page of another kind has no effect.
 */
#include "pages/pixel_format_page.h"

#include <gtest/gtest.h>

#include "pages/setting_pages.h"
#include "tests/pages/fake_sensor.h"

namespace orvex::pages {
namespace {

using Kind = PixelFormatPageKind;

TEST(PixelFormatPage, IsChosenFromTheModelFlagsAndTheDevicesOwnFormats) {
  const struct {
    uint64_t flags;
    bool followsResolution;
    // No value and an empty list differ: an empty list gives no page even with Flag(31), while no
    // value leaves the decision to the flags.
    std::optional<std::vector<int>> formats;
    Kind expected;
  } cases[] = {
      {Flag(33) | Flag(32), true, std::vector{17, 18}, Kind::BitDepth},
      {Flag(32) | Flag(13), true, std::nullopt, Kind::None},
      {Flag(31), true, std::nullopt, Kind::List},
      {Flag(31), false, std::vector{17, 18}, Kind::List},
      {Flag(31) | Flag(13), false, std::vector{17}, Kind::ThreeWay},
      {Flag(31) | Flag(13) | Flag(30), false, std::vector{17}, Kind::List},
      {Flag(31) | Flag(13), false, std::vector{2}, Kind::List},
      {Flag(12) | Flag(13), false, std::vector{17}, Kind::List},  // no 8 bits
      {0, false, std::nullopt, Kind::None},
      {Flag(31), false, std::vector<int>{}, Kind::None},
      {Flag(31) | Flag(13), false, std::nullopt, Kind::BitDepth},
      {Flag(31) | Flag(30), false, std::nullopt, Kind::List},
      {Flag(31) | Flag(12) | Flag(13), false, std::nullopt, Kind::List},
  };
  // A single device format 17 gives the three-way page when Flag(31) and one deeper flag are set.
  // A further Flag(30), a device format of 2 instead, or no Flag(31) turns it into a list. Without
  // device formats, Flag(31) with Flag(13) gives two depths, and one more format flag again makes
  // a list.
  for (const auto& [flags, follows, formats, expected] : cases)
    EXPECT_EQ(ChoosePixelFormatPage(flags, follows, formats), expected) << std::hex << flags;
}

TEST(PixelFormatPage, NamesTheModelsDeepFormatByTheFirstFlagItHolds) {
  const struct {
    uint64_t flags;
    // Flag(33) counts as a deep format only when this is set; otherwise the search ends at the
    // fallback, code 4 with "16 Bits".
    bool alsoGmcy12;
    int code;
    const char* label;
  } cases[] = {
      {Flag(55) | Flag(13), false, 13, "11 Bits"},
      {Flag(57) | Flag(14), false, 19, "10 Bits(Packed)"},
      {Flag(62), false, 20, "14 Bits(Packed)"},
      {Flag(33), true, 2, "12 Bits"},
      {Flag(33), false, 4, "16 Bits"},
      {Flag(31), false, 4, "16 Bits"},
  };
  for (const auto& [flags, alsoGmcy12, code, label] : cases) {
    // The order of the search matters where a model has two flags: Flag(55) wins over Flag(13),
    // and Flag(57) over Flag(14).
    const DeepFormat deep = DeepFormatOf(flags, alsoGmcy12);
    EXPECT_EQ(deep.code, code) << std::hex << flags;
    EXPECT_EQ(deep.label, label) << std::hex << flags;
  }
}

TEST(PixelFormatPage, ThreeWayPageWritesTheDeepOrTheHdrFormatAndTellsThePages) {
  FakeSensor camera;
  camera.flags = Flag(31) | Flag(55) | Flag(13);
  camera.formatPageKind = static_cast<int>(Kind::ThreeWay);
  camera.deviceFormats = std::vector{17};
  camera.options[kOptionPixelFormat] = 17;
  PixelFormatPage page(camera, Kind::ThreeWay);
  page.OnEvent(kClosed);
  // With the camera closed the radios carry general labels; opening replaces them with the names
  // of the model's own formats.
  EXPECT_EQ(page.Radios(), (std::vector<std::string>{"8 Bits", "16 Bits", "HDR"}));
  page.OnEvent(kOpened);
  EXPECT_TRUE(page.Enabled());
  EXPECT_EQ(page.Radios(), (std::vector<std::string>{"8 Bits", "11 Bits", "16 Bits (HDR12HL)"}));
  // The camera's format 17 is the device's own format, which belongs to the third radio.
  EXPECT_EQ(page.Checked(), 2);
  page.Click(1);
  // Code 13 is the deep format of a model with Flag(55), the one labelled "11 Bits".
  EXPECT_EQ(camera.options[kOptionPixelFormat], 13);
  page.Click(2);
  EXPECT_EQ(camera.options[kOptionPixelFormat], 17);
  camera.deviceFormats.reset();
  page.Click(2);
  // Without device formats the third radio has no code of its own, so 0 is written and still
  // announced.
  EXPECT_EQ(camera.options[kOptionPixelFormat], 0);
  EXPECT_EQ(camera.announced, (std::vector<int>{kFormatChanged, kFormatChanged, kFormatChanged}));

  // Another page kind, or a camera of 8 bits, leaves it without effect.
  camera.writes.clear();
  camera.formatPageKind = static_cast<int>(Kind::List);
  page.Click(1);
  camera.formatPageKind = static_cast<int>(Kind::ThreeWay);
  camera.maxBitDepth = 8;
  page.Click(1);
  EXPECT_TRUE(camera.writes.empty());
}

TEST(PixelFormatPage, BitDepthPageSwitchesTheDepthAndReadsItBack) {
  FakeSensor camera;
  camera.flags = Flag(31) | Flag(33);
  camera.formatPageKind = static_cast<int>(Kind::BitDepth);
  camera.bitDepth = 1;
  PixelFormatPage page(camera, Kind::BitDepth);
  page.OnEvent(kOpened);
  EXPECT_EQ(page.Radios(), (std::vector<std::string>{"8 Bits", "12 Bits"}));
  EXPECT_EQ(page.Checked(), 1);
  page.Click(0);
  // On this page the radio number is itself the depth written, 0 or 1, and no format code is
  // involved.
  EXPECT_EQ(camera.bitDepth, 0);
  camera.bitDepth = 1;
  page.OnEvent(kReadValues);
  EXPECT_EQ(page.Checked(), 1);
  page.OnEvent(kClosed);
  EXPECT_FALSE(page.Enabled());
  page.Click(0);
  // The depth was 1 before the click, so an unchanged 1 shows that a closed page ignores it.
  EXPECT_EQ(camera.bitDepth, 1);
}

TEST(PixelFormatPage, ListOffersWhatTheResolutionAllowsOnceEach) {
  FakeSensor camera;
  // Several flags can lead to the same format, yet each code may stand in the list once.
  camera.flags = Flag(31) | Flag(32) | Flag(13) | Flag(33) | Flag(57) | Flag(30);
  camera.formatPageKind = static_cast<int>(Kind::List);
  camera.deviceFormats = std::vector{17, 9};
  camera.options[kOptionPixelFormat] = 2;
  PixelFormatPage page(camera, Kind::List);
  page.OnEvent(kOpened);
  const std::vector<std::string> all{"8 Bits", "10 Bits (Packed)", "12 Bits", "RGB888", "16 Bits (HDR12HL)", "GMCY8"};
  EXPECT_EQ(page.Formats().items, all);
  // Item and code share an index, so choosing item 4 writes data[4], which is 17.
  EXPECT_EQ(page.Formats().data, (std::vector{0, 19, 2, 8, 17, 9}));
  EXPECT_EQ(page.Formats().selected, 2);
  page.Select(4);
  EXPECT_EQ(camera.options[kOptionPixelFormat], 17);
  EXPECT_EQ(camera.announced, std::vector<int>{kFormatChanged});

  // A new resolution rebuilds the list only on a camera whose formats follow it.
  camera.excludedFormats = {2};
  page.OnEvent(kResolutionChanged);
  EXPECT_EQ(page.Formats().items, all);
  // This capability marks a camera whose formats follow the resolution; until it is set, the
  // excluded format stays in the list.
  camera.capabilities["isepf"] = 1;
  page.OnEvent(kResolutionChanged);
  EXPECT_EQ(page.Formats().items,
            (std::vector<std::string>{"8 Bits", "10 Bits (Packed)", "RGB888", "16 Bits (HDR12HL)", "GMCY8"}));
  // Dropping "12 Bits" moves format 17 from item 4 to item 3, so the selection must be found again
  // by code and not kept by position.
  EXPECT_EQ(page.Formats().selected, 3);
}

}  // namespace
}  // namespace orvex::pages
