/*
 * Runs the live compositions against a fake camera: focus stacking for the most part, with
 * stitching and the colour composite where they share windows and commands. Frames go from the
 * camera through the session to an engine, whose results replace the image of the composition's
 * document, so the tests tell results apart by comparing image pointers. Results arrive later than
 * the frames that caused them, hence the waits before a picture is taken as settled. The inset
 * that shows the live video in a corner is also tested alone, by its geometry, drag and painting.
 */
#include "viewer/compose/live_composition.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <thread>

#include "tests/viewer/support/focus_series.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/compose/compose.h"
#include "viewer/compose/composite_dialog.h"
#include "viewer/compose/composite_windows.h"
#include "viewer/compose/live_canvas.h"
#include "viewer/compose/live_inset.h"
#include "viewer/compose/picture_choice.h"
#include "viewer/document/live_session.h"
#include "viewer/libs/pixwerk/views.h"
#include "viewer/view/document_window.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/image_window.h"
#include "viewer/view/live_video.h"
#include "viewer/view/live_window.h"
#include "viewer/view/misc_options.h"

namespace skylarq {
namespace {

using LiveFocusStackingTest = LiveTest;

/// A frame of the fake camera's size, sharp in one of four bands of columns.
kavrel::Frame FocusedFrame(QSize size, int band) {
  cv::Mat scene(size.height(), size.width(), CV_8UC3);
  // The fixed seed gives the same noise on every call, so two frames of one size differ only in
  // which band is sharp.
  cv::RNG random(3);
  random.fill(scene, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::Mat frame;
  cv::GaussianBlur(scene, frame, cv::Size(0, 0), 3);
  // At 640 columns band 2 covers columns 320 to 479. With integer division bands 0 to 3 stay
  // inside the picture at any width; at 642, band 3 starts at 481 and ends before 641, leaving the
  // last column blurred.
  const cv::Rect sharp(band * scene.cols / 4, 0, scene.cols / 4, scene.rows);
  scene(sharp).copyTo(frame(sharp));
  ImageDib image = ImageDib::Create(size.width(), size.height(), {24});
  // The view has the size and type of the blurred frame, so the copy lands in the image's own
  // memory. It has to be done before the image is shared, as what is shared is read-only.
  frame.copyTo(pixwerk::MatView(image));
  return {.image = Share(std::move(image))};
}

// Used as a measure of sharpness: the more fine detail a picture has, the higher the number.
double Energy(const ImageDib& image) { return test::LaplacianEnergy(pixwerk::MatView(image)); }

TEST_F(LiveFocusStackingTest, SharpensAsTheFocusStepsFreezesAndKeepsItsPictureWhenTheCameraCloses) {
  StartLiveShell({RegisterCompose});
  LiveSession& session = OpenCamera();
  // The size is taken from a real frame of the camera, so that the synthetic frames delivered
  // later match it.
  const QSize size = NextFrame().image->Size();
  constexpr double kResolution = 2500;  // pixels per metre
  shell->Service<LiveVideo>().Window()->Document()->SetResolution(kResolution);
  // Stored before the command runs, because the inset takes its corner when the composition
  // starts.
  SettingsStore::Current().SetValue("Edf/Pos", "-1");
  RunCommand("image.edf");
  LiveFocusStacking& live = shell->Service<LiveFocusStacking>();
  ASSERT_TRUE(live.On());
  ASSERT_NE(live.Inset(), nullptr);
  EXPECT_EQ(live.Inset()->CurrentCorner(), LiveInset::Corner::TopRight) << "a negative corner is one above 4";
  EXPECT_TRUE(session.IsDoing(Activity::Edf));
  ASSERT_NE(live.Document(), nullptr) << "the window opens at once, on the frame it starts from";
  // This compares pointers: the document shows the very image the session holds, not an equal
  // copy.
  EXPECT_EQ(live.Document()->Image(), session.CurrentFrame().image);
  EXPECT_DOUBLE_EQ(live.Document()->Resolution(), kResolution) << "the live video's calibration";

  std::vector<double> energies;
  for (int band = 0; band < 4; ++band) {
    // Taken anew for each band, so the wait below ends on a result that came after the previous
    // band's.
    const SharedImage before = live.Document() ? live.Document()->Image() : nullptr;
    // The engine drops a frame that comes while it is busy, so each is offered until it shows.
    ASSERT_TRUE(WaitFor([&] {
      Fake().Deliver(FocusedFrame(size, band));
      return live.Document() && live.Document()->Image() != before;
    }));
    energies.push_back(Energy(*live.Document()->Image()));
  }
  // By the first measurement only band 0 has been delivered sharp, by the last all four bands
  // have. Fusing must therefore add detail across the width, and a result that merely followed the
  // newest frame would stay near the first energy.
  EXPECT_GT(energies.back(), 1.5 * energies.front());
  const DocumentPtr fused = live.Document();
  EXPECT_EQ(fused->Kind(), FrameKind::LiveEdf);
  shell->Commands().Update();
  EXPECT_FALSE(shell->Commands().IsEnabled("image.dyeing")) << "the next result would replace the dyed picture";
  EXPECT_FALSE(fused->CanEdit()) << "nor may a filter or a count change it";
  auto* window = qobject_cast<ImageWindow*>(shell->Windows().back());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Canvas().FindOverlay<LiveInset>(), live.Inset()) << "the live video shows in a corner";
  const std::vector<MiscOption>& rows = shell->Service<MiscOptions>().Options();
  const auto sizeRow =
      std::ranges::find_if(rows, [](const MiscOption& row) { return QByteArrayView(row.caption) == "ids_edfsize"; });
  ASSERT_NE(sizeRow, rows.end()) << "the preferences edit the inset's size";
  // The row takes a code, not a percentage: code 6 stands for 10 percent of the visible width.
  sizeRow->set(6);
  EXPECT_EQ(live.Inset()->CurrentWidthPercent(), 10) << "and the running inset follows";

  RunCommand("image.edffreeze");
  QTest::qWait(300);  // for a frame that was on its way before
  // Taken only after the wait, since a result still on its way when freezing began could replace
  // the image and make the later comparison fail.
  const SharedImage held = fused->Image();
  for (int i = 0; i < 5; ++i) Fake().Deliver(FocusedFrame(size, 0));
  QTest::qWait(300);
  EXPECT_EQ(fused->Image(), held) << "frozen";

  // The composition is still frozen when the camera closes, so the picture it leaves behind must
  // be the held one.
  RunCommand("camera.close");
  EXPECT_FALSE(live.On());
  EXPECT_EQ(SettingsStore::Current().Value("Edf/Pos").toString(), "4") << "the corner is kept for the next run";
  EXPECT_EQ(window->Canvas().FindOverlay<LiveInset>(), nullptr);
  EXPECT_EQ(fused->Kind(), FrameKind::Image);
  EXPECT_TRUE(fused->NeedsSave());
  EXPECT_EQ(fused->Image(), held);
  EXPECT_FALSE(fused->Info().monochrome) << "a colour camera's picture";
  EXPECT_EQ(shell->Windows().size(), 1) << "the stacked picture stays when the camera closes";
  shell->Commands().Update();
  EXPECT_FALSE(shell->Commands().IsEnabled("image.edffreeze"));
  EXPECT_TRUE(shell->Commands().Action("image.edffreeze")->isChecked()) << "shown checked once stopped";
  EXPECT_TRUE(shell->Commands().IsEnabled("image.dyeing")) << "the kept picture is a still like any other";
  EXPECT_TRUE(fused->CanEdit());
}

// Each call makes a new image, so two pictures of equal size can still be told apart by pointer.
SharedImage Frame(int width, int height) { return Share(ImageDib::Create(width, height, {24})); }

// While the question about saving is open no frame is fused, so that the picture asked about is the one that is kept:
// Cancel goes on fusing, No closes the window unsaved, Yes stops, saves and closes. Each asks once.
TEST_F(LiveFocusStackingTest, ClosingItsWindowWhileItRunsHoldsThePictureAskedAbout) {
  // Each answer gets a fresh shell and camera, as No and Yes end the composition and close its
  // window.
  for (const QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(testing::Message() << "answer " << answer);
    StartLiveShell({RegisterCompose});
    LiveSession& session = OpenCamera();
    const QSize size = NextFrame().image->Size();
    RunCommand("image.edf");
    LiveFocusStacking& live = shell->Service<LiveFocusStacking>();
    ASSERT_TRUE(live.On());
    const DocumentPtr fused = live.Document();
    ASSERT_NE(fused, nullptr);
    const SharedImage opening = fused->Image();
    // At least one result must have replaced the opening frame, so that the window has a fused
    // picture to ask about.
    ASSERT_TRUE(WaitFor([&] {
      Fake().Deliver(FocusedFrame(size, 0));
      return fused->Image() != opening;
    }));
    QTest::qWait(300);  // for a frame that was on its way before
    // Empty means that the save hook was never called, which is what Cancel and No must leave
    // behind.
    std::optional<SharedImage> saved;
    // Takes the place of the real saving: it notes the image it was given, marks the document
    // saved and reports success, so closing can go on without a file dialog.
    shell->Hooks().saveModified = [&](ImageDocument& document) {
      saved = document.Image();
      document.MarkSaved("fused.png");
      return true;
    };
    DocumentWindow* window = shell->Windows().back();
    QStringList questions;
    SharedImage asked;
    // Queued before the window is closed, because the question opens inside CloseWindow and this
    // handler runs there. It refers to the locals above, which are still alive at that point.
    dialogs.Then([&](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      ASSERT_NE(box, nullptr);
      questions << box->text();
      asked = fused->Image();
      EXPECT_TRUE(live.Frozen());
      // Only band 0 was delivered sharp before, so a frame of band 1, 2 or 3 that got through
      // would yield a new image and change the pointer.
      for (int band = 1; band < 4; ++band) Fake().Deliver(FocusedFrame(size, band));
      QTest::qWait(300);
      EXPECT_EQ(fused->Image().get(), asked.get()) << "nothing is fused while the user makes up their mind";
      box->button(answer)->click();
    });
    // Closing is refused for Cancel alone; both No and Yes let the window go.
    EXPECT_EQ(shell->CloseWindow(*window), answer != QMessageBox::Cancel);
    EXPECT_EQ(questions.size(), 1) << questions.join(" | ").toStdString();
    EXPECT_EQ(live.On(), answer == QMessageBox::Cancel);
    EXPECT_EQ(saved.has_value(), answer == QMessageBox::Yes);
    if (saved) {
      EXPECT_EQ(saved->get(), asked.get()) << "the picture asked about";
    }
    if (answer == QMessageBox::Cancel) {
      EXPECT_FALSE(live.Frozen()) << "it fuses frames again";
      // After Cancel the composition still runs, so it is stopped by hand before the windows are
      // closed below.
      live.Stop();
    }
    static_cast<void>(session);
    // The remaining windows close without a question, since no handler is queued to answer one.
    for (DocumentWindow* left : shell->Windows()) shell->CloseWindow(*left, SavePrompt::Skip);
  }
}

TEST(LiveInset, LiesInItsCornerOfWhatIsVisible) {
  using Corner = LiveInset::Corner;
  // A width of 25 percent of 400 is 100, and the 640 x 480 video makes that 75 high. The right
  // corners then start at 100 + 400 - 100 = 400 and the bottom ones at 50 + 300 - 75 = 275, so the
  // offset of the visible area counts too.
  const QRect visible(100, 50, 400, 300);
  const struct {
    Corner corner;
    QRect place;
  } cases[] = {{Corner::BottomLeft, {100, 275, 100, 75}},
               {Corner::BottomRight, {400, 275, 100, 75}},
               {Corner::TopLeft, {100, 50, 100, 75}},
               {Corner::TopRight, {400, 50, 100, 75}}};
  for (const auto& c : cases) {
    EXPECT_EQ(LiveInset::Place(c.corner, visible, {640, 480}, 25), c.place) << static_cast<int>(c.corner);
  }
  EXPECT_EQ(LiveInset::WidthPercent(0), 40);
  EXPECT_EQ(LiveInset::WidthPercent(6), 10);
  EXPECT_EQ(LiveInset::WidthPercent(9), 25);
  // A quarter of 1000 is 250 wide; a 1280 x 960 video then makes it 187.5 high, rounded to the nearer pixel.
  EXPECT_EQ(LiveInset::Place(Corner::BottomLeft, {0, 0, 1000, 600}, {1280, 960}, 25), QRect(0, 412, 250, 188));
}

TEST(LiveInset, TakesTheCornerOfAnyStoredCode) {
  using Corner = LiveInset::Corner;
  // Codes 1 to 4 name the corners in turn. Values outside that range still give a corner: 0 falls
  // to the first, 7 and -1 to the last.
  const struct {
    int64_t code;
    Corner corner;
  } cases[] = {{0, Corner::BottomLeft}, {1, Corner::BottomLeft}, {2, Corner::BottomRight}, {3, Corner::TopLeft},
               {4, Corner::TopRight},   {7, Corner::TopRight},   {-1, Corner::TopRight}};
  for (const auto& c : cases) EXPECT_EQ(LiveInset::CornerOf(c.code), c.corner) << c.code;
}

TEST(LiveInset, DragsIntoAnotherCornerAndPaintsNothingIntoACopy) {
  // In a 400 x 300 view a 64 x 48 frame at 25 percent takes 100 x 75 pixels. Bottom left is thus x
  // 0 to 99 and y 225 to 299, top right x 300 to 399 and y 0 to 74. The points used below follow
  // from this: (10, 290) and (390, 10) lie in those corners, (200, 150) in neither.
  LiveInset inset(LiveInset::Corner::BottomLeft, 25);
  // The result tells whether the caller has to ask for a repaint. Until Paint has run, further
  // frames return false, so fast video does not pile up requests.
  EXPECT_TRUE(inset.SetFrame(Frame(64, 48)));
  EXPECT_FALSE(inset.SetFrame(Frame(64, 48))) << "one repaint is pending";
  QImage target(400, 300, QImage::Format_RGB32);
  target.fill(Qt::white);
  QPainter painter(&target);
  const PaintContext context{.imageSize = {400, 300}, .zoom = {}, .visible = {0, 0, 400, 300}};
  inset.Paint(painter, context);
  EXPECT_NE(target.pixel(10, 290), qRgb(255, 255, 255)) << "the frame is drawn bottom left";
  EXPECT_TRUE(inset.SetFrame(Frame(64, 48))) << "painted: the next frame asks again";

  const auto at = [](QPointF point) { return PointerEvent{.image = point, .zoom = {}, .button = Qt::LeftButton}; };
  EXPECT_FALSE(inset.Press(at({200, 150}))) << "the picture keeps what lies outside the inset";
  // From here on the inset owns the pointer: a press it accepts starts a drag, and the corner is
  // checked after the release.
  ASSERT_TRUE(inset.Press(at({10, 290})));
  inset.Drag(at({390, 10}));
  inset.Release(at({390, 10}));
  EXPECT_EQ(inset.CurrentCorner(), LiveInset::Corner::TopRight);
  ASSERT_TRUE(inset.Press(at({390, 10})));
  inset.Drag(at({200, 150}));  // over no corner: stays
  inset.Release(at({200, 150}));
  EXPECT_EQ(inset.CurrentCorner(), LiveInset::Corner::TopRight);
  ASSERT_TRUE(inset.Press(at({390, 10})));
  inset.Drag(at({10, 290}));
  // The key is consumed and ends the drag, so the release over the bottom left corner that follows
  // no longer moves the inset.
  EXPECT_TRUE(inset.KeyPress(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier)));
  inset.Release(at({10, 290}));
  EXPECT_EQ(inset.CurrentCorner(), LiveInset::Corner::TopRight) << "a key cancels the drag";

