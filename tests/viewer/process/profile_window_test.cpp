/*
 * Tests the profile window, which samples the picture along a line and shows, records and exports
 * the samples. Opening it puts a line tool on the canvas; the tests drag that line or set it
 * directly, then read the samples from the window and the curves from its graph. Still pictures,
 * bursts of live frames and a fake camera's deep frames serve as sources. The line tool can be
 * fetched from the canvas only after the profile command has run.
 */
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <array>

#include "tests/viewer/process/analysis_test.h"
#include "tests/viewer/support/live/gestures.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/process/profile_line.h"
#include "viewer/process/profile_window.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/live_window.h"
#include "viewer/widgets/profile_graph.h"

namespace skylarq {
namespace {

/// Black, with a white stripe ten pixels wide from column 10.
ImageDib Stripe() {
  ImageDib image = ImageDib::Create(30, 11, {24});
  // Clears every byte, row padding included, before the stripe is drawn over columns 10 to 19.
  std::ranges::fill(image.Bytes(), uint8_t{0});
  for (int y = 0; y < image.Height(); ++y) std::fill_n(image.Row(y) + 10 * 3, 10 * 3, uint8_t{255});
  return image;
}

class ProfileWindowTest : public AnalysisTest {
 protected:
  // Also used a second time while the window is open, where the command must bring back the same
  // window instead of making another.
  ProfileWindow& Profile() {
    RunCommand("process.profile");
    ProfileWindow* window = ProfileWindow::Find(*shell);
    EXPECT_TRUE(window);
    return *window;
  }
};

TEST_F(ProfileWindowTest, AProfileAcrossAWhiteStripeGivesTenWhiteSamplesInOneBlackCurve) {
  ImageWindow& window = Open(Stripe());
  // Opening the window switches to the profile tool, and closing it must bring this one back.
  const QString before = shell->ActiveTool();
  ProfileWindow& profile = Profile();
  EXPECT_EQ(shell->ActiveTool(), kProfileTool);
  // From column 4 to column 25, so the line crosses both edges of the stripe and has black on
  // either side.
  DragOnImage(window.Canvas(), {4, 5}, {25, 5});

  const pixwerk::Profile& shown = profile.Shown();
  EXPECT_EQ(shown.sampleBits, 8);
  EXPECT_EQ(std::ranges::count_if(shown.samples, [](const auto& s) { return s.luminance == 255; }), 10);
  // All samples but the ten white ones are fully black, so none is a blend of both sides of an
  // edge.
  EXPECT_EQ(std::ranges::count_if(shown.samples, [](const auto& s) { return s.red == 0; }), shown.samples.size() - 10);
  const ProfileGraphModel& graph = profile.Graph().Model();
  EXPECT_EQ(graph.Count(), static_cast<int>(shown.samples.size()));
  EXPECT_FALSE(graph.Curves().IsColour());  // luminance alone, drawn in black
  EXPECT_EQ(graph.MaxValue(), 255);

  const QString path = TempPath("profile.csv");
  ASSERT_TRUE(profile.ExportTo(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray csv = file.readAll();
  EXPECT_TRUE(csv.startsWith("index,red,green,blue,luminance\r\n"));
  // One line for the header and one for each sample.
  EXPECT_EQ(csv.count("\r\n"), shown.samples.size() + 1);

  profile.close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ProfileWindow::Find(*shell));
  EXPECT_EQ(shell->ActiveTool(), before);
  EXPECT_FALSE(std::dynamic_pointer_cast<ProfileLine>(window.Canvas().Tool()));
}

TEST_F(ProfileWindowTest, ARecordKeepsEveryLineAtTheImagesDepth) {
  ImageDib deep = ImageDib::Create(40, 20, {16});
  for (int y = 0; y < deep.Height(); ++y) std::fill_n(deep.Row<uint16_t>(y), deep.Width(), uint16_t(4000));
  ImageWindow& window = Open(std::move(deep));
  ProfileWindow& profile = Profile();
  const auto line = std::dynamic_pointer_cast<ProfileLine>(window.Canvas().Tool());
  ASSERT_TRUE(line);
  line->SetLine({0, 0}, {9, 0});
  // Both end points count: columns 0 to 9 are ten samples.
  EXPECT_EQ(profile.Shown().samples.size(), 10);
  EXPECT_EQ(profile.Shown().sampleBits, 16);
  // The axis follows the depth, 2^16 - 1, and not the highest sample, which is 4000.
  EXPECT_EQ(profile.Graph().MaxValue(), 65535);

  // The line already shown becomes the first entry of the record. The next two add 4 samples each:
  // rows 1 to 4, and the diagonal from 5 to 8, which counts one sample a step and not by its
  // length. That makes 18.
  profile.SetRecording(true);
  line->SetLine({0, 1}, {0, 4});
  line->SetLine({5, 5}, {8, 8});
  EXPECT_EQ(profile.Shown().samples.size(), 10 + 4 + 4);
  EXPECT_EQ(profile.Graph().Model().Count(), 18);
  profile.SetRecording(false);
  // With recording off, a new line replaces the whole record instead of adding to it.
  line->SetLine({0, 0}, {2, 0});
  EXPECT_EQ(profile.Shown().samples.size(), 3);
  EXPECT_EQ(profile.Shown().samples.front().luminance, 4000);
}

TEST_F(ProfileWindowTest, TheStatisticsLineIsRememberedAndThereIsOneWindow) {
  Open(Stripe());
  ProfileWindow& profile = Profile();
  EXPECT_TRUE(profile.Graph().ShowStats());  // at first
  auto* statistics = profile.findChild<QAction*>(Tr("ids_profilestatistics"));
  ASSERT_TRUE(statistics);
  // A disabled action ignores trigger(), and no line has been drawn here that would give it
  // something to show.
  statistics->setEnabled(true);
  statistics->trigger();
  EXPECT_FALSE(profile.Graph().ShowStats());
  EXPECT_EQ(kProfileStatistics.Get(), 0);
  EXPECT_EQ(&Profile(), &profile);
  profile.close();
  QCoreApplication::processEvents();
  // A new window, so the setting must come from the stored option and not from the old graph.
  EXPECT_FALSE(Profile().Graph().ShowStats());
}

TEST_F(ProfileWindowTest, LiveVideoAddsAtMostTenProfilesASecondToTheRecord) {
  ImageWindow& window =
      *dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(Stripe()), .kind = FrameKind::Live}));
  QCoreApplication::processEvents();
  ProfileWindow& profile = Profile();
  const auto line = std::dynamic_pointer_cast<ProfileLine>(window.Canvas().Tool());
  ASSERT_TRUE(line);
  // Ten profiles a second: one at most in each such while.
  constexpr int kIntervalMs = 100;
  constexpr int kSamples = 5;  // of the line, one a pixel
  line->SetLine({0, 0}, {kSamples - 1, 0});
  profile.SetRecording(true);
  ASSERT_EQ(profile.Shown().samples.size(), kSamples);
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 20; ++i) window.Document()->ShowImage(Share(Stripe()));  // a burst of frames
  // The record begins with the profile shown when recording started; taking 1 off leaves those the
  // frames added.
  const size_t profiles = profile.Shown().samples.size() / kSamples - 1;
  // The bound grows with the time the burst really took: 30 ms allow one profile, 250 ms allow
  // three. A slow machine therefore does not fail the test.
  EXPECT_LE(profiles, 1 + clock.elapsed() / kIntervalMs);
  EXPECT_GE(profiles, 1);
  // A fifth longer than the interval, so the next frame is due for certain and must add exactly
  // one profile.
  QTest::qWait(kIntervalMs + kIntervalMs / 5);
  window.Document()->ShowImage(Share(Stripe()));
  EXPECT_EQ(profile.Shown().samples.size() / kSamples - 1, profiles + 1);
}

