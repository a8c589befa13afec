#include "sdk/device/cam.h"

#include <gtest/gtest.h>

#include "sdk/base/model.h"
#include "sdk/device/multi_roi.h"

namespace orvex {
namespace {

using Regions = std::vector<Rect>;

constexpr ResolutionRecord kResolution{1000, 751};

Model OneResolution() {
  Model model;
  model.previewCount = 1;
  model.resolutionTable = &kResolution;
  return model;
}

struct DelayingCam : Cam {
  using Cam::Cam;
  Capabilities bQueryCaps() const override { return caps; }
  HRESULT bSetLinePreDelay(uint32_t /*delay*/) override { return answer; }

  Capabilities caps;
  HRESULT answer = S_OK;
};

TEST(Cam, BinnedSizeIsEvenUnlessUnbinned) {
  const Model model = OneResolution();
  Cam cam(&model, nullptr);
  cam.PutHardwareBin({.x = 3, .y = 1});
  EXPECT_EQ(cam.GetBinSize(), (Size{332, 751}));
}

TEST(Cam, RegionListIsPendingOnlyWhenItChanged) {
  const Model model = OneResolution();
  Cam cam(&model, nullptr);
  const Rect whole{0, 0, 1000, 751};
  const struct {
    Regions regions;
    bool changes;
  } kSteps[] = {
      {{}, false},
      {{whole}, true},
      {{Rect{}}, false},
      {{{0, 0, 64, 32}, {128, 0, 192, 32}}, true},
      {{{0, 0, 64, 32}, {128, 0, 192, 32}}, false},
      {{}, true},
  };
  for (const auto& [regions, changes] : kSteps) {
    EXPECT_EQ(cam.SetRoiN(whole, regions), changes);
    EXPECT_EQ(cam.TakeRoiPending(), changes);
  }
}

TEST(Cam, DelayIsKeptOnlyOnceTheDeviceHasTakenIt) {
  DelayingCam cam(nullptr, nullptr);
  EXPECT_EQ(cam.SetLinePreDelay(1), E_NOTIMPL);
  cam.caps = {Capability::Delay};
  EXPECT_EQ(cam.SetLinePreDelay(2), S_OK);
  cam.answer = E_GEN_FAILURE;
  EXPECT_EQ(cam.SetLinePreDelay(3), E_GEN_FAILURE);
  EXPECT_EQ(cam.GetLinePreDelay(), 2U);
}

TEST(MultiRoi, MergesRegionsThatShareASpanOrDoNotOverlap) {
  const Rect refused;
  const std::pair<Regions, Rect> kCases[] = {
      {{{3, 5, 40, 41}}, {3, 5, 40, 41}},
      {{{0, 0, 64, 32}, {128, 0, 192, 32}}, {0, 0, 128, 32}},
      {{{4, 0, 68, 32}, {4, 64, 68, 80}}, {4, 0, 68, 48}},
      {{{0, 0, 64, 32}, {128, 64, 160, 80}}, {0, 0, 96, 48}},
      {{{0, 0, 64, 32}, {32, 40, 96, 72}}, refused},
      {{{4, 0, 68, 32}, {128, 0, 192, 32}}, refused},
  };
  for (const auto& [regions, expected] : kCases) {
    Rect merged;
    EXPECT_EQ(CalcRoiN(merged, regions, {8, 8, 8, 8}), expected == refused ? E_INVALIDARG : S_OK);
    EXPECT_EQ(merged, expected);
  }
}

TEST(MultiRoi, SplitsOnlyAWholeGrid) {
  Regions grid{{0, 0, 8, 4}, {16, 0, 32, 4}, {0, 10, 8, 20}, {16, 10, 32, 20}};
  std::vector<Range> columns;
  std::vector<Range> rows;
  ASSERT_EQ(GenTLRoiN(grid, columns, rows), S_OK);
  EXPECT_EQ(columns, (std::vector<Range>{{0, 8}, {16, 32}}));
  EXPECT_EQ(rows, (std::vector<Range>{{0, 4}, {10, 20}}));

  EXPECT_EQ(GenTLRoiN(std::span(grid).first(3), columns, rows), E_INVALIDARG);
  grid[3].left = 20;
  EXPECT_EQ(GenTLRoiN(grid, columns, rows), E_INVALIDARG);
  grid[3] = {16, 12, 32, 20};
  EXPECT_EQ(GenTLRoiN(grid, columns, rows), E_INVALIDARG);
}

}  // namespace
}  // namespace orvex
