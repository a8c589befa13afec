/*
 * Drives the two frame rate pages with events and slider moves on a fake camera that the test
 * shares with the page. The test can therefore change the camera between events and see whether
 * the page reads it again.
 */
#include "pages/frame_rate_pages.h"

#include <gtest/gtest.h>

#include "tests/pages/fake_sensor.h"

namespace orvex::pages {
namespace {

TEST(SpeedPage, SetsTheLevelUnlessTheCameraHasAPreciseRate) {
  FakeSensor camera;
  camera.maxSpeed = 3;
  camera.speed = 2;
  SpeedPage page(camera);
  page.OnEvent(kOpened);
  EXPECT_EQ(page.Slider().max, 3);
  EXPECT_EQ(page.Slider().position, 2);
  // The camera receives 1, the low byte of 0x101, while the slider keeps the whole value.
  page.Move(0x101);
  EXPECT_EQ(camera.speed, 1);
  camera.options[kOptionRate] = 100;
  camera.speed = 3;
  page.OnEvent(kReadValues);
  // With a rate option of 100, reading the values leaves the slider alone instead of moving it to
  // speed 3.
  EXPECT_EQ(page.Slider().position, 0x101);
}

TEST(PrecisePage, ShowsTheRangeAndRateInTenthsAndRereadsWhenTheModesChange) {
  FakeSensor camera;
  camera.options = {{kOptionRateLowest, 10}, {kOptionRateHighest, 450}, {kOptionRate, 300}, {kOptionBandwidth, 90}};
  PrecisePage page(camera);
  EXPECT_EQ(page.Bandwidth().min, 1);
  EXPECT_EQ(page.Bandwidth().max, 100);
  page.OnEvent(kOpened);
  EXPECT_EQ(page.RangeText(), "[1.0, 45.0]");
  EXPECT_EQ(page.RateText(), "30.0");
  EXPECT_EQ(page.BandwidthText(), "90");
  page.MoveRate(123);
  EXPECT_EQ(camera.options[kOptionRate], 123);
  EXPECT_EQ(page.RateText(), "12.3");
  for (const int event : {int{kFormatChanged}, kSamplingChanged, kLowNoiseChanged}) {
    // A different maximum for each event proves that this very event caused the reread.
    camera.options[kOptionRateHighest] = 200 + event;
    page.OnEvent(event);
    EXPECT_EQ(page.Rate().max, 200 + event) << event;
  }
  // Less bandwidth lowers the highest rate.
  camera.options.erase(kOptionRateLowest);
  camera.options[kOptionRateHighest] = 150;
  page.MoveBandwidth(40);
  EXPECT_EQ(camera.options[kOptionBandwidth], 40);
  EXPECT_EQ(page.BandwidthText(), "40");
  // Without a stored lowest rate the range starts at one tenth, and moving the bandwidth alone
  // rereads the highest rate.
  EXPECT_EQ(page.RangeText(), "[0.1, 15.0]");
}

}  // namespace
}  // namespace orvex::pages
