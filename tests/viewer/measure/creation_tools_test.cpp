/*
 * Drives the drawing tools in a started shell: a test opens a noise picture, chooses a tool by its
 * id, feeds pointer events straight to the canvas's tool and reads the document's LayerSet back.
 * An object being made is held by the LayerSetOverlay, whose IsEditing tells of it, and reaches
 * the document only once complete. A dialog's answer has to be queued with dialogs.Then before the
 * gesture that opens it, and the events processed afterwards.
 */
#include "viewer/measure/creation_tools.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <functional>

#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/measure/tool_gestures.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "tests/viewer/support/viewer_test.h"
#include "viewer/base/image_convert.h"
#include "viewer/calibration/options_store.h"
#include "viewer/calibration/units.h"
#include "viewer/files/files.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/line2.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/scale_bar.h"
#include "viewer/measure/model/text.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/model/values.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"

namespace skylarq {
namespace {

class CreationToolsTest : public ShellTest {
 protected:
  CreationToolsTest() { StartShell({RegisterImageView, RegisterFiles, RegisterMeasureLayers, RegisterMeasureCanvas}); }

  /// A 640 x 480 still at a micrometre a pixel.
  ImageWindow& Still() {
    // The resolution is in pixels per metre: 1e6 of them make one pixel a micrometre wide, so
    // lengths in pixels and in micrometres are the same number.
    auto* window = dynamic_cast<ImageWindow*>(
        shell->OpenImageWindow({.image = Share(NoiseImage(640, 480, {24})), .resolution = 1e6}));
    EXPECT_TRUE(window);
    window->Canvas().SetZoom({1, 1});
    return *window;
  }

  /// Presses at `from`, drags and releases at `to`, in image pixels at zoom 1.
  void Draw(ImageWindow& window, QPoint from, QPoint to) { DragTool(*window.Canvas().Tool(), from, to); }

  /// Moves to `at`, presses and releases there, in image pixels at zoom 1.
  void Click(ImageWindow& window, QPoint at, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton) {
    Overlay& tool = *window.Canvas().Tool();
    const PointerEvent event{.image = at, .zoom = {1, 1}, .button = button, .modifiers = keys};
    // The hover comes first, as a pointer arrives before it presses; the next point of a half-made
    // object follows it.
    tool.Hover(event);
    tool.Press(event);
    tool.Release(event);
  }

  // Null as long as no finished object was handed to the document, which is how the tests tell a
  // half-made object from a placed one.
  std::shared_ptr<const LayerSet> Layers(ImageWindow& window) {
    return window.Document()->AnnotationAs<LayerSet>(kMeasureLayers);
  }
};

TEST_F(CreationToolsTest, TheMeasureMenuListsTheFiguresInTheOrderOfTheirKinds) {
  QStringList ids;
  for (const Tool& tool : shell->Tools()) {
    if (tool.group && QLatin1StringView(tool.group) == "measure.tools" && tool.id != "objects") ids << tool.id;
  }
  const QStringList first{"point", "angle3", "angle4", "rect", "ellipse", "line"};
  EXPECT_EQ(ids.mid(0, first.size()), first);
  // A missing id gives -1 and cannot pass: without `annulus3` the left side is 0, the place of
  // `point`, and without `poly` the right side is -1.
  EXPECT_EQ(ids.indexOf("annulus3") + 1, ids.indexOf("poly")) << "the shapes of many points follow the circles";
  EXPECT_EQ(ids.mid(ids.size() - 3), (QStringList{"scalebar", "text", "arrow"}));
  EXPECT_EQ(ids.size(), 43);
}

TEST_F(CreationToolsTest, ALineDrawnOnACalibratedStillLabelsItsLengthInTheUsersUnit) {
  struct Case {
    int unit;
    int decimals;
    const char* label;
  };
  const Case cases[] = {{kMicrometres, 2, "500.00µm"}, {kMillimetres, 2, "0.50mm"}, {kMillimetres, 3, "0.500mm"}};
  OptionsStore& store = shell->Service<OptionsStore>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    store.SetCurrentUnit(c.unit);
    kDecimals.Set(c.decimals);
    // A new still for each case, so that its document starts without objects and the count of 1
    // holds each time.
    ImageWindow& window = Still();
    shell->ChooseTool("line");
    // The sides 300 and 400 give a length of 500 pixels, which is 500 µm or 0.5 mm here.
    Draw(window, {0, 0}, {300, 400});
    const auto set = Layers(window);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->CountObjects(), 1);
    // The document's set is const, and a label is composed with the display settings its set
    // holds, so a copy is given the current unit and decimals.
    LayerSet shown(*set);
    shown.SetDisplay(CurrentMeasureDisplay(store));
    const Mobj& line = shown.LayerAt(0).At(0);
    EXPECT_TRUE(line.finished);
    EXPECT_EQ(line.ComposeLabel(), QString::fromUtf8(c.label));
    EXPECT_TRUE(window.Document()->CanUndo());
  }
}

