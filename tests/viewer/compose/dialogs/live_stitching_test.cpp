#include <QFile>
#include <QMessageBox>
#include <algorithm>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/app/frame/window_closer.h"
#include "viewer/base/settings.h"
#include "viewer/base/zoom.h"
#include "viewer/compose/compose.h"
#include "viewer/compose/live_canvas.h"
#include "viewer/compose/live_composition.h"
#include "viewer/compose/live_inset.h"
#include "viewer/compose/live_settings.h"
#include "viewer/compose/picture_choice.h"
#include "viewer/document/live_session.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixwerk/views.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/image_window.h"

namespace skylarq {
namespace {

class LiveStitchingTest : public LiveTest {
 protected:
  /// Starts live stitching on the camera and waits until a frame is placed.
  LiveStitching& StitchOneFrame() {
    RunCommand("image.stitch");
    LiveStitching& live = shell->Service<LiveStitching>();
    EXPECT_TRUE(live.On());
    EXPECT_TRUE(WaitFor([&] {
      Fake().Deliver(128);
      return live.Canvas() && !live.Canvas()->Extent().isEmpty();
    }));
    return live;
  }
};

/// What the camera sees of a large specimen with the stage at `at`.
kavrel::Frame ViewAt(const cv::Mat& specimen, QSize size, cv::Point at) {
  ImageDib image = ImageDib::Create(size.width(), size.height(), {24});
  specimen(cv::Rect(at, cv::Size(size.width(), size.height()))).copyTo(pixwerk::MatView(image));
  return {.image = Share(std::move(image))};
}

TEST_F(LiveStitchingTest, StageMovesGrowTheCanvasAndClosingTheCameraKeepsIt) {
  StartLiveShell({RegisterCompose});
  LiveSession& session = OpenCamera();
  const QSize size = NextFrame().image->Size();
  cv::Mat specimen(size.height() * 3, size.width() * 3, CV_8UC3);
  cv::RNG random(2);
  random.fill(specimen, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::GaussianBlur(specimen, specimen, cv::Size(0, 0), 3);

  RunCommand("image.stitch");
  LiveStitching& live = shell->Service<LiveStitching>();
  ASSERT_TRUE(live.On());
  EXPECT_TRUE(session.IsDoing(Activity::Stitching));
  EXPECT_FALSE(shell->Commands().IsEnabled("image.edf")) << "one live composition at a time";

  // The engine drops frames while it is busy, so each view is shown until the canvas has grown by it. The search runs
  // on reduced frames, so a place may be a few pixels off.
  constexpr int kTolerance = 4;
  const int step = size.width() / 8;
  // While it runs, the window scrolls over the picture's extent, which the canvas reads from as it paints.
  const auto extent = [&] {
    auto* window = live.Document() ? qobject_cast<ImageWindow*>(shell->Windows().back()) : nullptr;
    return window ? window->Canvas().View().ImageSize() : QSize();
  };
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(WaitFor([&] {
      Fake().Deliver(ViewAt(specimen, size, {size.width() + i * step, size.height()}));
      return extent().width() >= size.width() + i * step - kTolerance;
    })) << i;
  }
  const DocumentPtr canvas = live.Document();
  EXPECT_EQ(canvas->Kind(), FrameKind::LiveStitch);
  EXPECT_FALSE(canvas->CanEdit()) << "the next frame would undo an edit";
  const QString shownSize = shell->StatusOf(*shell->Windows().back(), StatusField::Size).text;
  EXPECT_TRUE(shownSize.startsWith(QString::number(extent().width()) + ' ')) << "the canvas's size: " << shownSize;
  EXPECT_NEAR(extent().width(), size.width() + 3 * step, kTolerance);
  EXPECT_NEAR(extent().height(), size.height(), kTolerance);
  EXPECT_EQ(StatusText(StatusField::Quality).isEmpty(), false) << "the state of the last frame shows";
  const char* icon = shell->Windows().back()->Status(StatusField::Quality).icon;
  ASSERT_NE(icon, nullptr) << "with an icon of its own";
  EXPECT_TRUE(QFile::exists(QString(":/icons/%1.svg").arg(icon))) << icon;
  EXPECT_TRUE(StatusText(StatusField::Size).startsWith(QString::number(extent().width()))) << "the canvas's size";
  auto& window = *qobject_cast<ImageWindow*>(shell->Windows().back());
  EXPECT_NE(window.Canvas().FindOverlay<LiveCanvas>(), nullptr);
  const QImage shown = window.Canvas().viewport()->grab().toImage();
  const QRect picture = window.Canvas().View().ImageRect() & shown.rect();
  ASSERT_FALSE(picture.isEmpty());
  const QRgb middle = shown.pixel(picture.center());
  EXPECT_NE(middle, window.Canvas().palette().color(QPalette::Dark).rgb()) << "the canvas paints the picture";

  // While it runs, its window holds no picture for other commands, and focus stacking stays out of it: the frame it
  // opened on is not the panorama, and saving it would pass for saving that.
  EXPECT_FALSE(canvas->HasImage());
  EXPECT_TRUE(OpenPictures(*shell, [](const ImageDib&) { return true; }).isEmpty());
  ImageDib other = ImageDib::Create(size.width(), size.height(), {24});
  for (int i = 0; i < 2; ++i) shell->OpenImageWindow({.image = Share(other.Clone())});
  shell->ActivateWindow(window);
  shell->Commands().Update();
  EXPECT_FALSE(shell->Commands().IsEnabled("image.edf")) << "not in the live stitching window";
  EXPECT_EQ(OpenPictures(*shell, [](const ImageDib&) { return true; }).size(), 2);

  // Frozen, the picture holds while the live frame is still drawn where the last one went.
  RunCommand("image.edffreeze");
  ASSERT_TRUE(live.Frozen());
  QTest::qWait(200);  // for a frame that was on its way before
  const QSize held = extent();
  for (int i = 0; i < 5; ++i) Fake().Deliver(ViewAt(specimen, size, {size.width() + 4 * step, size.height()}));
  QTest::qWait(300);
  EXPECT_EQ(extent(), held) << "frozen";
  RunCommand("image.edffreeze");
  EXPECT_FALSE(live.Frozen());

  Setting<int>("Settings/CaptureDPI").Set(300);
  RunCommand("camera.close");
  EXPECT_FALSE(live.On());
  EXPECT_EQ(window.Canvas().FindOverlay<LiveCanvas>(), nullptr);
  ASSERT_NE(canvas->Image(), nullptr);
  EXPECT_EQ(canvas->Image()->Density(), QSize(11811, 11811)) << "300 dots per inch";
  ASSERT_NE(canvas->Image(), nullptr);
  EXPECT_NEAR(canvas->Image()->Width(), size.width() + 3 * step, kTolerance) << "the window keeps the whole picture";
  EXPECT_EQ(canvas->Kind(), FrameKind::Image);
  EXPECT_TRUE(canvas->CanEdit());
  EXPECT_TRUE(canvas->NeedsSave());
  EXPECT_EQ(shell->Windows().size(), 3);
}

TEST_F(LiveStitchingTest, OnTheCamerasWindowEachLiveCompositionKeepsOutTheOther) {
  StartLiveShell({RegisterCompose});
  OpenCamera();
  NextFrame();
  // Pictures that either command could join, were the camera's window not in front.
  for (int i = 0; i < 2; ++i) shell->OpenImageWindow({.image = Share(ImageDib::Create(64, 48, {24}))});
  struct Case {
    const char* running;
    const char* other;
  };
  for (const Case& c : {Case{"image.edf", "image.stitch"}, Case{"image.stitch", "image.edf"}}) {
    shell->ActivateWindow(*shell->LiveWindow());
    RunCommand(c.running);
    shell->ActivateWindow(*shell->LiveWindow());
    EXPECT_FALSE(shell->Commands().Run(c.other)) << c.other << " while " << c.running << " runs";
    EXPECT_EQ(shell->ActiveWindow(), shell->LiveWindow()) << "nothing opened";
    RunCommand(c.running);  // stops it
  }
}

TEST_F(LiveStitchingTest, NeitherItNorLiveFocusStackingStartsWhileTheCameraRecordsBroadcastsOrWaitsForAStill) {
  StartLiveShell({RegisterCompose});
  OpenCamera();
  NextFrame();
  LiveSession& session = *shell->Service<LiveVideo>().Session();
  for (const Activity busy : {Activity::Recording, Activity::BatchRecording, Activity::TimeLapse,
                              Activity::Broadcasting, Activity::StillPending}) {
    shell->ActivateWindow(*shell->LiveWindow());
    session.SetActivity(busy, true);
    EXPECT_FALSE(shell->Commands().Run("image.stitch")) << static_cast<int>(busy);
    EXPECT_FALSE(shell->Service<LiveStitching>().On()) << static_cast<int>(busy);
    EXPECT_FALSE(shell->Commands().Run("image.edf")) << static_cast<int>(busy);
    EXPECT_FALSE(shell->Service<LiveFocusStacking>().On()) << static_cast<int>(busy);
    session.SetActivity(busy, false);
  }
  shell->ActivateWindow(*shell->LiveWindow());
  RunCommand("image.stitch");
  EXPECT_TRUE(shell->Service<LiveStitching>().On()) << "it starts once the camera is free";
  RunCommand("image.stitch");
}

TEST_F(LiveStitchingTest, OpensAtOnceBeforeTheFirstFrameAndWithoutAutoCropKeepsTheWholeCanvas) {
  StartLiveShell({RegisterCompose});
  LiveSession& session = OpenCamera();
  const QSize size = session.Geometry().FrameSize();
  RunCommand("image.stitch");
  LiveStitching& live = shell->Service<LiveStitching>();
  ASSERT_TRUE(live.On());
  ASSERT_NE(live.Document(), nullptr) << "the window opens at once";
  const Zoom roomy = ComputeFitZoom(2 * size, shell->WorkArea(), true);
  ASSERT_LT(roomy, ComputeFitZoom(size, shell->WorkArea(), true)) << "a work area that shows the difference";
  EXPECT_EQ(shell->ActiveWindow()->CurrentZoom(), roomy) << "room for the panorama to grow";
  const qsizetype windows = shell->Windows().size();
  // As no frame has come yet, it shows the video's size of the canvas's background, as the settings choose it.
  for (const auto& [background, level] : {std::pair{0, 0}, {1, 255}, {2, 128}}) {
    SCOPED_TRACE(background);
    if (!live.On()) {
      kLiveBackground.Set(background);
      RunCommand("image.stitch");
      ASSERT_TRUE(live.On());
    }
    const SharedImage opening = live.Document()->Image();
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->Size(), size);
    EXPECT_TRUE(std::ranges::all_of(opening->Bytes(), [level](uint8_t sample) { return sample == level; }));

    // Stopped before a frame was placed, it has nothing to keep: the window goes, without asking.
    RunCommand("image.stitch");
    EXPECT_FALSE(live.On());
    ASSERT_TRUE(WaitFor([&] { return shell->Windows().size() == windows - 1; }));
    EXPECT_TRUE(dialogs.Messages().isEmpty());
  }
  kLiveBackground.Set(0);

