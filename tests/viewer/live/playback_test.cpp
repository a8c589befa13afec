#include "tests/viewer/support/live/live_test.h"
#include "tests/viewer/support/test_video.h"
#include "viewer/formats/ser_writer.h"
#include "viewer/live/ser_window.h"

namespace skylarq {
namespace {

using PlaybackTest = LiveTest;

TEST_F(PlaybackTest, AVideoPlaysToItsEndStepsAndGivesWayToACamera) {
  StartLiveShell();
  ASSERT_TRUE(WriteTestVideo(TempPath("a.mp4"), "libx264"));
  shell->OpenPath(TempPath("a.mp4"));
  const auto shows = [this](int index) {
    return WaitFor([&] {
      return shell->ActiveDocument()->HasImage() && TestVideoIndex(*shell->ActiveDocument()->Image()) == index;
    });
  };
  ASSERT_TRUE(WaitFor([this] { return Live().Session() && Live().Session()->IsPaused(); }));
  EXPECT_TRUE(shows(kTestVideoFrames - 1));
  ClickButton(*Live().Window(), "Previous Frame");
  EXPECT_TRUE(shows(kTestVideoFrames - 2));
  ClickButton(*Live().Window(), "First Frame");
  EXPECT_TRUE(shows(0));
  ClickButton(*Live().Window(), "Play");
  EXPECT_TRUE(shows(kTestVideoFrames - 1));

  OpenCamera();
  EXPECT_EQ(shell->Windows().size(), 1);
  EXPECT_EQ(shell->ActiveDocument()->Kind(), FrameKind::Live);
}

/// Three flat frames of 10, 20 and 30.
void WriteSerFile(const QString& path) {
  SerWriter writer;
  ASSERT_TRUE(writer.Create(path, {.size = {8, 8}, .format = {8, BayerCode::Mono}}));
  for (const uint8_t level : {10, 20, 30}) {
    ImageDib frame = ImageDib::Create(8, 8, {8, BayerCode::Mono});
    std::ranges::fill(frame.Bytes(), level);
    ASSERT_TRUE(writer.Append(frame));
  }
  ASSERT_TRUE(writer.Finish());
}

TEST_F(PlaybackTest, ASerFileStepsPlaysAndLosesAFrame) {
  WriteSerFile(TempPath("a.ser"));
  StartLiveShell({RegisterSerFiles});
  shell->OpenPath(TempPath("a.ser"));
  const auto shows = [this](int level, const QString& position) {
    return WaitFor([&] {
      return shell->ActiveDocument()->Image()->Row(0)[0] == level && StatusText(StatusField::SerFrame) == position;
    });
  };
  EXPECT_FALSE(shell->Commands().IsEnabled("ser.previous"));
  ClickButton(*shell->ActiveWindow(), "Play");
  EXPECT_TRUE(shows(30, "3/3"));
  RunCommand("ser.previous");
  EXPECT_TRUE(shows(20, "2/3"));
  dialogs.Press("Yes");
  RunCommand("ser.delete");
  EXPECT_TRUE(shows(30, "2/2"));

  dialogs.Press("OK");
  shell->OpenPath(WriteTempFile("bad.ser", "not a sequence"));
  EXPECT_EQ(shell->Windows().size(), 1);
}

TEST_F(PlaybackTest, UndoOnASerFileLeavesTheFrameThatThePositionShows) {
  WriteSerFile(TempPath("a.ser"));
  StartLiveShell({RegisterSerFiles});
  shell->OpenPath(TempPath("a.ser"));
  const DocumentPtr document = shell->ActiveDocument();
  ASSERT_TRUE(document);
  document->SetAnnotation(kMeasureLayers, std::make_shared<int>(1), "Line");
  RunCommand("ser.last");
  ASSERT_TRUE(WaitFor([&] { return document->Image()->Row(0)[0] == 30; }));

  // Stepping back from here, or deleting this frame, must go by the frame that is on the screen.
  document->Undo();
  EXPECT_EQ(document->Image()->Row(0)[0], 30);
  EXPECT_EQ(StatusText(StatusField::SerFrame), "3/3");
  EXPECT_FALSE(document->IsImageModified());
  document->Redo();
  EXPECT_EQ(document->Image()->Row(0)[0], 30);
}

}  // namespace
}  // namespace skylarq
