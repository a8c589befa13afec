/*
 * Checks the table of camera models: its registered entries, the lookups by USB ids and by code,
 * the values that completion derives, and models added at run time. Registered entries have fixed
 * slots, and lookups return pointers to those same entries, so the tests compare addresses.
 * Completion turns flags and resolutions into frame size, transfer block, bit depth and defect
 * count. A model added at run time is found by its code but leaves the registered list as it was.
 */
#include "sdk/models/model_table.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "common/utf.h"

namespace orvex {
namespace {

using enum ModelFlag;

// The 4 accessories come first. Variants and twins share a code, so 154 entries yield 75 codes.
TEST(ModelTable, ListsEveryRegistrationWithItsOwnProductIds) {
  ASSERT_EQ(RegisteredModels().size(), 154U);
  std::set<std::string> codes;
  for (size_t slot = 0; const Model& model : RegisteredModels()) {
    EXPECT_EQ(AllModels()[slot], &model);
    // slot moves on here, in its last use of the round; the check above needs the old value.
    EXPECT_EQ(model.IsAccessory(), slot++ < 4);
    EXPECT_EQ(FindModelByPid(kVendorId, model.pids[0]), &model);
    EXPECT_EQ(ToUtf8(model.legacy.name), model.displayName);
    codes.insert(model.modelCode);
  }
  EXPECT_EQ(AllModels()[154], nullptr);
  EXPECT_EQ(codes.size(), 4U + 71);
}

// Slots 48 and 49 are two variants of one name, and their USB 2.0 twin follows both at 50. Against
// slot 48 it halves the block from 524,288 to 262,144 and has flag 0x100 in place of 0x40.
TEST(ModelTable, TwinsFollowAllVariantsOfTheirCode) {
  struct Case {
    size_t slot;
    uint16_t pid;
    std::string_view name;
    uint64_t flags;
    uint32_t usbBlock;
    int maxBitDepth;
  };
  const Case cases[] = {
      {1, 0x158E, "FwUpdater", 0x4000000000000, 0, 0},
      {4, 0x14E9, "Orvex M01", 0x45083582459, 524288, 12},
      {5, 0x14EA, "Orvex M01(USB2.0)", 0x45083582519, 262144, 12},
      {16, 0x1629, "Orvex M04", 0x80014087182459, 524288, 16},
      {48, 0x134B, "Orvex M22", 0x4083441049, 524288, 10},
      {49, 0x15D5, "Orvex M22", 0x40C3441049, 524288, 10},
      {50, 0x134C, "Orvex M22(USB2.0)", 0x4083441109, 262144, 10},
      {125, 0x15EE, "Orvex M59(USB3.0)", 0x800000087442009, 262144, 12},
      {141, 0x15A1, "Orvex M66G(USB2.0)", 0xC0870B2599, 262144, 16},
      {152, 0x1627, "Orvex M63", 0x1200040871B44D9, 262144, 14},
  };
  for (const Case& expected : cases) {
    SCOPED_TRACE(expected.slot);
    const Model& model = RegisteredModels()[expected.slot];
    EXPECT_EQ(model.pids[0], expected.pid);
    EXPECT_EQ(model.displayName, expected.name);
    EXPECT_EQ(model.flags, expected.flags);
    // The legacy field keeps the low 32 bits: 0x45083582459 becomes 0x83582459.
    EXPECT_EQ(model.legacy.flags, static_cast<uint32_t>(expected.flags));
    EXPECT_EQ(model.usbBlock, expected.usbBlock);
    EXPECT_EQ(model.maxBitDepth, expected.maxBitDepth);
  }
}

TEST(ModelTable, AcceptsOnlyOurVendorAndTheBootLoader) {
  // The boot loader's pair leads to slot 1, whose own product id is 0x158E. That id under the boot
  // loader's vendor finds nothing.
  EXPECT_EQ(FindModelByPid(0x04B4, 0x00E1), &RegisteredModels()[1]);
  const std::pair<uint16_t, uint16_t> foreign[] = {{0x0547, 0}, {0, 0x14E9}, {0x04B4, 0x158E}, {0x0547, 0x0001}};
  for (const auto& [vendor, product] : foreign) EXPECT_EQ(FindModelByPid(vendor, product), nullptr);
}

TEST(ModelTable, CompletionDerivesSizesAndFlags) {
  constexpr ResolutionRecord kResolutions[] = {{1280, 512}, {640, 1024}, {320, 256}};
  // The largest width and the largest height come from different resolutions, 1280 from the first
  // and 1024 from the second. With 8192 spare samples that is 1,318,912, and two bytes a sample
  // make 2,637,824.
  constexpr uint32_t kSamples = 1280 * 1024 + 8192;
  struct Case {
    ModelFlag flags;
    bool hdr;
    ModelFlag derived;
    std::tuple<uint32_t, uint32_t, int, uint32_t> bytesBlockDepthDefects;
  };
  const Case cases[] = {
      {Raw8 | Ddr | BinSkip, false, Buffer, {kSamples, 262144, 8, 5}},
      {Raw12 | Usb30 | ConversionGainHdr, false, ConversionGain, {2637824, 524288, 12, 3}},
      {Raw12 | Gige | ConversionGainHdr, true, None, {2637824, 0, 16, 3}},
      {Rgb888 | CcdInterlaced | Grabber, false, GlobalShutter, {3 * kSamples, 0, 8, 3}},
      {Raw11, false, None, {2 * kSamples, 262144, 11, 3}},
      {Raw8, true, None, {2 * kSamples, 262144, 16, 3}},
  };
  for (const Case& expected : cases) {
    Model model;
    model.Add(expected.flags);
    model.previewCount = 3;
    model.resolutionTable = kResolutions;
    finalize_model(model, expected.hdr);
    EXPECT_EQ(model.flags, Bits(expected.flags | expected.derived));
    EXPECT_EQ(std::tuple(model.frameBytes, model.usbBlock, int{model.maxBitDepth}, model.defectnum),
              expected.bytesBlockDepthDefects);
  }
}

TEST(ModelTable, UsbBlocksScaleToWholePackets) {
  const Model& usb3 = RegisteredModels()[4];
  const Model& usb2 = RegisteredModels()[5];
  EXPECT_EQ(ScaleUsbBlock(usb3, 524288, 150), 786432U);
  // A tenth of 524,288 is 52,428.8. USB 3 rounds it up to 52 x 1024, USB 2.0 to 103 x 512.
  EXPECT_EQ(ScaleUsbBlock(usb3, 524288, 10), 53248U);
  EXPECT_EQ(ScaleUsbBlock(usb2, 524288, 10), 52736U);
  // 5,242,880 x 1000 no longer fits 32 bits, so the percentage must not be worked out in them.
  EXPECT_EQ(ScaleUsbBlock(usb3, 5242880, 1000), 52428800U);
}

TEST(ModelTable, ARuntimeModelIsAddedOnceAndOutlivesItsDescription) {
  const Model* added[4] = {};
  {
    // The end of this block joins the threads, so the results are complete before they are read.
    std::vector<std::jthread> threads;
    for (const Model*& result : added) {
      threads.emplace_back([&result] {
        // The text and the resolutions die with the lambda, so the added model needs copies of its
        // own; the checks after the join read them.
        const std::string code = "a code that a network camera sent";
        const std::vector<ResolutionRecord> resolutions = {{800, 600}};
        Model model;
        model.modelCode = model.displayName = code.c_str();
        model.previewCount = 1;
        model.resolutionTable = resolutions.data();
        result = AddRuntimeModel(model, false);
      });
    }
  }
  const Model* found = FindModelByCode("a code that a network camera sent");
  ASSERT_NE(found, nullptr);
  // Whichever thread came first, the other three must get its entry.
  EXPECT_EQ(std::ranges::count(added, found), 4);
  EXPECT_EQ(ToUtf8(found->name), found->modelCode);
  EXPECT_EQ(found->resolutionTable[0].height, 600U);
  EXPECT_EQ(AllModels()[154], nullptr);
  EXPECT_EQ(FindModelByCode("Mdl01"), &RegisteredModels()[4]);
}

}  // namespace
}  // namespace orvex
