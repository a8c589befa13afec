#include <gmock/gmock.h>

#include "include/orvex/helpers.h"
#include "sdk/base/model.h"
#include "sdk/core/accessories.h"
#include "sdk/core/enumeration.h"
#include "sdk/core/guide_box.h"
#include "sdk/usb/accessories/lens_table.h"
#include "tests/support/usb/camera_test.h"

namespace orvex {
namespace {

constexpr uint8_t kGuideEast = 0x84;  ///< The pulse request of direction 2.

class Guiding : public CameraTest {
 protected:
  void TearDown() override { DllST4Connect(0); }

  /// `camera` as the enumeration lists it, with an ST4 port.
  CameraIdentity WithPort(const sim::UsbDevice& camera, bool port = true) {
    const std::string id = bus.IdOf(camera);
    const Model* listed = FindUsbModel(0, camera.Identity().productId);
    if (listed == nullptr) throw std::runtime_error("no model for the camera");
    models_.push_back(std::make_unique<Model>(*listed));
    if (port) models_.back()->flags |= ORVEX_FLAG_ST4;
    return {.model = models_.back().get(), .id = id};
  }

  std::optional<sim::Request> LastPulse() const {
    std::optional<sim::Request> pulse;
    for (const sim::Request& request : const_cast<SimulatedBus&>(bus).Trace().Requests()) {
      if (request.code == kGuideEast) pulse = request;
    }
    return pulse;
  }

  std::vector<std::unique_ptr<Model>> models_;
};

TEST_F(Guiding, PulseReachesTheOpenCamerasPort) {
  sim::UsbCamera& device = bus.Attach();
  OpenCamera camera = Open(device);
  EXPECT_EQ(Orvex_ST4PlusGuide(camera, 2, 1000), S_OK);
  EXPECT_EQ(LastPulse(), (sim::Request{false, kGuideEast, 33, 10}));
  EXPECT_EQ(Orvex_ST4PlusGuideState(camera), S_OK);
  EXPECT_EQ(Orvex_ST4PlusGuide(camera, ORVEX_ST4_STOP, 0), S_OK);
  EXPECT_EQ(Orvex_ST4PlusGuideState(camera), S_FALSE);
  // The codes above the stop would close the session or reset the camera.
  for (const unsigned direction : {5U, 6U, 174U - 0x82U}) {
    EXPECT_EQ(Orvex_ST4PlusGuide(camera, direction, 100), E_INVALIDARG) << direction;
  }
}

TEST_F(Guiding, GuiderIsTheFirstListedCameraWithAPortThatOpens) {
  sim::UsbCamera& first = bus.Attach();
  sim::UsbCamera& second = bus.Attach();
  EXPECT_EQ(DllST4Connect(0), 1) << "nothing to leave";
  EXPECT_EQ(DllST4PlusGuide(2, 1000), 0) << "no guider";

  CameraIdentity missing = WithPort(first);
  missing.id = "qx-9-9-0547-140a";
  const CameraIdentity withoutPort = WithPort(second, false);
  const CameraIdentity list[] = {withoutPort, missing, WithPort(first), WithPort(second)};
  ASSERT_TRUE(ConnectGuider(list));
  EXPECT_EQ(SendGuidePulse(2, 1000), S_OK);
  EXPECT_EQ(LastPulse(), (sim::Request{false, kGuideEast, 33, 10}));
  EXPECT_TRUE(IsGuidePulseRunning());
  EXPECT_EQ(DllST4PlusGuideState(), 1);
  EXPECT_EQ(DllST4PlusGuide(ORVEX_ST4_STOP, 0), S_OK);
  EXPECT_EQ(DllST4PlusGuideState(), 0);
  EXPECT_EQ(DllST4PlusGuide(6, 100), E_INVALIDARG);

  // A second connect keeps the first guider, which a camera object may open beside it.
  const CameraIdentity onlySecond[] = {WithPort(second)};
  EXPECT_TRUE(ConnectGuider(onlySecond));
  OpenCamera camera = Open(first);
  EXPECT_EQ(SendGuidePulse(2, 60), S_OK);
  EXPECT_EQ(Orvex_ST4PlusGuideState(camera), S_OK);

  EXPECT_EQ(DllST4Connect(0), 1);
  EXPECT_EQ(DllST4PlusGuideState(), 0);
  const CameraIdentity none[] = {withoutPort};
  EXPECT_FALSE(ConnectGuider(none));
}

TEST(GuideBox, PulseReportCarriesTheDirectionAndASixteenBitDuration) {
  EXPECT_EQ(MakeGuidePulse(2, 1000), (GuidePulseReport{3, 0x84, 0xE8, 0x03}));
  EXPECT_EQ(MakeGuidePulse(4, 0xFFFF), (GuidePulseReport{3, 0x86, 0xFF, 0xFF}));
  // Direction 5 and above would be the box's other requests; a longer pulse would be cut short.
  EXPECT_EQ(MakeGuidePulse(5, 10), std::nullopt);
  EXPECT_EQ(MakeGuidePulse(174, 10), std::nullopt);
  EXPECT_EQ(MakeGuidePulse(0, 0x10000), std::nullopt);
}

TEST(GuideBox, IsFoundByItsIdsInEitherCase) {
  struct Case {
    const char* path;
    bool box;
  };
  for (const Case& c : {
           Case{R"(\\?\usb#vid_10c4&pid_82cd#guide1#{05476310-0000-0000-0000-000000000000})", true},
           Case{R"(\\?\USB#VID_10C4&PID_82CD#7&1)", true},
           Case{R"(\\?\usb#vid_10c4&pid_82ce#1)", false},
           Case{R"(\\?\usb#vid_0547&pid_140a#5&2c705bfe&0&1)", false},
           Case{R"(\\.\nuvolux-0-82cd)", false},
           Case{"", false},
       }) {
    EXPECT_EQ(IsGuideBoxPath(c.path), c.box) << c.path;
  }
}

TEST(LensTable, FindsLensesByTheLow16BitsAndSelectsCalibratedCurves) {
  EXPECT_EQ(FindLens(0), nullptr);
  EXPECT_EQ(FindLens(65536), nullptr);
  ASSERT_NE(FindLens(36912 + 65536), nullptr);
  EXPECT_STREQ(FindLens(36912 + 65536)->name, "Canon EF-S 18-135mm f/3.5-5.6 IS USM");
  EXPECT_STREQ(DllLensName(4146), "Canon EF-S 18-55mm f/3.5-5.6 IS STM");
  EXPECT_EQ(DllLensName(1), nullptr);

  const LensEntry& fifty = *FindLens(241);
  ASSERT_TRUE(SelectCurve(fifty, 50));
  const std::pair<double, int> kPositions[] = {{45, 35}, {150, 3646}, {254, 4140}};
  for (const auto& [distance, position] : kPositions) {
    EXPECT_EQ(FocusPolynomial(distance, *SelectCurve(fifty, 50)), position) << distance;
  }
  EXPECT_FALSE(SelectCurve(fifty, 51));

  const LensEntry& zoom = *FindLens(4146);
  EXPECT_EQ(SelectCurve(zoom, 50)->focal, 50);
  EXPECT_EQ(SelectCurve(zoom, 53)->focal, 55);
  EXPECT_EQ(SelectCurve(zoom, 17)->focal, 18);
  // 36 falls to the 37 mm curve, which is not calibrated; past 55 there is none.
  EXPECT_FALSE(SelectCurve(zoom, 36));
  EXPECT_FALSE(SelectCurve(zoom, 56));
  EXPECT_TRUE(FindLens(50)->focals.empty());
}

}  // namespace
}  // namespace orvex