  QImage copy(400, 300, QImage::Format_RGB32);
  copy.fill(Qt::white);
  QPainter burner(&copy);
  PaintContext burning = context;
  // Burning paints the overlays into a copy of the picture. The inset lies top right by now, so
  // the pixel at (390, 10) would be covered if it were drawn.
  burning.burning = true;
  inset.Paint(burner, burning);
  EXPECT_EQ(copy.pixel(390, 10), qRgb(255, 255, 255));
}

// It starts from a frame grabbed from the camera: until the first has come there is none, and the command waits.
TEST_F(LiveFocusStackingTest, BeforeTheFirstFrameTheCommandIsOffAndOpensNothing) {
  StartLiveShell({RegisterCompose});
  LiveSession& session = OpenCamera();
  // Opening the camera does not wait for a frame; the tests that need one call NextFrame
  // themselves.
  ASSERT_EQ(session.CurrentFrame().image, nullptr);
  const qsizetype windows = shell->Windows().size();
  shell->Commands().Update();
  EXPECT_FALSE(shell->Commands().IsEnabled("image.edf"));
  // Run is tried as well as the enabled state, so a disabled command must also refuse when it is
  // called directly.
  EXPECT_FALSE(shell->Commands().Run("image.edf"));
  LiveFocusStacking& live = shell->Service<LiveFocusStacking>();
  EXPECT_FALSE(live.On());
  EXPECT_FALSE(session.IsDoing(Activity::Edf));
  EXPECT_EQ(shell->Windows().size(), windows) << "no window on black";

  NextFrame();
  // The enabled states are worked out in Update, so it is called again once the frame has come.
  shell->Commands().Update();
  EXPECT_TRUE(shell->Commands().IsEnabled("image.edf")) << "a frame has come";
  RunCommand("image.edf");
  ASSERT_TRUE(live.On());
  ASSERT_NE(live.Document(), nullptr);
  EXPECT_EQ(live.Document()->Image(), session.CurrentFrame().image) << "it opens on that frame";
  RunCommand("camera.close");
  EXPECT_FALSE(live.On());
}

// The live colour composite takes its channels at the live video's size, which is known before any frame has come: the
// command opens it then, as it shows, and the first frame is tinted for the channel it waits for.
TEST_F(LiveFocusStackingTest, TheLiveColourCompositeOpensBeforeTheFirstFrame) {
  StartLiveShell({RegisterCompose});
  LiveSession& session = OpenCamera();
  ASSERT_EQ(session.CurrentFrame().image, nullptr);
  // The session knows the frame size from its geometry, which is what the dialog is measured
  // against below.
  const QSize video = session.Geometry().FrameSize();
  ASSERT_FALSE(video.isEmpty());
  shell->Commands().Update();
  EXPECT_TRUE(shell->Commands().IsEnabled("image.colorcomposite"));
  EXPECT_TRUE(shell->Hooks().canCompose(*shell->LiveWindow()->Document())) << "the live tile alone, too";
  RunCommand("image.colorcomposite");
  CompositeWindows& composite = shell->Service<CompositeWindows>();
  ASSERT_NE(composite.Dialog(), nullptr) << "a command that shows enabled acts";
  const auto* dialog = qobject_cast<CompositeDialog*>(composite.Dialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(QSize(dialog->Session().Width(), dialog->Session().Height()), video);
  EXPECT_EQ(NextFrame().image->Size(), video) << "the frames to come have that size";
  composite.Dialog()->close();
  // Qt destroys an object given to deleteLater only when its deferred delete event is handled.
  // Sending those events here removes a dialog deleted that way before the test goes on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// While a live composition runs, its window holds no picture for the others: the next result would replace the one
// they took. Stopped, what it kept is a still like any other.
TEST_F(LiveFocusStackingTest, ARunningLiveCompositionsWindowOffersTheOtherCompositionsNoPicture) {
  // The two commands differ when stopped early: focus stacking already has the frame it opened on,
  // while a panorama without a placed frame has nothing to keep.
  const struct {
    const char* command;
    bool keeps;  ///< whether its window stays when it stops before a frame was placed
  } cases[] = {{"image.edf", true}, {"image.stitch", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    StartLiveShell({RegisterCompose});
    OpenCamera();
    const QSize size = NextFrame().image->Size();
    RunCommand(c.command);
    DocumentWindow* const running = shell->ActiveWindow();
    ASSERT_NE(running, nullptr);
    const DocumentPtr composing = running->Document();
    ASSERT_NE(composing, nullptr);
    // By its kind the running document counts as a still, yet it is not a plain image. A filter on
    // still kinds alone would let it through, which the checks below rule out.
    ASSERT_TRUE(IsStillKind(composing->Kind()));
    ASSERT_NE(composing->Kind(), FrameKind::Image);
    const auto enabled = [this](const char* command) {
      shell->Commands().Update();
      return shell->Commands().IsEnabled(command);
    };
    EXPECT_FALSE(enabled("image.mosaic")) << "no picture to lay out";
    // In front, it leads no colour composite, not even over other stills, and is no relief.
    shell->OpenImageWindow({.image = Share(ImageDib::Create(size.width(), size.height(), {24}))});
    // The commands go by the window in front, so the running one is brought forward again after
    // the still was opened.
    shell->ActivateWindow(*running);
    EXPECT_FALSE(enabled("image.colorcomposite"));
    EXPECT_FALSE(enabled("image.surfaceplot"));
    EXPECT_FALSE(shell->Hooks().canCompose(*composing)) << "nor as the first of the tiles chosen";

    // Beside one still of its size and depth there is one picture to join, too few for a panorama or a merge.
    DocumentWindow* const still = shell->Windows().back();
    shell->ActivateWindow(*still);
    for (const char* join : {"image.edf", "image.stitch", "image.hdr"}) {
      // Its own command stops it.
      if (qstrcmp(join, c.command) != 0) {
        EXPECT_FALSE(enabled(join)) << join;
      }
    }
    EXPECT_TRUE(enabled("image.mosaic"));
    // The predicate accepts every image, so the running composition is left out by OpenPictures
    // itself and the still alone is counted.
    EXPECT_EQ(OpenPictures(*shell, [](const ImageDib&) { return true; }).size(), 1);
    for (const JoinJob job : {JoinJob::Stitch, JoinJob::Hdr, JoinJob::FocusStack}) {
      // Two documents are passed, but one of them is still being composed, which leaves too few to
      // join.
      shell->Hooks().processImages(job, {composing, still->Document()});  // opens no dialog
    }
    RunCommand("image.colorcomposite");
    CompositeWindows& composite = shell->Service<CompositeWindows>();
    ASSERT_NE(composite.Dialog(), nullptr);
    EXPECT_TRUE(composite.IsMarked(*still->Document()));
    EXPECT_FALSE(composite.IsMarked(*composing)) << "the composite takes the still alone";
    composite.Dialog()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    shell->ActivateWindow(*running);
    // The same command both starts and stops, so the running window is put in front and the
    // command given again.
    RunCommand(c.command);  // stops it
    ASSERT_TRUE(WaitFor([&] { return shell->Windows().contains(running) == c.keeps; }));
    // A kept picture now counts beside the still, making two; where the window has gone, the still
    // is the only one.
    EXPECT_EQ(OpenPictures(*shell, [](const ImageDib&) { return true; }).size(), c.keeps ? 2 : 1);
    if (c.keeps) {
      EXPECT_TRUE(enabled("image.colorcomposite")) << "the picture it kept leads a composite";
    }
    for (DocumentWindow* left : shell->Windows()) shell->CloseWindow(*left, SavePrompt::Skip);
  }
}

// Freeze belongs to the live compositions' windows: it holds the picture of one that runs, and shows ticked and off in
// one that has stopped, which stays a composition's window. A plain still, the camera's window and the others have
// nothing to freeze.
TEST_F(LiveFocusStackingTest, FreezeActsInTheLiveCompositionsOwnWindowsAndShowsTheirState) {
  StartLiveShell({RegisterCompose});
  OpenCamera();
  const QSize size = NextFrame().image->Size();
  DocumentWindow* const still =
      shell->OpenImageWindow({.image = Share(ImageDib::Create(size.width(), size.height(), {24}))});
  using Shown = std::pair<bool, bool>;  // enabled, checked
  // A running composition shows freeze enabled, with the tick telling whether it is held. A
  // stopped one shows the tick but cannot be changed.
  constexpr Shown kOff{false, false}, kRunning{true, false}, kFrozen{true, true}, kStopped{false, true};
  const auto freeze = [this] {
    shell->Commands().Update();
    return Shown{shell->Commands().IsEnabled("image.edffreeze"),
                 shell->Commands().Action("image.edffreeze")->isChecked()};
  };
  // Reading the state this way leaves the given window in front, which later steps rely on.
  const auto shownIn = [&](DocumentWindow& window) {
    shell->ActivateWindow(window);
    return freeze();
  };
  EXPECT_EQ(shownIn(*still), kOff) << "a plain still";
  EXPECT_EQ(shownIn(*shell->LiveWindow()), kOff) << "the camera's window";

  QList<DocumentWindow*> stopped;
  // Focus stacking comes twice, so the last pass runs beside a stopped window of its own kind as
  // well as a stopped panorama.
  for (const char* command : {"image.edf", "image.stitch", "image.edf"}) {
    SCOPED_TRACE(command);
    shell->ActivateWindow(*shell->LiveWindow());
    RunCommand(command);
    DocumentWindow* const running = shell->ActiveWindow();
    ASSERT_NE(running, shell->LiveWindow());
    EXPECT_EQ(freeze(), kRunning);
    RunCommand("image.edffreeze");
    EXPECT_EQ(freeze(), kFrozen);
    for (DocumentWindow* other : QList<DocumentWindow*>{still, shell->LiveWindow()} + stopped) {
      EXPECT_EQ(shownIn(*other), stopped.contains(other) ? kStopped : kOff) << other->windowTitle().toStdString();
      // The window just looked at is still in front, so the command is tried there and must not
      // touch the composition running elsewhere.
      EXPECT_FALSE(shell->Commands().Run("image.edffreeze")) << "it holds only the composition of its window";
    }
    EXPECT_EQ(shownIn(*running), kFrozen);
    RunCommand("image.edffreeze");
    EXPECT_EQ(freeze(), kRunning);
    // A panorama is kept once a frame is placed.
    LiveStitching& stitching = shell->Service<LiveStitching>();
    // Only the panorama pass enters here. Stopped with an empty canvas, its window would close and
    // the check that it is still there would fail.
    if (stitching.On()) {
      ASSERT_TRUE(WaitFor([&] {
        Fake().Deliver(128);
        return stitching.Canvas() && !stitching.Canvas()->Extent().isEmpty();
      }));
    }
    RunCommand(command);  // stops it
    ASSERT_TRUE(shell->Windows().contains(running));
    EXPECT_EQ(running->Document()->Kind(), FrameKind::Image);
    EXPECT_EQ(shownIn(*running), kStopped) << "its window, stopped";
    EXPECT_EQ(shownIn(*still), kOff);
    // The stopped window stays open and joins those checked in the following passes.
    stopped << running;
  }
}

TEST_F(LiveFocusStackingTest, EachKindNumbersItsWindowsAndAMonochromeCamerasPictureIsMarkedForSavingAsGrey) {
  // The device keeps a pointer to this descriptor, so it needs static storage to outlive the
  // shell's use of it.
  static constexpr OrvexModelDescriptor kMono{.flags = ORVEX_FLAG_MONO};
  kavrel::DeviceInfo device = FakeSource::Device();
  device.model = &kMono;
  StartLiveShell({RegisterCompose}, device);
  // The order shows that the counters are separate: focus stacking starts at EDF1 although a
  // panorama came first, and its second run gets EDF2.
  for (const auto& [command, name] :
       {std::pair{"image.stitch", "Stitch1"}, std::pair{"image.edf", "EDF1"}, std::pair{"image.edf", "EDF2"}}) {
    // Each pass opens the camera again because the pass ends by closing it, and a frame is awaited
    // since focus stacking cannot start without one.
    OpenCamera();
    NextFrame();
    RunCommand(command);
    const DocumentPtr live = shell->ActiveDocument();
    ASSERT_NE(live, nullptr) << command;
    ASSERT_NE(live->Kind(), FrameKind::Image) << command;
    EXPECT_EQ(live->Title(), name);
    EXPECT_TRUE(live->Info().monochrome) << command;
    RunCommand("camera.close");
  }
  const DocumentPtr kept = shell->ActiveDocument();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Kind(), FrameKind::Image);
  EXPECT_EQ(kept->Title(), "EDF2") << "the name stays";
  EXPECT_TRUE(kept->Info().monochrome) << "and so does the mark";
}

TEST_F(LiveFocusStackingTest, AWindowThatFallsBehindHoldsOnlyTheNewestPictureOnItsWay) {
  StartLiveShell({RegisterCompose});
  LiveSession& session = OpenCamera();
  const QSize size = NextFrame().image->Size();
  LiveFocusStacking& live = shell->Service<LiveFocusStacking>();
  LiveComposition::Sink sink;
  // Start is given a factory in place of a real engine. The factory hands the sink out to the test
  // and returns an engine that accepts frames but fuses nothing, so the results shown are those
  // the test sends.
  live.Start(session, [&sink](LiveComposition::Sink given) {
    sink = std::move(given);
    return LiveComposition::Engine{.owner = std::make_shared<int>(0), .offer = [](const SharedImage&) { return true; }};
  });
  ASSERT_TRUE(sink);
  ASSERT_NE(live.Document(), nullptr);
  // The engine's thread fuses faster than the window shows: nothing is shown meanwhile.
  std::vector<std::weak_ptr<const ImageDib>> handed;
  // The window's thread handles no events until the join, so all nine calls arrive before anything
  // can be shown. The join also makes it possible to read the list afterwards without a lock.
  std::thread engine([&] {
    for (int i = 0; i < 8; ++i) {
      SharedImage picture = Frame(size.width(), size.height());
      handed.emplace_back(picture);
      // Moving the picture gives up the thread's own reference, which would otherwise keep it
      // alive until the end of the pass.
      sink(std::move(picture), {});
    }
    sink(nullptr, {});  // the last picture again, with another quality
  });
  engine.join();
  const auto waiting = std::ranges::count_if(handed, [](const auto& picture) { return !picture.expired(); });
  EXPECT_EQ(waiting, 1) << "each picture supersedes the one before";
  // Handles what the sink posted to this thread; the newest picture reaches the document here.
  QCoreApplication::sendPostedEvents();
  ASSERT_NE(live.Document(), nullptr);
  // The last call passed null, so the eighth picture has to be the one shown.
  EXPECT_EQ(live.Document()->Image(), handed.back().lock()) << "the newest shows, and a null one keeps it";
  live.Stop();
}

}  // namespace
}  // namespace skylarq