class LiveProfileTest : public LiveTest {};

TEST_F(LiveProfileTest, ACameraSendingDeepFramesIsSampledAtItsOwnDepth) {
  StartLiveShell({RegisterProcessAnalysis});
  LiveSession& session = OpenCamera();
  constexpr int kBits = 12;
  constexpr std::array<uint16_t, 3> kBlueGreenRed{1000, 2000, 4000};
  const QSize size = Fake().geometry.FrameSize();
  // Three samples of 12 bits make 36 bits a pixel, each sample stored in a uint16_t.
  ImageDib deep = ImageDib::Create(size.width(), size.height(), {3 * kBits});
  for (int y = 0; y < deep.Height(); ++y) {
    uint16_t* row = deep.Row<uint16_t>(y);
    for (int x = 0; x < deep.Width(); ++x) std::ranges::copy(kBlueGreenRed, row + 3 * x);
  }
  // The frame for the screen is flat at 0, so the values checked below can only come from the deep
  // frame.
  const SharedImage shown = FlatImage(size, 0);
  Fake().Deliver({.image = shown, .deep = Share(std::move(deep)), .info = kavrel::DescribeFrame(*shown, 0)});
  ASSERT_TRUE(WaitFor([&] { return session.CurrentFrame().deep != nullptr; }));

  RunCommand("process.profile");
  ProfileWindow* profile = ProfileWindow::Find(*shell);
  ASSERT_TRUE(profile);
  const auto line = std::dynamic_pointer_cast<ProfileLine>(Live().Window()->Canvas().Tool());
  ASSERT_TRUE(line);
  line->SetLine({0, 0}, {4, 0});
  const pixwerk::Profile& sampled = profile->Shown();
  EXPECT_EQ(sampled.sampleBits, kBits);
  ASSERT_EQ(sampled.samples.size(), 5);
  // The row is written in the order blue, green, red, so red is the last of the three.
  EXPECT_EQ(sampled.samples.front().red, kBlueGreenRed[2]);
  EXPECT_EQ(sampled.samples.back().blue, kBlueGreenRed[0]);
  EXPECT_EQ(profile->Graph().Model().MaxValue(), (1 << kBits) - 1);

  // A camera that sends no deep frame is sampled as it is shown.
  Fake().Deliver();
  ASSERT_TRUE(WaitFor([&] { return session.CurrentFrame().deep == nullptr; }));
  // Set again to the same place, so that the line is sampled afresh from the frame without a deep
  // image.
  line->SetLine({0, 0}, {4, 0});
  EXPECT_EQ(profile->Shown().sampleBits, 8);
  EXPECT_EQ(profile->Graph().Model().MaxValue(), 255);
}

}  // namespace
}  // namespace skylarq