TEST_F(CreationToolsTest, EscapeAndUndoDropAHalfMadeObjectAndKeepTheDocumentsLayers) {
  ImageWindow& window = Still();
  shell->ChooseTool("line3p");
  Draw(window, {10, 10}, {100, 10});
  EXPECT_FALSE(Layers(window)) << "a three-point line waits for its third point";
  window.Canvas().CancelTools();
  EXPECT_FALSE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing());

  Draw(window, {10, 10}, {100, 10});
  Overlay& tool = *window.Canvas().Tool();
  tool.Hover({.image = QPointF(50, 40), .zoom = {1, 1}});
  ASSERT_TRUE(tool.Press({.image = QPointF(50, 40), .zoom = {1, 1}, .button = Qt::LeftButton}));
  tool.Release({.image = QPointF(50, 40), .zoom = {1, 1}, .button = Qt::LeftButton});
  const auto set = Layers(window);
  ASSERT_TRUE(set);
  // The cast is to a reference, so an object of another class throws and fails the test instead of
  // giving a null to read through.
  const auto& line = dynamic_cast<const RectMobj&>(set->LayerAt(0).At(0));
  EXPECT_EQ(line.pointCount, 3);
  EXPECT_EQ(line.thirdPoint, QPoint(50, 40));

  shell->ChooseTool("rect");
  Overlay& rect = *window.Canvas().Tool();
  ASSERT_TRUE(rect.Press({.image = QPointF(5, 5), .zoom = {1, 1}, .button = Qt::LeftButton}));
  // No release follows, so the rectangle is still being made when the undo comes.
  rect.Drag({.image = QPointF(700, 900), .zoom = {1, 1}, .button = Qt::LeftButton});
  window.Document()->Undo();
  EXPECT_FALSE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing());
  EXPECT_FALSE(Layers(window)) << "the undo took back the line, and the rectangle was never handed over";
}

TEST_F(CreationToolsTest, ADrawnLineIsSavedWithTheImageAndShownWhenItIsOpenedAgain) {
  ImageWindow& window = Still();
  shell->ChooseTool("line");
  Draw(window, {20, 30}, {320, 430});
  const QString path = TempPath("line.png");
  SaveAs(path);
  RunCommand("window.close");

  // From here on the points can come only from the file, since the window they were drawn in is
  // closed.
  shell->OpenPath(path);
  auto* opened = dynamic_cast<ImageWindow*>(shell->ActiveWindow());
  ASSERT_TRUE(opened);
  const auto set = Layers(*opened);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->CountObjects(), 1);
  const auto& line = dynamic_cast<const RectMobj&>(set->LayerAt(0).At(0));
  EXPECT_EQ(line.box.First(), QPoint(20, 30));
  EXPECT_EQ(line.box.Second(), QPoint(320, 430));
  EXPECT_TRUE(opened->Canvas().FindOverlay<LayerSetOverlay>()) << "the reopened image shows its layers";
}

