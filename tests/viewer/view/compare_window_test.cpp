/*
 * Checks how a compare window divides its client among panes and keeps one zoom and one scroll
 * position for them all. The layout is tested by its numbers alone; the other tests open stills,
 * with or without live video, and reach the window through the command and its dialog. The window
 * that is active when the command runs becomes the first source, so the tests activate it
 * beforehand. What happens as sources close depends on how many are left.
 */
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/app_settings.h"
#include "viewer/view/compare_window.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

TEST(CompareLayout, SharesTheClientAndFitsThePictures) {
  CompareLayout two{.client = {1010, 500}, .compareSize = {1000, 800}};
  // The panes share what a gap of 4 leaves: (1010 - 4) / 2 = 503.
  EXPECT_EQ(two.Pane(0), QRect(0, 0, 503, 500));
  EXPECT_EQ(two.Pane(1), QRect(507, 0, 503, 500));
  // The width allows 503 / 1000, or 50 percent, and the height 500 / 800, or 62. Percentages are
  // rounded down, and the window fit takes the smaller.
  EXPECT_EQ(two.Fit(FitMode::Window), (Zoom{50, 100}));
  EXPECT_EQ(two.Fit(FitMode::Width), (Zoom{50, 100}));
  EXPECT_EQ(two.Fit(FitMode::Height), (Zoom{62, 100}));
  two.client = {3000, 2000};
  // Panes of 1498 x 2000 allow 149 percent by width and 250 by height.
  EXPECT_EQ(two.Fit(FitMode::Window), (Zoom{149, 100}));

  CompareLayout four{.client = {1004, 604}, .compareSize = {1000, 600}, .panes = 4, .zoom = {1, 4}};
  EXPECT_EQ(four.Pane(3), QRect(504, 304, 500, 300));
  // At a quarter the picture is 250 x 150 in a pane of 500 x 300, so it starts 125 and 75 pixels
  // inside the pane's corner at (504, 304).
  EXPECT_EQ(four.ImageRect(3), QRect(629, 379, 250, 150)) << "centred where the pane is larger";
  EXPECT_EQ(four.Clamped({40, 40}), QPoint(0, 0));

  four.zoom = {2, 1};
  EXPECT_EQ(four.ImageRect(0), QRect(0, 0, 500, 300));
  // At double size the picture is 2000 wide and a pane shows 500, so the scroll ends at 1500; a
  // negative one becomes 0.
  EXPECT_EQ(four.Clamped({5000, -3}), QPoint(1500, 0));

  const CompareLayout tiny{.client = {40, 20}, .compareSize = {8000, 6000}};
  // A pane 18 wide gives 18 / 8000, which rounds down to 0 percent and is raised to 1.
  EXPECT_EQ(tiny.Fit(FitMode::Window), (Zoom{1, 100})) << "never a zoom of nothing";
}

class CompareWindowTest : public LiveTest {
 protected:
  /// A still of the live video's size.
  DocumentWindow* OpenStill(uint8_t level) {
    // Fake() goes through the session, so it is asked only where there is one.
    const QSize size = Live().Session() ? Fake().geometry.FrameSize() : QSize(64, 48);
    ImageDib image = ImageDib::Create(size.width(), size.height(), {24});
    std::ranges::fill(image.Bytes(), level);
    return shell->OpenImageWindow({.image = Share(std::move(image))});
  }

  /// Opens the compare dialog on the active window and picks its first `count` entries.
  CompareWindow* Compare(int count) {
    // The script must be waiting before RunCommand, which opens the dialog. The active window is a
    // source without being picked, so `count` entries make count + 1 panes.
    dialogs.Then([count](QDialog& dialog) {
      auto* const list = dialog.findChild<QListWidget*>();
      for (int row = 0; row < count; ++row) list->item(row)->setCheckState(Qt::Checked);
      EXPECT_TRUE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
      dialog.accept();
    });
    RunCommand("view.compare");
    return shell->ActiveWindowAs<CompareWindow>();
  }
};

