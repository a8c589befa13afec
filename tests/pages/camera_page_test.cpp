/*
 * Checks how CameraPage turns camera lists, events and user choices into calls on a CameraPort,
 * and what its lists and buttons then show. Relist feeds in the cameras found and may open one;
 * the opened and read-values events refill the resolution lists from the port. The zoom helpers
 * are free functions and are tested without a page. The port's fields are both the camera's state
 * and the record that the tests compare.
 */
#include "pages/camera_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orvex::pages {
namespace {

using testing::ElementsAre;

/// A camera behind the page, recording what the page asks of it.
class FakePort final : public CameraPort {
 public:
  bool IsOpen() const override { return !open.empty(); }
  bool Open(const CameraEntry& camera) override {
    // Recorded ahead of the refusal check, so a failed attempt shows up in opens as well.
    opens.push_back(camera.id);
    if (camera.id == refused) return false;
    open = camera.id;
    return true;
  }
  std::vector<Resolution> VideoResolutions() override { return video; }
  std::vector<Resolution> StillResolutions() override { return stills; }
  std::optional<unsigned> VideoIndex() override { return videoIndex; }
  std::optional<unsigned> StillIndex() override { return stillIndex; }
  void PutStillIndex(unsigned index) override { stillIndex = index; }
  bool SetVideoResolution(unsigned index) override {
    // Reports false when nothing changes. An empty videoIndex equals no number, so the first
    // choice after it is always taken.
    if (videoIndex == index) return false;
    videoIndex = index;
    return true;
  }
  void SetZoom(int numerator, int denominator) override { zooms.emplace_back(numerator, denominator); }