  NextFrame();
  RunCommand("image.stitch");
  ASSERT_TRUE(live.On());
  EXPECT_EQ(live.Document()->Image(), session.CurrentFrame().image) << "it opens on the current frame";
  auto& window = *qobject_cast<ImageWindow*>(shell->Windows().back());
  const std::shared_ptr<LiveCanvas> canvas = window.Canvas().FindOverlay<LiveCanvas>();
  ASSERT_NE(canvas, nullptr);
  ASSERT_TRUE(WaitFor([&] {
    Fake().Deliver(128);
    return !canvas->Extent().isEmpty();
  }));
  kStitchAutoCrop.Set(0);
  RunCommand("camera.close");
  EXPECT_FALSE(live.On());
  const DocumentPtr kept = window.Document();
  ASSERT_NE(kept->Image(), nullptr);
  EXPECT_EQ(kept->Image()->Size(), size * 4) << "the canvas with its background around what the frames covered";
  kStitchAutoCrop.Set(1);
}

TEST_F(LiveStitchingTest, AFrameOfAnotherSizeStopsItSaysWhyAndKeepsThePicture) {
  StartLiveShell({RegisterCompose});
  LiveSession& session = OpenCamera();
  const QSize size = session.Geometry().FrameSize();
  LiveStitching& live = StitchOneFrame();
  ASSERT_TRUE(live.On());
  const DocumentPtr kept = live.Document();
  dialogs.Press("OK");
  const QSize smaller = size / 2;
  ASSERT_TRUE(WaitFor([&] {
    Fake().Deliver({.image = Share(ImageDib::Create(smaller.width(), smaller.height(), {24}))});
    return !live.On();
  }));
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_stitchlivesize")});
  ASSERT_NE(kept->Image(), nullptr);
  EXPECT_EQ(kept->Image()->Size(), size) << "the one frame placed";
  EXPECT_EQ(kept->Kind(), FrameKind::Image);
}

/// Answers the next question with `button`, after checking that stitching still runs while it is asked.
void AnswerWhileStitching(DialogScript& dialogs, const LiveStitching& live, QMessageBox::StandardButton button,
                          QStringList& questions) {
  dialogs.Then([&live, button, &questions](QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    ASSERT_NE(box, nullptr);
    questions << box->text();
    EXPECT_TRUE(live.On()) << "asked before it stops";
    box->button(button)->click();
  });
}

// Closing the window while it runs asks about the panorama first: Cancel goes on stitching, Yes stops it and saves
// the panorama, and a save that fails keeps the window; No closes it, unsaved. Each asks once.
TEST_F(LiveStitchingTest, ClosingItsWindowWhileItRunsAsksAboutThePanorama) {
  struct Case {
    QMessageBox::StandardButton answer;
    bool saves;  ///< what saving the panorama gives, when asked to
    bool closes, stitches, saved;
  };
  for (const Case& test : {Case{.answer = QMessageBox::Cancel, .saves = true, .closes = false, .stitches = true},
                           Case{.answer = QMessageBox::Yes, .saves = false, .closes = false, .saved = true},
                           Case{.answer = QMessageBox::Yes, .saves = true, .closes = true, .saved = true},
                           Case{.answer = QMessageBox::No, .saves = true, .closes = true}}) {
    SCOPED_TRACE(testing::Message() << "answer " << test.answer << ", saving gives " << test.saves);
    StartLiveShell({RegisterCompose});
    LiveSession& session = OpenCamera();
    const QSize size = session.Geometry().FrameSize();
    LiveStitching& live = StitchOneFrame();
    const DocumentPtr kept = live.Document();
    ASSERT_NE(kept, nullptr);
    const QString title = kept->Title();
    std::optional<QSize> saved;
    shell->Hooks().saveModified = [&](ImageDocument& document) {
      EXPECT_EQ(document.Kind(), FrameKind::Image) << "stopped before it saves";
      saved = document.Image() ? document.Image()->Size() : QSize();
      if (test.saves) document.MarkSaved("panorama.png");
      return test.saves;
    };
    DocumentWindow* window = shell->Windows().back();
    EXPECT_TRUE(window->windowTitle().endsWith('*')) << "marked as modified while it runs";
    EXPECT_FALSE(kept->NeedsSave()) << "the panorama is saved when it stops";
    QStringList questions;
    AnswerWhileStitching(dialogs, live, test.answer, questions);
    EXPECT_EQ(shell->CloseWindow(*window), test.closes);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.front().contains(title));
    EXPECT_EQ(shell->Windows().contains(window), !test.closes);
    EXPECT_EQ(saved.has_value(), test.saved);
    if (saved) {
      EXPECT_EQ(*saved, size) << "the one frame placed";
    }
    EXPECT_EQ(live.On(), test.stitches);
    if (!test.closes) {
      EXPECT_EQ(kept->Kind(), test.stitches ? FrameKind::LiveStitch : FrameKind::Image);
      EXPECT_EQ(kept->NeedsSave(), !test.stitches) << "a failed save leaves the panorama to be saved";
    }
    if (test.stitches) {
      EXPECT_FALSE(live.Frozen()) << "it takes frames again";
    }
    live.Stop();
    for (DocumentWindow* left : shell->Windows()) shell->CloseWindow(*left, SavePrompt::Skip);
  }
}

