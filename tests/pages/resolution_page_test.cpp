/*
 * Checks the resolution pages, which come in kinds with different numbers of video and still
 * radios. A page is connected, then activated to read the camera, and clicks change nothing but
 * the page until Apply writes the choice. The fake camera logs the writes in order, marked 'v' for
 * video and 's' for still, so the tests can check both what was written and what was held back.
 */
#include "pages/resolution_page.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvex::pages {
namespace {

class FakeResolutions final : public ResolutionPort {
 public:
  std::optional<unsigned> VideoIndex() override { return video; }
  std::optional<std::pair<int, int>> VideoSize(unsigned index) override {
    // An index past the list has no size, which lets a test give a page more radios than the
    // camera has resolutions.
    if (index >= sizes.size()) return std::nullopt;
    return sizes[index];
  }
  int SetVideoIndex(unsigned index) override {
    // Logged before the refusal, so an attempt that fails can be seen too.
    writes.push_back({'v', index});
    if (refuseVideo) return refuseVideo;
    video = index;
    return 0;
  }
  std::optional<unsigned> StillIndex() override { return still; }
  int StillCount() override { return stills; }
  int SetStillIndex(unsigned index) override {
    writes.push_back({'s', index});
    still = index;
    return 0;
  }

  std::vector<std::pair<int, int>> sizes{{3840, 2160}, {1920, 1080}};
  unsigned video = 0;
  unsigned still = 0;
  int stills = 2;
  int refuseVideo = 0;
  std::vector<std::pair<char, unsigned>> writes;
};

TEST(ResolutionPage, LabelsEachRadioFromTheVideoListAndAppliesOnEveryApply) {
  FakeResolutions camera;
  camera.video = 1;
  ResolutionPage page(camera, ResolutionPageKind::Size30);
  page.Connect();
  page.Activate();
  // A radio whose size cannot be read shows zeros.
  EXPECT_EQ(page.Captions(), (std::vector<std::string>{"3840 * 2160", "1920 * 1080", "0 * 0"}));
  EXPECT_EQ(page.Preview(), 1);
  EXPECT_EQ(page.Apply(), 0);
  page.ClickPreview(0);
  EXPECT_TRUE(camera.writes.size() == 1 && camera.video == 1) << "nothing written before Apply";
  EXPECT_EQ(page.Apply(), 0);
  // The first Apply wrote index 1 although nothing had been changed: Apply does not compare with
  // the camera first.
  EXPECT_EQ(camera.writes, (std::vector<std::pair<char, unsigned>>{{'v', 1}, {'v', 0}}));
}

TEST(ResolutionPage, TellsARefusedResolutionAndWritesNoStillAfterIt) {
  FakeResolutions camera;
  ResolutionPage page(camera, ResolutionPageKind::Size22);
  page.Connect();
  page.Activate();
  page.ClickPreview(1);
  page.ClickStill(1);
  camera.refuseVideo = -2147220988;  // the pin is connected
  EXPECT_EQ(page.Apply(), camera.refuseVideo);
  // The video resolution goes first, and its error ends Apply, so there is no 's' entry.
  EXPECT_EQ(camera.writes, (std::vector<std::pair<char, unsigned>>{{'v', 1}}));
  camera.refuseVideo = 0;
  // The refused choice is still held by the page, so a second Apply needs no new clicks.
  EXPECT_EQ(page.Apply(), 0);
  EXPECT_EQ(camera.still, 1u);
}

TEST(ResolutionPage, TheOnlyResolutionIsAlwaysTheFirst) {
  FakeResolutions camera;
  camera.video = 3;
  ResolutionPage page(camera, ResolutionPageKind::Size10);
  page.Connect();
  // This page was never activated and the camera reports index 3, but with one radio the index
  // written is always 0.
  EXPECT_EQ(page.Apply(), 0);
  EXPECT_EQ(camera.video, 0u);
}

TEST(ResolutionPage, WithOneStillTheSecondStillFollowsTheSecondVideoResolution) {
  FakeResolutions camera;
  // The camera counts one still resolution and yet reports still index 1, while its video index is
  // 0.
  camera.stills = 1;
  camera.still = 1;
  ResolutionPage page(camera, ResolutionPageKind::Size22);
  page.Connect();
  page.Activate();
  // Checked but disabled, until the second video resolution is chosen.
  EXPECT_EQ(page.Still(), 1);
  EXPECT_FALSE(page.StillEnabled(1));
  page.ClickPreview(0);
  // Choosing the first video resolution also takes the still back to the first, since the second
  // is not available there.
  EXPECT_EQ(page.Still(), 0);
  page.ClickStill(1);
  // The click on the disabled radio is ignored.
  EXPECT_EQ(page.Still(), 0);
  page.ClickPreview(1);
  EXPECT_TRUE(page.StillEnabled(1));
  page.ClickStill(1);
  EXPECT_EQ(page.Still(), 1);

  // Activated at the second video resolution, the still goes to the first.
  camera.video = 1;
  ResolutionPage again(camera, ResolutionPageKind::Size22);
  again.Connect();
  again.Activate();
  // The camera still reports still index 1, as nothing was applied, so it is the activation that
  // resets the choice.
  EXPECT_EQ(again.Still(), 0);
  EXPECT_TRUE(again.StillEnabled(1));
}

}  // namespace
}  // namespace orvex::pages