  std::string open;
  std::string refused;
  std::vector<std::string> opens;
  std::vector<Resolution> video{{2448, 2048}, {1216, 1018}};
  std::vector<Resolution> stills;
  std::optional<unsigned> videoIndex = 0;
  std::optional<unsigned> stillIndex = 0;
  std::vector<std::pair<int, int>> zooms;
};

const std::vector<CameraEntry> kTwo{{"a", "First"}, {"b", "Second"}};

TEST(CameraPage, OpensTheFirstCameraOnceAndReopensTheOpenedOneWhenItComesBack) {
  FakePort port;
  CameraPage page(port);
  page.Relist({});
  EXPECT_EQ(page.Cameras().selected, -1);
  page.Relist(kTwo);
  page.Relist(kTwo);  // Unchanged: nothing happens.
  EXPECT_THAT(page.Cameras().items, ElementsAre("First", "Second"));
  EXPECT_THAT(port.opens, ElementsAre("a"));
  page.SelectCamera(1);
  EXPECT_THAT(port.opens, ElementsAre("a", "b"));
  // It goes away: the selection is cleared and nothing opened, until it is listed again.
  port.open.clear();
  // Only camera a is left, yet it is not opened in place of b. The page remembers b, and listing
  // both again opens b a second time, which gives a, b, b.
  page.Relist(std::vector<CameraEntry>{kTwo[0]});
  EXPECT_EQ(page.Cameras().selected, -1);
  page.Relist(kTwo);
  EXPECT_EQ(page.Cameras().selected, 1);
  EXPECT_THAT(port.opens, ElementsAre("a", "b", "b"));
}

TEST(CameraPage, KeepsNoMoreCamerasThanTheListHolds) {
  FakePort port;
  CameraPage page(port);
  std::vector<CameraEntry> many(300);
  // The ids are all different, so the list is shortened by its limit and not by merging equal
  // cameras.
  for (size_t index = 0; index < many.size(); ++index) many[index] = {std::to_string(index), "Camera"};
  page.Relist(many);
  EXPECT_EQ(page.Cameras().items.size(), CameraPage::kMaxCameras);
}

TEST(CameraPage, LetsTheSnapListFollowTheLiveListWithoutStillResolutions) {
  FakePort port;
  CameraPage page(port);
  page.Relist(kTwo);
  page.OnEvent(kOpened);
  EXPECT_THAT(page.Snap().items, ElementsAre("2448 * 2048", "1216 * 1018"));
  // With no still resolutions the snap list copies the live one and cannot be changed by itself;
  // selecting live item 1 moves it to 1 too.
  EXPECT_FALSE(page.Snap().enabled);
  page.SelectLive(1);
  EXPECT_EQ(page.Snap().selected, 1);

  port.stills = {{4000, 3000}};
  port.stillIndex = std::nullopt;  // A failed read selects the first.
  page.OnEvent(kReadValues);
  EXPECT_THAT(page.Snap().items, ElementsAre("4000 * 3000"));
  EXPECT_EQ(page.Snap().selected, 0);
  page.OnEvent(kStillBegins);
  // Joined with or, so a single control left enabled during the still fails the check. The
  // counterpart below uses and, so that all four must come back.
  EXPECT_FALSE(page.SnapButtonEnabled() || page.Live().enabled || page.Snap().enabled || page.ZoomEnabled());
  page.OnEvent(kStillEnded);
  EXPECT_TRUE(page.SnapButtonEnabled() && page.Live().enabled && page.Snap().enabled && page.ZoomEnabled());
  page.OnEvent(kClosed);
  EXPECT_FALSE(page.SnapButtonEnabled());
}

TEST(CameraPage, ReadsTypedZoomsAndIgnoresOthers) {
  // Typed zooms are percentages held in thousandths: 33.3 becomes 333 / 1000, with blanks and the
  // percent sign optional. 0.01 is a valid number but amounts to 0.1 thousandths, which leaves a
  // numerator of 0, so it is ignored like 0 itself.
  const struct {
    const char* text;
    std::optional<std::pair<int, int>> zoom;
  } cases[] = {
      {"75 %", std::pair{750, 1000}},
      {"150", std::pair{1500, 1000}},
      {" 33.3% ", std::pair{333, 1000}},
      {"75x", std::nullopt},
      {"0", std::nullopt},
      {"%", std::nullopt},
      {"", std::nullopt},
      {"0.01", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseZoom(c.text), c.zoom) << c.text;
  FakePort port;
  CameraPage page(port);
  page.EnterZoom("50");  // No camera: nothing.
  page.Relist(kTwo);
  page.EnterZoom("0");
  page.EnterZoom("50");
  page.SelectZoom(7, {}, {});
  // Fit takes the tighter side: 800 / 2448 is 32.6 % and 600 / 2048 is 29.2 %, so the zoom is 29 /
  // 100. Rounding up would make the picture larger than the window.
  page.SelectZoom(kZoomFit, {2448, 2048}, {800, 600});
  EXPECT_THAT(port.zooms, ElementsAre(std::pair{500, 1000}, std::pair{150, 100}, std::pair{29, 100}));
}

TEST(CameraPage, ShowsTheZoomAsAListItemOrAsText) {
  FakePort port;
  CameraPage page(port);
  // Compared as a ratio: 3 / 2 is the 150 / 100 of list item 7. A zoom that is not in the list
  // gives item -1 and is shown as text with at most one decimal.
  page.ShowZoom(3, 2);
  EXPECT_EQ(page.ZoomItem(), 7);
  page.ShowZoom(1, 3);
  EXPECT_EQ(page.ZoomItem(), -1);
  EXPECT_EQ(page.ZoomText(), "33.3%");
  page.ShowZoom(2, 3);
  EXPECT_EQ(page.ZoomText(), "66.7%");
  page.ShowZoom(3, 4);
  EXPECT_EQ(page.ZoomText(), "75%");
}

TEST(CameraPage, StepsTheZoomWithTheWheel) {
  EXPECT_EQ(WheelZoomStep(100, 100, true), 150);
  EXPECT_EQ(WheelZoomStep(100, 100, false), 80);
  // A zoom between two steps, such as the 29 that a fit produces, moves to the next step and not
  // by a fixed amount.
  EXPECT_EQ(WheelZoomStep(29, 100, true), 33);
  EXPECT_EQ(WheelZoomStep(400, 100, true), std::nullopt);
  EXPECT_EQ(WheelZoomStep(10, 100, false), std::nullopt);
}

TEST(CameraPage, KeepsTheZoomBetweenATenthAndTenTimes) {
  EXPECT_EQ(ClampZoom(150, 100), (std::pair{150, 100}));
  // Too large a zoom keeps its denominator and gets a new numerator, 1000 / 100. Too small a zoom
  // keeps its numerator and gets a new denominator: 5 / 50 is exactly a tenth.
  EXPECT_EQ(ClampZoom(5000, 100), (std::pair{1000, 100}));
  EXPECT_EQ(ClampZoom(5, 100), (std::pair{5, 50}));
}

}  // namespace
}  // namespace orvex::pages