TEST_F(CompareWindowTest, ZoomsAndScrollsEveryPaneAsOneAndLetsClosedSourcesGo) {
  StartLiveShell({RegisterCompareView});
  OpenCamera();
  NextFrame();
  DocumentWindow* const first = OpenStill(10);
  OpenStill(20);
  OpenStill(30);
  shell->ActivateWindow(*first);
  CompareWindow* const compare = Compare(3);
  ASSERT_NE(compare, nullptr);
  ASSERT_EQ(compare->Sources().size(), 4u);
  EXPECT_TRUE(compare->ShowsLive());
  compare->resize(400, 300);

  RunCommand("view.actualsize");
  EXPECT_EQ(compare->CurrentZoom(), Zoom{});
  RunCommand("view.zoomin");
  EXPECT_EQ(compare->CurrentZoom(), (Zoom{3, 2}));
  QTest::keyClick(compare, Qt::Key_Minus);
  EXPECT_EQ(compare->CurrentZoom(), Zoom{});
  // Control makes the wheel zoom, but the angle is zero here.
  QWheelEvent wheel({10, 10}, compare->mapToGlobal(QPointF(10, 10)), {}, {0, 0}, Qt::NoButton, Qt::ControlModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(compare, &wheel);
  EXPECT_EQ(compare->CurrentZoom(), Zoom{}) << "a turn of nothing is no step";

  const QPoint before = compare->Layout().scroll;
  QTest::mousePress(compare, Qt::LeftButton, {}, {100, 100});
  QTest::mouseMove(compare, {80, 90});
  QTest::mouseRelease(compare, Qt::LeftButton, {}, {80, 90});
  // The pointer went 20 left and 10 up, so the scroll position grows by as much.
  EXPECT_EQ(compare->Layout().scroll, before + QPoint(20, 10)) << "the pictures follow the pointer, all together";

  RunCommand("view.fitwindow");
  EXPECT_EQ(compare->CurrentZoom(), compare->Layout().Fit(FitMode::Window));

  shell->CloseWindow(*first, SavePrompt::Skip);
  EXPECT_EQ(compare->Sources()[0], nullptr) << "its pane is empty";
  // A compare window that closes for want of sources may do so only once events run, so they run
  // before it is looked for.
  QApplication::processEvents();
  EXPECT_TRUE(shell->Windows().contains(compare)) << "three are left";
}

TEST_F(CompareWindowTest, ScrollBarsAppearWhereThePanesAreTooSmallAndMoveThemAll) {
  StartShell({RegisterImageView, RegisterCompareView});
  // With this set, the wheel turn below, made without Control, scrolls instead of zooming.
  settings::kCtrlZoom.Set(true);
  const auto open = [this] { return shell->OpenImageWindow({.image = Share(ImageDib::Create(640, 480, {24}))}); };
  DocumentWindow* const first = open();
  open();
  shell->ActivateWindow(*first);
  CompareWindow* const compare = Compare(1);
  ASSERT_NE(compare, nullptr);
  compare->resize(400, 300);
  RunCommand("view.actualsize");
  QScrollBar& across = compare->HorizontalBar();
  QScrollBar& down = compare->VerticalBar();
  ASSERT_FALSE(across.isHidden());
  ASSERT_FALSE(down.isHidden());
  const int extent = down.width();
  EXPECT_EQ(compare->Layout().client, QSize(400 - extent, 300 - across.height()));
  // The two panes lie side by side: with a bar 16 wide each shows (400 - 16 - 4) / 2 = 190
  // columns, and the bar ends at 640 - 190 = 450.
  EXPECT_EQ(across.pageStep(), (400 - extent - kCompareGap) / 2);
  EXPECT_EQ(across.maximum(), 640 - across.pageStep()) << "the last page ends at the picture's edge";
  EXPECT_EQ(down.maximum(), 480 - down.pageStep());

  across.setValue(100);
  down.setValue(0);
  down.triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(down.singleStep(), down.pageStep() / 20);
  EXPECT_EQ(compare->Layout().scroll, QPoint(100, down.singleStep()));
  compare->ScrollBy({30, 0});
  // ScrollBy takes the pointer's movement, so 30 to the right lowers the position from 100 to 70.
  EXPECT_EQ(across.value(), 70) << "the bar follows a drag";
  // An angle of -120 is one notch of a common wheel.
  QWheelEvent wheel({10, 10}, compare->mapToGlobal(QPointF(10, 10)), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                    false);
  const int before = down.value();
  QApplication::sendEvent(compare, &wheel);
  EXPECT_GT(down.value(), before) << "the wheel turned towards the user goes down";
  EXPECT_EQ(compare->Layout().scroll.y(), down.value());

  RunCommand("view.fitwindow");
  EXPECT_TRUE(across.isHidden());
  EXPECT_TRUE(down.isHidden());
  // Hidden bars give their room back to the client.
  EXPECT_EQ(compare->Layout().client, QSize(400, 300));
  EXPECT_EQ(compare->Layout().scroll, QPoint());
}

/// Gives the multiplication sign of another language.
class TimesTranslator : public QTranslator {
 public:
  // No file is loaded, so the base class would report itself empty, and Qt sends no language
  // change for an empty translator.
  bool isEmpty() const override { return false; }
  QString translate(const char*, const char* key, const char*, int) const override {
    // A null string tells Qt that this translator has no text for the key, so it goes on looking
    // elsewhere.
    return qstrcmp(key, "ids_mul") == 0 ? QStringLiteral("by") : QString();
  }
};

TEST_F(CompareWindowTest, TellsThePicturesSizeInTheUsersLanguage) {
  StartLiveShell({RegisterCompareView});
  TimesTranslator times;
  QCoreApplication::installTranslator(&times);
  DocumentWindow* const first = OpenStill(10);
  OpenStill(20);
  shell->ActivateWindow(*first);
  CompareWindow* const compare = Compare(1);
  // The translator goes before an assertion can leave the test. The status is read afterwards, so
  // "by" must have been looked up while it was installed.
  QCoreApplication::removeTranslator(&times);
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(compare->Status(StatusField::Size).text, "64 by 48");
}

TEST_F(CompareWindowTest, ClosesWhenOneOfTwoCloses) {
  StartLiveShell({RegisterCompareView});
  DocumentWindow* const first = OpenStill(10);
  DocumentWindow* const second = OpenStill(20);
  shell->ActivateWindow(*first);
  CompareWindow* const compare = Compare(1);
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(compare->Sources(), (std::vector<DocumentWindow*>{first, second}));
  // QPointer turns null when the window is deleted, which may be some time after the second source
  // has closed.
  const QPointer<CompareWindow> watched = compare;
  shell->CloseWindow(*second, SavePrompt::Skip);
  EXPECT_TRUE(WaitFor([&] { return watched.isNull(); }));
}

}  // namespace
}  // namespace skylarq