TEST_F(CreationToolsTest, AChangeOfTheUnitOrOfHowLabelsReadRepaintsThePicture) {
  struct PaintSpy : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
      // Only notes the paint and lets it through; returning true would keep the viewport from
      // painting.
      painted |= event->type() == QEvent::Paint;
      return false;
    }
    bool painted = false;
  } spy;
  ImageWindow& window = Still();
  shell->ChooseTool("line");
  Draw(window, {20, 30}, {320, 430});
  window.Canvas().viewport()->installEventFilter(&spy);
  // Tells whether `change` alone causes a paint. The picture is first painted and the queued
  // events are run, so that a paint asked for earlier cannot set the flag, and only then is the
  // flag cleared.
  const auto repainted = [&](const std::function<void()>& change) {
    window.Canvas().viewport()->repaint();
    QCoreApplication::processEvents();
    spy.painted = false;
    change();
    return WaitFor([&] { return spy.painted; });
  };

  OptionsStore& store = shell->Service<OptionsStore>();
  EXPECT_TRUE(repainted([&store] { store.SetCurrentUnit(kMillimetres); }))
      << "the label would still read in the old unit";
  // What the measurement options change; a closing dialog uncovers the picture without painting it.
  const struct {
    const char* setting;
    // The switches are flipped from what they hold, so that the value changes whatever it was
    // before; setting the same value again might leave nothing to repaint.
    std::function<void()> change;
  } changes[] = {
      {"decimals", [] { kDecimals.Set(6); }},
      {"unit in the label", [] { kUnitInLabel.Set(!kUnitInLabel.Get()); }},
      {"space before the unit", [] { kSpaceBeforeUnit.Set(!kSpaceBeforeUnit.Get()); }},
      {"label colour", [] { kLabelColour.Set(0x123456); }},
      {"label font size", [] { kLabelFontSize.Set(20); }},
      {"automatic names", [] { kAutoName.Set(!kAutoName.Get()); }},
  };
  for (const auto& [setting, change] : changes) {
    SCOPED_TRACE(setting);
    EXPECT_TRUE(repainted(change)) << "the labels would read as before";
  }

  shell->ChooseTool("angle3");
  for (const QPoint at : {QPoint(300, 100), QPoint(100, 100), QPoint(130, 260)}) Click(window, at);
  ASSERT_EQ(Layers(window)->CountObjects(), 2);
  // grab() renders the widget at once, so the two pictures can be compared without waiting for a
  // paint event.
  const QImage degrees = window.Canvas().viewport()->grab().toImage();
  UnitTable units = store.Units();
  units.angleUnit = 0;
  store.SetUnits(units);
  EXPECT_NE(window.Canvas().viewport()->grab().toImage(), degrees) << "the angle's label is in radians now";
}

TEST_F(CreationToolsTest, ANewScaleBarIsAskedForWithAnEmptyLengthInTheCurrentUnitOrAHundredPixels) {
  shell->Service<OptionsStore>().SetCurrentUnit(kMicrometres);
  ImageWindow& calibrated = Still();
  shell->ChooseTool("scalebar");
  // `shown` starts as empty as the text expected of it, so it is `unit` at -1 and `okEnabled` at
  // true that give away a dialog that never came.
  QString shown;
  int unit = -1;
  bool okEnabled = true;
  dialogs.Then([&](QDialog& dialog) {
    shown = dialog.findChild<QLineEdit*>()->text();
    unit = dialog.findChild<QComboBox*>()->currentData().toInt();
    // Read before the length is typed, since typing one is what enables the button.
    okEnabled = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
    dialog.findChild<QLineEdit*>()->setText("5");
    dialog.accept();
  });
  Draw(calibrated, {300, 300}, {300, 300});
  QCoreApplication::processEvents();
  EXPECT_EQ(shown, "");
  EXPECT_EQ(unit, kMicrometres);
  EXPECT_FALSE(okEnabled) << "nothing to take until a length is typed";
  ASSERT_TRUE(Layers(calibrated));
  // The length is kept in metres: 5 µm is 5e-6.
  EXPECT_EQ(dynamic_cast<const ScaleBarMobj&>(Layers(calibrated)->LayerAt(0).At(0)).length, 5e-6);

  // Opened without a resolution, this picture has no length unit to ask in, so its dialog has a
  // spin box of pixels.
  auto* plain = dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(NoiseImage(640, 480, {24}))}));
  ASSERT_TRUE(plain);
  plain->Canvas().SetZoom({1, 1});
  shell->ChooseTool("scalebar");
  int pixels = 0;
  dialogs.Then([&pixels](QDialog& dialog) {
    pixels = dialog.findChild<QSpinBox*>()->value();
    dialog.accept();
  });
  Draw(*plain, {300, 300}, {300, 300});
  QCoreApplication::processEvents();
  EXPECT_EQ(pixels, 100);
  ASSERT_TRUE(Layers(*plain));
  EXPECT_EQ(dynamic_cast<const ScaleBarMobj&>(Layers(*plain)->LayerAt(0).At(0)).PixelLength(), 100);
}

