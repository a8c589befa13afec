#include "sdk/gige/admission.h"

#include <gtest/gtest.h>

#include "sdk/gige/device/frame_timing.h"
#include "sdk/gige/wire/trailer.h"
#include "sim/gige/description.h"

namespace orvex::gige {
namespace {

using sim::NetworkDescription;

std::optional<DiscoveryRecord> Admit(const NetworkDescription& camera) {
  return gige_unpack(ByteSpan(camera.Encode()).subspan(4), camera.ip, 7);
}

TEST(Admission, EveryVersionIsReadAndNoTruncatedReplyIs) {
  NetworkDescription camera = NetworkDescription::Of("colour");
  camera.serial.clear();
  camera.mac = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
  for (camera.version = 1; camera.version <= 5; ++camera.version) {
    const std::optional<DiscoveryRecord> record = Admit(camera);
    ASSERT_TRUE(record) << int{camera.version};
    EXPECT_EQ(record->sid, "001122aabbcc~7");
    EXPECT_EQ(record->resolutions.at(1).height, 480U);
    EXPECT_TRUE(record->Has(ModelFlag::Gige));
  }
  camera.version = 5;
  const Bytes reply = camera.Encode();
  for (size_t length = 0; length < reply.size() - 4; ++length) {
    EXPECT_FALSE(parse_discovery_record(ByteSpan(reply).subspan(4, length))) << length;
  }
}

TEST(Admission, RefusesWhatIsInconsistentOrUnsafe) {
  const std::pair<const char*, void (*)(NetworkDescription&)> kCases[] = {
      {"no MAC address", [](auto& c) { c.mac = {}; }},
      {"a serial number too long for an id", [](auto& c) { c.serial = std::string(62, 's'); }},
      {"parameters in the serial number", [](auto& c) { c.serial = "1;ini=x"; }},
      {"an unknown format", [](auto& c) { c.listedFormats = {21}; }},
      {"an unknown mosaic", [](auto& c) { c.bayer = 5; }},
      {"an unknown packet header", [](auto& c) { c.headerCode = 2; }},
      {"an empty frame",
       [](auto& c) {
         c.modes = {{0, 480}};
       }},
      {"a frame whose size wraps",
       [](auto& c) {
         c.modes = {{65536, 65536}};
       }},
      {"a larger second resolution",
       [](auto& c) {
         c.modes = {{640, 480}, {1280, 960}};
       }},
      {"17 resolutions",
       [](auto& c) {
         c.modes.resize(17, {64, 48});
       }},
      {"no exposure time", [](auto& c) { c.ranges.erase(c.ranges.begin()); }},
      {"a trigger input without lines", [](auto& c) { c.ioLines = 0; }},
      {"the flags of an accessory", [](auto& c) { c.flags |= ORVEX_FLAG_FILTER_WHEEL; }},
  };
  for (const auto& [what, change] : kCases) {
    NetworkDescription camera = NetworkDescription::Of("colour");
    change(camera);
    EXPECT_FALSE(Admit(camera)) << what;
  }
}

TEST(Admission, NamesCannotLeaveAFolderAndListsAreCapped) {
  NetworkDescription camera = NetworkDescription::Of("mono");
  camera.model = "../../etc\\x";
  camera.oem = "..";
  camera.listedFormats.assign(200, 2);
  const DiscoveryRecord record = Admit(camera).value();
  EXPECT_EQ(record.model, ".._.._etc_x");
  EXPECT_EQ(record.oem, "_..");
  EXPECT_EQ(record.listedFormats.size(), 8U);
}

TEST(Admission, AModelsNameCannotBeTakenByAnotherCamera) {
  NetworkDescription camera = NetworkDescription::Of("mono");
  const Model* model = build_model_descriptor(*Admit(camera));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(build_model_descriptor(*Admit(camera)), model);
  camera.modes[0].width *= 2;
  EXPECT_EQ(build_model_descriptor(*Admit(camera)), nullptr);
  camera.model = "Mdl37";
  EXPECT_EQ(build_model_descriptor(*Admit(camera)), nullptr);
}

TEST(Admission, PacketsAreAsLargeAsTheAdapterAllows) {
  DiscoveryRecord record = *Admit(NetworkDescription::Of("mono"));
  EXPECT_EQ(ChoosePayloadSize(record, 1500), 1408U);
  EXPECT_EQ(ChoosePayloadSize(record, 6443), 4000U);
  EXPECT_EQ(ChoosePayloadSize(record, 9000), 8000U);
  EXPECT_EQ(ChoosePayloadSize(*Admit(NetworkDescription::Of("quad")), 9000), 8800U);
  record.features |= static_cast<uint32_t>(Feature::WidePackets);
  EXPECT_EQ(ChoosePayloadSize(record, 9000), 8832U);
}

TEST(Trailer, IsReadOnlyInsideTheFrame) {
  DiscoveryRecord camera;
  camera.timestampClock = 4;
  camera.trailer = {{kTrailerTimestamp, 8}, {kTrailerSequence, 9}, {kTrailerExpoTime, 2}, {kTrailerGps, 8}};
  FrameInfoExt info{};
  read_trailer(info, camera, Bytes{100, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(info.flag, ORVEX_FRAMEINFO_TIMESTAMP);
  EXPECT_EQ(info.timestamp, 25U);
}

TEST(FrameTiming, FollowsDepthWindowAndBandwidthAndNeverDividesByZero) {
  DiscoveryRecord camera = *Admit(NetworkDescription::Of("mono"));
  Resolution resolution = camera.resolutions[0];
  resolution.timing.hmin = {1000, 2000};
  FrameTiming timing{camera, resolution};
  EXPECT_EQ(timing.MaxFrameRate(), 300U);
  EXPECT_EQ(timing.MinFrameRate(), 5U);
  timing.settings = {.pixelFormat = PixelFormat::Raw12, .bandwidth = 50};
  timing.roi = {0, 0, 640, 460};
  EXPECT_EQ(timing.MaxFrameRate(), 150U);
  resolution.timing.hmin.clear();
  EXPECT_EQ(timing.MaxFrameRate() + timing.MinFrameRate(), 0U);
}

}  // namespace
}  // namespace orvex::gige