// The camera may stop the stitching while the question is open; No then still closes the window, without a second
// question about the picture it left.
TEST_F(LiveStitchingTest, NoClosesTheWindowEvenWhenTheStitchingStoppedDuringTheQuestion) {
  StartLiveShell({RegisterCompose});
  OpenCamera();
  LiveStitching& live = StitchOneFrame();
  DocumentWindow* window = shell->Windows().back();
  QStringList questions;
  dialogs.Then([&live, &questions](QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    ASSERT_NE(box, nullptr);
    questions << box->text();
    live.Stop();
    box->button(QMessageBox::No)->click();
  });
  EXPECT_TRUE(shell->CloseWindow(*window));
  EXPECT_EQ(questions.size(), 1) << questions.join(" | ").toStdString();
  EXPECT_FALSE(shell->Windows().contains(window));
}

// Discarding its window, as Delete in the tile view does, stops it without a question and keeps nothing.
TEST_F(LiveStitchingTest, DiscardingItsWindowStopsItUnasked) {
  StartLiveShell({RegisterCompose});
  OpenCamera();
  LiveStitching& live = StitchOneFrame();
  DocumentWindow* window = shell->Windows().back();
  bool saved = false;
  shell->Hooks().saveModified = [&](ImageDocument&) { return saved = true; };
  EXPECT_TRUE(shell->CloseWindow(*window, SavePrompt::Skip));
  EXPECT_TRUE(dialogs.Messages().isEmpty()) << "nothing asked";
  EXPECT_FALSE(shell->Windows().contains(window));
  EXPECT_FALSE(live.On());
  EXPECT_FALSE(saved);
}