TEST_F(CreationToolsTest, TheTextAndScaleBarToolsAskForTheirContentAfterTheClick) {
  OptionsStore& store = shell->Service<OptionsStore>();
  store.SetCurrentUnit(kMicrometres);
  ImageWindow& window = Still();
  // Answers the tool's dialog with `content`, in its text box or its length field, and presses from `from` to `to`.
  const auto place = [&](const char* tool, const QString& content, QPoint from, QPoint to) {
    shell->ChooseTool(tool);
    dialogs.Then([content](QDialog& dialog) {
      // Of the two dialogs answered here only the text tool's has a plain text box, so its absence
      // means the scale bar's length field.
      if (auto* text = dialog.findChild<QPlainTextEdit*>()) {
        text->setPlainText(content);
      } else {
        dialog.findChild<QLineEdit*>()->setText(content);
      }
      dialog.accept();
    });
    Draw(window, from, to);
    QCoreApplication::processEvents();
    return Layers(window);
  };

  auto set = place("text", "ab", {10, 10}, {110, 60});
  ASSERT_TRUE(set);
  ASSERT_EQ(set->CountObjects(), 1);
  EXPECT_EQ(dynamic_cast<const TextMobj&>(set->LayerAt(0).At(0)).Text(), "ab");

  set = place("scalebar", "200", {300, 300}, {300, 300});
  ASSERT_EQ(set->CountObjects(), 2);
  const auto& bar = dynamic_cast<const ScaleBarMobj&>(set->LayerAt(0).At(1));
  EXPECT_EQ(bar.PixelLength(), 200) << "200 um at a micrometre a pixel";

  set = place("text", "clicked", {100, 200}, {100, 200});
  ASSERT_EQ(set->CountObjects(), 3);
  const auto& clicked = dynamic_cast<const TextMobj&>(set->LayerAt(0).At(2));
  EXPECT_EQ(clicked.box.First(), QPoint(100, 200));
  EXPECT_EQ(clicked.box.Second(),
            QPoint(100, 200) + QPoint(clicked.FittingSize(1).width(), clicked.FittingSize(1).height()))
      << "a clicked text box is as large as its text, not empty";

  set = place("text", "at the corner", {639, 479}, {639, 479});
  const auto& corner = dynamic_cast<const TextMobj&>(set->LayerAt(0).At(3));
  // The box would begin at the last pixel and reach past the 640 x 480 picture. It is shifted
  // until its second corner meets the edge, so the width below is still that of the text.
  EXPECT_EQ(corner.box.Second(), QPoint(640, 480));
  EXPECT_EQ(corner.box.Width(), corner.FittingSize(1).width()) << "moved back, not cut at the edge";

  shell->ChooseTool("text");
  dialogs.Then([](QDialog& dialog) { dialog.reject(); });
  Draw(window, {10, 10}, {110, 60});
  QCoreApplication::processEvents();
  EXPECT_EQ(Layers(window)->CountObjects(), 4) << "cancelled";
  EXPECT_FALSE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing());
}

