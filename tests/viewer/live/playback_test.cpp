/*
 * Plays recorded files in the live windows: an encoded video through a session, and frame
 * sequences through a window of their own. The test files are written first, with pictures that
 * give away their index or level, so each check can tell which frame is on the screen. Playing and
 * stepping finish later, hence the waits for both picture and position. Answers to dialogs are
 * queued before the command that asks.
 */
#include <QSpinBox>
#include <QTest>

#include "tests/viewer/support/live/live_test.h"
#include "tests/viewer/support/test_video.h"
#include "viewer/formats/ser_writer.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/live/ser_window.h"

namespace skylarq {
namespace {

using PlaybackTest = LiveTest;

TEST_F(PlaybackTest, AVideoPlaysToItsEndStepsAndGivesWayToACamera) {
  StartLiveShell();
  ASSERT_TRUE(WriteTestVideo(TempPath("a.mp4"), "libx264"));
  shell->OpenPath(TempPath("a.mp4"));
  const auto shows = [this](int index) {
    // The document may have no image yet when polling starts, so that is asked before the index is
    // read from the picture.
    return WaitFor([&] {
      return shell->ActiveDocument()->HasImage() && TestVideoIndex(*shell->ActiveDocument()->Image()) == index;
    });
  };
  // An opened video plays without being asked and pauses at its end, so the last frame is the
  // first one checked.
  ASSERT_TRUE(WaitFor([this] { return Live().Session() && Live().Session()->IsPaused(); }));
  EXPECT_TRUE(shows(kTestVideoFrames - 1));
  ClickButton(*Live().Window(), "Previous Frame");
  EXPECT_TRUE(shows(kTestVideoFrames - 2));
  ClickButton(*Live().Window(), "First Frame");
  EXPECT_TRUE(shows(0));
  ClickButton(*Live().Window(), "Play");
  // Play is pressed on the first frame, so reaching the last again shows that a finished video can
  // be played once more.
  EXPECT_TRUE(shows(kTestVideoFrames - 1));

  OpenCamera();
  // The camera takes over from the video: there is still one window, and its document is now live.
  EXPECT_EQ(shell->Windows().size(), 1);
  EXPECT_EQ(shell->ActiveDocument()->Kind(), FrameKind::Live);
}

/// Three flat frames of 10, 20 and 30.
void WriteSerFile(const QString& path) {
  // Nothing is returned, because the fatal assertions used here need a function without a result.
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
      // Picture and status text must agree at the same moment; either alone might be ahead of the
      // other.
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
  // Deleting the second of three frames brings the third into its place, so 30 is now shown as
  // "2/2".
  EXPECT_TRUE(shows(30, "2/2"));

  dialogs.Press("OK");
  shell->OpenPath(WriteTempFile("bad.ser", "not a sequence"));
  // A file that cannot be read gives a message and no window, and leaves the one that is open.
  EXPECT_EQ(shell->Windows().size(), 1);
}

// A plain box would keep 1 of the 12 typed for three frames, and go to the first.
TEST_F(PlaybackTest, GoingToAFrameBeyondTheLastIsRefusedWithTheRangeAndAskedAgain) {
  WriteSerFile(TempPath("a.ser"));
  StartLiveShell({RegisterSerFiles});
  shell->OpenPath(TempPath("a.ser"));
  ASSERT_TRUE(WaitFor([&] { return StatusText(StatusField::SerFrame) == "1/3"; }));
  const auto type = [](QDialog& dialog, const char* text) {
    auto* number = dialog.findChild<QSpinBox*>();
    number->setFocus();
    // Selects the old number, so that the typed one replaces it and is not added to it.
    number->selectAll();
    QTest::keyClicks(number, text);
  };
  dialogs.Then([&](QDialog& dialog) {
    type(dialog, "12");
    dialogs.Press("OK");
    // The OK queued above answers the message about the range, which this call brings up. The
    // dialog itself must stay open with the number as typed, and the second accept, with 2, closes
    // it.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "asked again";
    EXPECT_EQ(dialog.findChild<QSpinBox*>()->text(), "12") << "with the number typed";
    type(dialog, "2");
    dialog.accept();
  });
  ASSERT_TRUE(shell->Commands().IsEnabled("ser.goto"));
  RunCommand("ser.goto");
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages().value(0), Tr("ids_intminmax", 1, 3));
  EXPECT_TRUE(WaitFor([&] { return StatusText(StatusField::SerFrame) == "2/3"; }));
}

/// Reads a frame, but throws for the last, as a library might.
LoadedImage ReadAllButTheLast(const SerSequence& sequence, int index) {
  // Indexes count from 0, so with three frames it is index 2 that throws.
  if (index == sequence.FrameCount() - 1) throw std::runtime_error("broken");
  return sequence.ReadFrame(index);
}

// Playback stops at a read that throws and says why, each time it stops there.
TEST_F(PlaybackTest, ASerReadThatThrowsStopsPlaybackWithAWordEachTime) {
  const QString path = TempPath("a.ser");
  WriteSerFile(path);
  StartLiveShell({RegisterSerFiles});
  const auto sequence = std::make_shared<SerSequence>();
  ASSERT_TRUE(sequence->Open(path));
  LoadedImage first = sequence->ReadFrame(0);
  const DocumentPtr document =
      MakeDocument({.image = Share(std::move(first.image)), .path = path, .kind = FrameKind::SerFile});
  // The window is built by hand, not through the shell's file opening, so that it can be given the
  // reader that throws. The document already holds the first frame, as it would after opening.
  auto owned = std::make_unique<SerWindow>(*shell, document, sequence, ReadAllButTheLast);
  // Kept because ownership moves to the shell; it is valid for as long as the shell keeps the
  // window.
  SerWindow& window = *owned;
  shell->AddWindow(std::move(owned));
  const QString told = Tr("ids_serreadfail", path, FileStatus{FileError::Unexpected}.Text());
  for (int play = 1; play <= 2; ++play) {
    dialogs.Press("OK");
    ASSERT_TRUE(ClickButton(window, "Play")) << "play " << play;
    ASSERT_TRUE(WaitFor([&] { return dialogs.IsDone() && !window.IsBusy(); })) << "play " << play;
    // Index 1 is the second frame, the last that could be read. The wanted frame falls back to it
    // as well and does not stay at 2.
    EXPECT_EQ(window.ShownFrame(), 1) << "play " << play;
    EXPECT_EQ(window.WantedFrame(), 1) << "play " << play;
    // One message after the first play and two after the second, each with the same text.
    EXPECT_EQ(dialogs.Messages(), QStringList(play, told));
  }
}

TEST_F(PlaybackTest, UndoOnASerFileLeavesTheFrameThatThePositionShows) {
  WriteSerFile(TempPath("a.ser"));
  StartLiveShell({RegisterSerFiles});
  shell->OpenPath(TempPath("a.ser"));
  const DocumentPtr document = shell->ActiveDocument();
  ASSERT_TRUE(document);
  // Makes a step that can be undone while the first frame, of level 10, is showing.
  document->SetAnnotation(kMeasureLayers, std::make_shared<int>(1), "Line");
  RunCommand("ser.last");
  ASSERT_TRUE(WaitFor([&] { return document->Image()->Row(0)[0] == 30; }));

  // Stepping back from here, or deleting this frame, must go by the frame that is on the screen.
  document->Undo();
  // Undo takes back the drawing only. Had it brought back the picture of that time, this would be
  // 10 while the position still said "3/3".
  EXPECT_EQ(document->Image()->Row(0)[0], 30);
  EXPECT_EQ(StatusText(StatusField::SerFrame), "3/3");
  EXPECT_FALSE(document->IsImageModified());
  document->Redo();
  EXPECT_EQ(document->Image()->Row(0)[0], 30);
}

}  // namespace
}  // namespace skylarq