// Closing every window at once, beside a picture with nothing to save before it and another picture to save after,
// the running stitching is asked about on its own and first. A Cancel there leaves it stitching and the other windows
// open, the camera's among them; a No closes it unsaved, and the other picture is asked about next.
TEST_F(LiveStitchingTest, ClosingEveryWindowAsksAboutThePanoramaOnItsOwn) {
  StartLiveShell({RegisterCompose});
  OpenCamera();
  shell->OpenImageWindow({.image = Share(ImageDib::Create(64, 48, {24})), .name = "saved"}, Activation::Background);
  LiveStitching& live = StitchOneFrame();
  const DocumentPtr kept = live.Document();
  ASSERT_NE(kept, nullptr);
  DocumentWindow& other = *shell->OpenCapturedImage({.image = Share(ImageDib::Create(64, 48, {24}))});
  const QList<DocumentWindow*> windows = shell->Windows();
  ASSERT_EQ(windows.size(), 4);
  ASSERT_FALSE(windows[1]->Document()->NeedsSave());
  QStringList questions;
  AnswerWhileStitching(dialogs, live, QMessageBox::Cancel, questions);
  EXPECT_FALSE(CloseWindows(*shell, shell->Windows()));
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions.front().contains(kept->Title())) << "asked about the panorama alone";
  EXPECT_EQ(shell->Windows(), windows) << "cancelled: nothing closed, nor asked about";
  EXPECT_TRUE(other.Document()->NeedsSave());
  EXPECT_TRUE(live.On());
  EXPECT_EQ(kept->Kind(), FrameKind::LiveStitch);

  questions.clear();
  AnswerWhileStitching(dialogs, live, QMessageBox::No, questions);
  dialogs.Press("No");
  EXPECT_TRUE(CloseWindows(*shell, shell->Windows()));
  EXPECT_EQ(questions.size(), 1);
  EXPECT_EQ(dialogs.Messages().size(), 3) << "the panorama twice, the other picture once";
  EXPECT_TRUE(shell->Windows().isEmpty());
  EXPECT_FALSE(live.On());
}