TEST_F(CreationToolsTest, EveryTypeIsDrawnPressByPressAndReadBackFromATiffAsItWasSaved) {
  // One row of the table: the tool's id, the presses that make its object, and whether a right
  // press has to end it because the type takes any number of points.
  struct Case {
    const char* tool;
    std::vector<QPoint> presses;
    bool endsWithRightPress = false;
  };
  // The rows' order is the objects' order in the layer, and the checks below go by it: `angle3` is
  // object 10 and `parallelany` object 15. A row put in before them shifts these indices.
  const Case cases[] = {
      {"point", {{20, 20}}},
      {"line", {{30, 30}, {130, 80}}},
      {"vline", {{40, 30}, {45, 130}}},
      {"hline", {{50, 30}, {150, 35}}},
      {"line3p", {{60, 200}, {160, 200}, {100, 240}}},
      {"vline3p", {{70, 200}, {75, 300}, {120, 260}}},
      {"hline3p", {{80, 200}, {180, 205}, {120, 260}}},
      {"rect", {{200, 20}, {260, 70}}},
      {"ellipse", {{210, 30}, {280, 90}}},
      {"arrow", {{220, 40}, {300, 100}}},
      {"angle3", {{300, 100}, {100, 100}, {130, 260}}},
      {"angle4", {{50, 50}, {200, 60}, {60, 200}, {220, 210}}},
      {"parallel2", {{100, 100}, {300, 200}, {100, 300}, {300, 420}}},
      {"parallel3", {{320, 20}, {420, 40}, {360, 90}}},
      {"parallel4", {{320, 120}, {420, 120}, {320, 130}, {420, 131}, {320, 170}, {420, 170}, {320, 180}, {420, 182}}},
      {"parallelany", {{440, 20}, {600, 20}, {500, 40}, {520, 70}}, true},
      {"vertical3", {{440, 120}, {600, 140}, {500, 200}}},
      {"vertical4", {{440, 220}, {600, 220}, {520, 230}, {530, 300}}},
      {"verticalany", {{440, 320}, {600, 340}, {480, 380}, {560, 400}}, true},
      {"profiledegree", {{20, 400}, {120, 400}, {20, 420}, {100, 420}}},
      {"flatnessratio", {{20, 440}, {120, 440}, {20, 460}, {100, 465}}},
      {"circle1", {{200, 300}, {230, 300}}},
      {"circle2", {{250, 300}, {290, 320}}},
      {"circle3", {{300, 300}, {320, 320}, {340, 300}}},
      {"arc", {{200, 380}, {220, 360}, {240, 380}}},
      {"annulus", {{300, 400}, {330, 400}, {300, 420}}},
      {"annulus3", {{360, 400}, {380, 420}, {400, 400}, {420, 400}}},
      {"twocircle1", {{150, 300}, {170, 300}, {150, 350}, {160, 350}}},
      {"twocircle3", {{450, 420}, {460, 430}, {470, 420}, {500, 420}, {510, 430}, {520, 420}}},
      {"circlehollowness", {{540, 420}, {560, 440}, {580, 420}, {550, 420}, {560, 430}, {570, 420}}},
  };
  ImageWindow& window = Still();
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    shell->ChooseTool(c.tool);
    for (size_t press = 0; press < c.presses.size(); ++press) {
      // Before each press the object is still incomplete, so the document has the earlier ones
      // alone; with none there yet its set is null and counts as 0.
      EXPECT_EQ(Layers(window) ? Layers(window)->CountObjects() : 0, count) << "complete only at the last press";
      // The third point of `angle3` is placed with Shift. The arms from (100,100) to (300,100) and
      // (130,260) stand at about 79.38 degrees; Shift turns this into the 90.00 checked below.
      Click(window, c.presses[press],
            press == 2 && std::string_view(c.tool) == "angle3" ? Qt::ShiftModifier : Qt::NoModifier);
    }
    // The hover in Click has already started a fifth point for `parallelany`; the right press ends
    // the object with the four placed.
    if (c.endsWithRightPress) Click(window, c.presses.back(), {}, Qt::RightButton);
    ASSERT_TRUE(Layers(window));
    // The count is raised inside the assertion, which evaluates its arguments once; from here
    // `count - 1` is the new object.
    ASSERT_EQ(Layers(window)->CountObjects(), ++count);
    EXPECT_TRUE(Layers(window)->LayerAt(0).At(count - 1).finished);
  }
  const LayerSet& drawn = *Layers(window);
  EXPECT_EQ(FormatAngle(drawn.LayerAt(0).At(10)), "90.00") << "the third press with Shift";
  EXPECT_EQ(dynamic_cast<const Line2Mobj&>(drawn.LayerAt(0).At(15)).pointList.size(), 4u)
      << "the right press drops the point that followed the pointer";

  const QString path = TempPath("every type.tif");
  SaveAs(path);
  // Gives each object as the bytes it is written as, so that the comparison covers whatever a
  // record holds and names no fields.
  const auto records = [](const LayerSet& set) {
    std::vector<orvex::Bytes> all;
    all.reserve(set.LayerAt(0).Count());
    for (int index = 0; index < set.LayerAt(0).Count(); ++index)
      all.push_back(WriteMobjRecord(set.LayerAt(0).At(index)));
    return all;
  };
  // Taken before the window closes: `drawn` refers into the document's set without owning it.
  const std::vector<orvex::Bytes> saved = records(drawn);
  RunCommand("window.close");
  shell->OpenPath(path);
  auto* opened = dynamic_cast<ImageWindow*>(shell->ActiveWindow());
  ASSERT_TRUE(opened);
  ASSERT_TRUE(Layers(*opened));
  EXPECT_EQ(Layers(*opened)->CountObjects(), count);
  EXPECT_EQ(records(*Layers(*opened)), saved);
}

TEST_F(CreationToolsTest, TheRightButtonEndsParallelsButNotAFixedLineMeasurement) {
  ImageWindow& window = Still();
  shell->ChooseTool("parallelany");
  Click(window, {10, 10});
  Click(window, {200, 10});
  // The two presses before made the base; this one ends the object with no further line placed to
  // measure against it.
  Click(window, {100, 50}, {}, Qt::RightButton);
  EXPECT_FALSE(Layers(window)) << "a base alone is dropped";
  EXPECT_FALSE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing());

  shell->ChooseTool("parallel2");
  Click(window, {10, 10});
  Click(window, {200, 10});
  // This type has a fixed number of points, so the right press neither ends it nor places one.
  Click(window, {100, 50}, {}, Qt::RightButton);
  EXPECT_TRUE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing()) << "still waiting for its points";
  Click(window, {10, 50});
  Click(window, {200, 60});
  ASSERT_TRUE(Layers(window));
  const auto& parallel = dynamic_cast<const Line2Mobj&>(Layers(window)->LayerAt(0).At(0));
  // The first line runs level at y 10 and the second starts at (10,50), so the press at (200,60)
  // is moved to y 50.
  EXPECT_EQ(parallel.points[3], QPoint(200, 50)) << "kept parallel to the first";
}

TEST_F(CreationToolsTest, APressBeyondThePictureWhileAnObjectIsHalfMadePlacesNoPoint) {
  ImageWindow& window = Still();
  for (const char* tool : {"line", "angle3", "circle2", "parallel2"}) {
    SCOPED_TRACE(tool);
    shell->ChooseTool(tool);
    Click(window, {100, 100});
    // The picture is 640 x 480: this press lies to the right of it and the next one below it.
    Click(window, {700, 100});
    Click(window, {100, 500});
    EXPECT_TRUE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing()) << "still waiting for its next point";
    EXPECT_FALSE(Layers(window));
    window.Canvas().CancelTools();
  }
  // A drag that leaves the picture still ends at its edge.
  shell->ChooseTool("line");
  // The end is held to the picture's border at x 640, the width and not the last pixel 639.
  Draw(window, {100, 100}, {700, 100});
  ASSERT_TRUE(Layers(window));
  EXPECT_EQ(Layers(window)->LayerAt(0).At(0).box.Normalised(), (Box{100, 100, 640, 100}));
}

TEST_F(CreationToolsTest, APressRefusedBeyondThePictureWhoseReleaseNeverCameLeavesTheNextPressAlone) {
  ImageWindow& window = Still();
  shell->ChooseTool("line");
  const PointerEvent beyond{.image = QPointF(700, 100), .zoom = {1, 1}, .button = Qt::LeftButton};
  // The release of the refused press goes elsewhere: a dialog opened, or another window took the pointer. Then the
  // half-made line is dropped, by Escape or by the right button.
  for (const auto drop :
       {+[](ImageWindow& w) { w.Canvas().CancelTools(); },
        +[](ImageWindow& w) {
          w.Canvas().Tool()->Press({.image = QPointF(50, 50), .zoom = {1, 1}, .button = Qt::RightButton});
        }}) {
    Click(window, {100, 100});
    // The press is taken, though it places no point, and no release follows: what the tool
    // remembers of it must not outlast the half-made line.
    ASSERT_TRUE(window.Canvas().Tool()->Press(beyond));
    // A plain function pointer: the plus before each lambda converts it, since two lambdas have
    // different types and could not share one list.
    drop(window);
    ASSERT_FALSE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing());

    Draw(window, {10, 20}, {110, 20});
    ASSERT_TRUE(Layers(window));
    EXPECT_EQ(Layers(window)->LayerAt(0).At(0).box.Normalised(), (Box{10, 20, 110, 20})) << "the drag made its line";
    // Takes the line back, so that the second round also starts from a document without layers.
    window.Document()->Undo();
  }
}

TEST_F(CreationToolsTest, TheBurntCopyShowsTheObjects) {
  ImageWindow& window = Still();
  shell->ChooseTool("line");
  Draw(window, {0, 240}, {639, 240});
  const ImageDib& image = *window.Document()->Image();
  // Both burns start from the same image and differ in the overlay levels asked for; this one
  // leaves the objects out.
  const QImage plain = ToQImage(Share(window.Canvas().Burn(image, OverlayLevel::Picture, OverlayLevel::Grid)));
  const QImage burnt = ToQImage(Share(window.Canvas().Burn(image, OverlayLevel::Objects, OverlayLevel::Objects)));
  // The line runs along y 240 from edge to edge, so this pixel lies on it.
  EXPECT_NE(plain.pixel(320, 240), burnt.pixel(320, 240));
}

}  // namespace
}  // namespace skylarq