// Closing every window asks about a running live composition on its own and first. A No there, when the closing is
// then cancelled for another picture, leaves its window open with its picture as an ordinary one, which the user may
// still save, rather than a composition that stopped and can never be saved.
TEST_F(LiveStitchingTest, ANoToALiveCompositionBeforeACancelledCloseOfEveryWindowLeavesAnOrdinaryPicture) {
  const std::function<LiveComposition&()> starts[] = {[this]() -> LiveComposition& { return StitchOneFrame(); },
                                                      [this]() -> LiveComposition& {
                                                        NextFrame();
                                                        RunCommand("image.edf");
                                                        return shell->Service<LiveFocusStacking>();
                                                      }};
  for (const auto& start : starts) {
    StartLiveShell({RegisterCompose});
    LiveSession& session = OpenCamera();
    LiveComposition& live = start();
    SCOPED_TRACE(live.metaObject()->className());
    const DocumentPtr kept = live.Document();
    ASSERT_NE(kept, nullptr);
    auto* window = qobject_cast<ImageWindow*>(shell->WindowOf(*kept));
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 2; ++i) {
      shell->OpenCapturedImage({.image = Share(ImageDib::Create(64, 48, {24})), .captured = true});
    }
    dialogs.Press("No");
    dialogs.Press("Cancel");
    EXPECT_FALSE(CloseWindows(*shell, shell->Windows()));

    EXPECT_TRUE(dialogs.IsDone());
    ASSERT_TRUE(shell->Windows().contains(window));
    EXPECT_FALSE(live.On());
    EXPECT_EQ(kept->Kind(), FrameKind::Image);
    ASSERT_TRUE(kept->HasImage());
    EXPECT_EQ(kept->Image()->Size(), session.Geometry().FrameSize()) << "one frame placed, or the frame fused";
    EXPECT_FALSE(kept->NeedsSave()) << "the user said no to it";
    EXPECT_EQ(window->Canvas().FindOverlay<LiveCanvas>(), nullptr);
    EXPECT_EQ(window->Canvas().FindOverlay<LiveInset>(), nullptr) << "no live video left in a corner";
    for (DocumentWindow* left : shell->Windows()) shell->CloseWindow(*left, SavePrompt::Skip);
  }
}

}  // namespace
}  // namespace skylarq
