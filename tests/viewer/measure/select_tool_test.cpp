/*
 * Drives the measurement tools on a still picture and checks what they leave in the document:
 * boxes, selection, label offsets, groups, undo steps, clipboard and saved records. Tests start
 * from the same two rectangles, which are objects 0 and 1 of layer 0, so whatever a test adds
 * first is object 2. Most input goes straight to the canvas's current tool as pointer and key
 * events, and results are read back from the document's layer set. Answers to dialogs must be
 * queued before the action that opens them. Coordinates are image pixels unless a helper takes a
 * view point.
 */
#include "viewer/measure/select_tool.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

#include "tests/viewer/measure/measure_window_test.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/creation_tools.h"
#include "viewer/measure/csv_append.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/angle.h"
#include "viewer/measure/model/layer_block.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/text.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/property_pane.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"
#include "viewer/view/misc_options.h"

namespace skylarq {
namespace {

// Helpers take the window as an argument because several tests open a second one. They send input
// to whichever tool is current at the time of the call, so ChooseTool has to come first.
class SelectToolTest : public MeasureWindowTest {
 protected:
  /// A 640 x 480 still with rectangles at (100, 100)-(200, 150) and (300, 300)-(400, 350), which their outlines hit.
  ImageWindow& Still(Zoom zoom) {
    ImageWindow* window = &NoiseStill(zoom);
    // A new set is built for each call, so a loop that calls Still again starts with unmoved
    // rectangles, no groups and nothing selected, whatever the previous pass did.
    auto set = std::make_shared<LayerSet>();
    set->SetImageRect({0, 0, 640, 480});
    set->AddLayer("A");
    for (QRect rect : {QRect(QPoint(100, 100), QPoint(200, 150)), QRect(QPoint(300, 300), QPoint(400, 350))}) {
      // The pointer is held as the base type because AddToCurrentLayer is handed the variable
      // itself, and a unique_ptr to RectMobj could not stand in for it.
      std::unique_ptr<Mobj> object = std::make_unique<RectMobj>(RectSubtype::Rect2, rect.topLeft());
      object->box = Box::Of(rect.topLeft(), rect.bottomRight());
      // These objects never pass through a creation tool, so the state a completed drag would
      // leave is set by hand.
      object->finished = true;
      set->AddToCurrentLayer(object);
    }
    window->Document()->SetAnnotation(kMeasureLayers, set, "Rectangles");
    shell->ChooseTool("objects");
    return *window;
  }

  /// Draws a line below the two rectangles, which becomes the third object, and gives the place of its label on the
  /// screen.
  QRect DrawLine(ImageWindow& window) {
    // The line runs down x = 120 from y 300 to 460, clear of both rectangles, so later clicks at
    // (120, 380) can only mean the line. The select tool is put back before returning.
    shell->ChooseTool("line");
    Drag(window, {120, 300}, {120, 460});
    shell->ChooseTool("objects");
    // The label's rectangle is read from the overlay's editable set and copied out before Abort,
    // since the object found there belongs to that set. Abort ends the edit, so looking up the
    // label leaves nothing pending.
    const auto overlay = window.Canvas().FindOverlay<LayerSetOverlay>();
    const QRect label = overlay->Edit().Find(overlay->Edit().LayerAt(0).HandleAt(2))->LabelRect();
    overlay->Abort();
    return label;
  }

  /// Draws the line of `DrawLine` and gives the picture's point in the middle of its label.
  QPoint DrawLineForItsLabel(ImageWindow& window) {
    const QRect label = DrawLine(window);
    // An empty rectangle would still have a centre, and drags aimed at it would miss the label for
    // no visible reason, so the failure is reported here.
    EXPECT_FALSE(label.isEmpty());
    return window.Canvas().View().ToImage(label.center());
  }

  PointerEvent At(ImageWindow& window, QPointF image, Qt::KeyboardModifiers modifiers = {}) const {
    // The image position keeps its fraction while the view position is rounded to a whole pixel.
    // At zoom 1:4 the image points 100 and 101 can therefore share one view pixel, yet the event
    // still tells them apart.
    const Viewport& view = window.Canvas().View();
    return {.image = image,
            .view = view.ToView(image).toPoint(),
            .zoom = view.GetZoom(),
            .button = Qt::LeftButton,
            .modifiers = modifiers};
  }

  void Drag(ImageWindow& window, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {}) {
    // The tool gets a press, a move halfway, a move to the end and a release. With `from` equal to
    // `to` this is a plain click, which is how the tests select objects. The ASSERT returns from
    // this helper only, so the calling test goes on after a refused press.
    Overlay& tool = *window.Canvas().Tool();
    ASSERT_TRUE(tool.Press(At(window, from, modifiers)));
    tool.Drag(At(window, (from + to) / 2, modifiers));
    tool.Drag(At(window, to, modifiers));
    tool.Release(At(window, to, modifiers));
  }

  /// One view pixel a move: a quarter of an image pixel at 400 %, two thirds at 150 %.
  struct SlowDrag {
    Zoom zoom;
    int viewPixels;
    int imagePixels;
  };
  // The image distance is the view distance divided by the zoom: 8 / 4 = 2, 30 / 1.5 = 20 and 12 /
  // 1 = 12. The view distances are chosen so that these come out whole.
  static constexpr SlowDrag kSlowDrags[] = {{{4, 1}, 8, 2}, {{3, 2}, 30, 20}, {{1, 1}, 12, 12}};

  /// Drags from the view point `from` to the right by `viewPixels`, one view pixel a move.
  void DragSlowly(ImageWindow& window, QPoint from, int viewPixels) {
    // Here the view point is the source and the image point is derived from it, the reverse of
    // `At`. At 400 % each move is thus 0.25 image pixels, and a tool that rounded every step by
    // itself would never move, while one that works from the whole distance arrives at 2.
    const Viewport& view = window.Canvas().View();
    const auto at = [&view](QPoint viewPoint) {
      return PointerEvent{.image = view.ToImage(QPointF(viewPoint)),
                          .view = viewPoint,
                          .zoom = view.GetZoom(),
                          .button = Qt::LeftButton};
    };
    Overlay& tool = *window.Canvas().Tool();
    ASSERT_TRUE(tool.Press(at(from)));
    for (int step = 1; step <= viewPixels; ++step) tool.Drag(at(from + QPoint(step, 0)));
    tool.Release(at(from + QPoint(viewPixels, 0)));
  }

  // The set is const and shared with the document. To change objects, a test copies it, edits the
  // copy and hands that to SetAnnotation. Call this again after each action, since a set fetched
  // earlier need not show the new state.
  std::shared_ptr<const LayerSet> Layers(ImageWindow& window) const {
    return window.Document()->AnnotationAs<LayerSet>(kMeasureLayers);
  }

  // The corners are put in order, so the result does not depend on which way a box was drawn or
  // dragged. The index is a place in the layer's order, which the order commands change; a handle
  // is what keeps naming the same object.
  Box BoxAt(ImageWindow& window, int index) const { return Layers(window)->LayerAt(0).At(index).box.Normalised(); }

  bool Key(ImageWindow& window, int key, Qt::KeyboardModifiers modifiers = {}) {
    // The event goes to the tool directly, past the shell's shortcuts, and the result tells
    // whether the tool took the key.
    return window.Canvas().Tool()->KeyPress(QKeyEvent(QEvent::KeyPress, key, modifiers));
  }
};

TEST_F(SelectToolTest, ObjectsAndHandlesDraggedPastTheEdgeStopAtItAtEveryZoom) {
  for (Zoom zoom : {Zoom{1, 4}, Zoom{4, 1}}) {
    SCOPED_TRACE(zoom.Factor());
    ImageWindow& window = Still(zoom);
    // The pull of (-650, -600) would carry the box far outside. It stops with its corner at (0, 0)
    // and keeps its size of 100 by 50, so the move is limited as a whole and not corner by corner.
    Drag(window, {150, 100}, {-500, -500});
    EXPECT_EQ(BoxAt(window, 0), (Box{0, 0, 100, 50}));
    EXPECT_TRUE(window.Document()->CanUndo());

    // The second rectangle's corner handle, pulled beyond the far edges.
    Drag(window, {350, 300}, {350, 300});
    ASSERT_EQ(Layers(window)->Selection().size(), 1u);
    const Box before = BoxAt(window, 1);
    // The click before this selected the rectangle, which gives it handles to take. Its corner at
    // (400, 350) stops at 640 and 480, the size of the picture, not at the last pixel's index of
    // 639 and 479.
    Drag(window, QPointF(before.Second()), {2000, 2000});
    EXPECT_EQ(BoxAt(window, 1).x2, 640);
    EXPECT_EQ(BoxAt(window, 1).y2, 480);
  }
}

TEST_F(SelectToolTest, ARubberBandSelectsWhatLiesWhollyInside) {
  ImageWindow& window = Still({1, 1});
  // The band ends at x = 250, short of the second rectangle's left edge at 300, so only the first
  // is inside.
  Drag(window, {50, 50}, {250, 330});
  EXPECT_EQ(Layers(window)->Selection(), std::vector<ObjectHandle>{Layers(window)->LayerAt(0).HandleAt(0)});
  // Drawn from right to left, this band covers x 20 to 600 and y 20 to 460, which holds both
  // rectangles: the direction of the drag does not matter.
  Drag(window, {600, 20}, {20, 460});
  EXPECT_EQ(Layers(window)->Selection().size(), 2u);
}

TEST_F(SelectToolTest, DeleteAsksAndShiftDeleteDoesNot) {
  ImageWindow& window = Still({1, 1});
  // A click on the top edge selects the first rectangle; Delete would have nothing to act on
  // without it.
  Drag(window, {150, 100}, {150, 100});
  QString asked;
  dialogs.Then([&asked](QDialog& dialog) {
    asked = dynamic_cast<QMessageBox&>(dialog).text();
    dialog.reject();
  });
  EXPECT_TRUE(Key(window, Qt::Key_Delete));
  EXPECT_EQ(asked, Tr("ids_removeitem"));
  EXPECT_EQ(Layers(window)->CountObjects(), 2) << "declined";

  EXPECT_TRUE(Key(window, Qt::Key_Delete, Qt::ShiftModifier));
  EXPECT_EQ(Layers(window)->CountObjects(), 1);
  window.Document()->Undo();
  EXPECT_EQ(Layers(window)->CountObjects(), 2);
}

TEST_F(SelectToolTest, WhileTheRemovedAreRecordedDeleteAppendsTheirRowsWithoutAsking) {
  ImageWindow& window = Still({1, 1});
  const QString path = TempPath("removed.csv");
  shell->Service<CsvAppend>().Start(path);
  // The file is read afresh at each call. Splitting at the line feeds leaves an empty last piece
  // after an ended line, so one record counts as 2 and two records count as 3.
  const auto lines = [&path] {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
  };
  Drag(window, {150, 100}, {150, 100});
  EXPECT_TRUE(Key(window, Qt::Key_Delete));
  EXPECT_TRUE(dialogs.Messages().isEmpty()) << "nothing is asked";
  EXPECT_EQ(Layers(window)->CountObjects(), 1);
  ASSERT_EQ(lines().size(), 2) << "one line, ended";
  // The row starts with the rectangle's centre: (100 + 200) / 2 = 150 and (100 + 150) / 2 = 125.
  EXPECT_TRUE(lines().front().startsWith("\"(150.00, 125.00)\"")) << lines().front().toStdString();

  Drag(window, {350, 300}, {350, 300});
  EXPECT_TRUE(Key(window, Qt::Key_Delete, Qt::ShiftModifier));
  EXPECT_EQ(Layers(window)->CountObjects(), 0);
  ASSERT_EQ(lines().size(), 3);
  EXPECT_TRUE(lines()[1].startsWith("\"(350.00, 325.00)\"")) << lines()[1].toStdString();

  shell->Service<CsvAppend>().Start(TempPath("gone/removed.csv"));
  // Undo takes back only the last removal, so the second rectangle is there again, alone, for the
  // attempt that cannot be recorded.
  window.Document()->Undo();
  Drag(window, {350, 300}, {350, 300});
  // Two dialogs are expected in this order: the report of the failed record is accepted, then the
  // question about the removal is declined. The question comes even though Shift is held, because
  // a removal without a record is not what was set up.
  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  dialogs.Then([](QDialog& dialog) { dialog.reject(); });
  EXPECT_TRUE(Key(window, Qt::Key_Delete, Qt::ShiftModifier));
  ASSERT_EQ(dialogs.Messages().size(), 2) << "the failed record is told of, and the removal asked about";
  EXPECT_EQ(dialogs.Messages().back(), Tr("ids_removeitem"));
  EXPECT_EQ(Layers(window)->CountObjects(), 1) << "declined: the object was not recorded, so it stays";
  shell->Service<CsvAppend>().Stop();
}

TEST_F(SelectToolTest, TheOrderCommandsReorderTheSavedRecords) {
  ImageWindow& window = Still({1, 1});
  Drag(window, {150, 100}, {150, 100});
  // The set is written to its saved form and read back, and the bytes of the first record are
  // returned. Comparing bytes shows that the order reaches the file's data and not just the list
  // in memory.
  const auto firstRecordBox = [&] {
    return ReadMeasureBlock(WriteLayerSetBlock(*Layers(window))).block.layers.at(0).records.at(0);
  };
  const QByteArray bottomFirst = firstRecordBox();
  RunCommand("measure.bringtotop");
  EXPECT_EQ(BoxAt(window, 1), (Box{100, 100, 200, 150}));
  EXPECT_NE(firstRecordBox(), bottomFirst);
  // With two objects one step down from the top is the bottom again, so the saved record has to
  // match the one taken at the start byte for byte.
  RunCommand("measure.movedown");
  EXPECT_EQ(BoxAt(window, 0), (Box{100, 100, 200, 150}));
  EXPECT_EQ(firstRecordBox(), bottomFirst);
}

TEST_F(SelectToolTest, CopiedObjectsPasteIntoAnotherImageAtTheSameCoordinatesSelected) {
  ImageWindow& source = Still({1, 1});
  ASSERT_TRUE(Key(source, Qt::Key_A, Qt::ControlModifier));
  ASSERT_TRUE(Key(source, Qt::Key_C, Qt::ControlModifier));
  // The new window becomes the target by being passed to `Key`; the source's objects can reach it
  // only through the clipboard.
  auto* target = dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(NoiseImage(640, 480, {24}))}));
  ASSERT_TRUE(target);
  ASSERT_TRUE(Key(*target, Qt::Key_V, Qt::ControlModifier));
  const auto set = Layers(*target);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->CountObjects(), 2);
  EXPECT_EQ(set->LayerAt(0).At(1).box.Normalised(), (Box{300, 300, 400, 350}));
  EXPECT_EQ(set->Selection().size(), 2u);
}

TEST_F(SelectToolTest, ObjectsCopiedInOneRunPasteIntoTheNextAtTheSameCoordinatesSelected) {
  // What the clipboard holds stands on its own: a viewer started later, as a second one would, reads it.
  ImageWindow& source = Still({1, 1});
  RunCommand("edit.selectall");
  RunCommand("edit.copy");
  // Clearing the modified state keeps the edited document from holding up the change of shells.
  // After StartShell the `source` reference belongs to the earlier run and must not be used.
  source.Document()->SetModified(false);
  StartShell({RegisterImageView, RegisterMeasureLayers, RegisterMeasureCanvas});
  // The picture is larger than the source, 800 by 600, so the pasted coordinates show that objects
  // are neither scaled to the new size nor centred in it.
  auto* target = dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(NoiseImage(800, 600, {24}))}));
  ASSERT_TRUE(target);
  shell->ChooseTool("line");
  RunCommand("edit.pasteasnew");
  const auto set = Layers(*target);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->CountObjects(), 2);
  EXPECT_EQ(set->LayerAt(0).At(0).box.Normalised(), (Box{100, 100, 200, 150}));
  EXPECT_EQ(set->LayerAt(0).At(1).box.Normalised(), (Box{300, 300, 400, 350}));
  EXPECT_EQ(set->Selection().size(), 2u);
}

TEST_F(SelectToolTest, APictureCopiedWholeAndPastedAsNewTakesNewMeasurements) {
  Still({1, 1});
  // With the pan tool, copy takes the picture rather than the selected objects. The objects come
  // along with it, which is why the pasted window already holds two.
  shell->ChooseTool("pan");
  RunCommand("edit.copy");
  RunCommand("edit.pasteasnew");
  // The new window need not be there when the command returns, so the test waits for the second
  // one before it asks for the active window.
  ASSERT_TRUE(WaitFor([&] { return shell->Windows().size() == 2; }));
  auto& pasted = static_cast<ImageWindow&>(*shell->ActiveWindow());
  ASSERT_EQ(Layers(pasted)->CountObjects(), 2);
  // The objects are read for the pasted picture: a new one is drawn where the pointer goes, as on the original.
  shell->ChooseTool("line");
  Drag(pasted, {120, 300}, {120, 460});
  ASSERT_EQ(Layers(pasted)->CountObjects(), 3);
  EXPECT_EQ(Layers(pasted)->LayerAt(0).At(2).box.Normalised(), (Box{120, 300, 120, 460}));
}

TEST_F(SelectToolTest, TheEditCommandsActOnTheObjectsWhileTheToolIsInUse) {
  ImageWindow& source = Still({1, 1});
  // A saved state is needed first, or NeedsSave could be true for the rectangles themselves and
  // say nothing about the selection.
  source.Document()->MarkSaved(QDir::temp().filePath("rectangles.png"));
  RunCommand("edit.selectall");
  EXPECT_EQ(Layers(source)->Selection().size(), 2u);
  EXPECT_FALSE(source.Document()->NeedsSave()) << "a selection is nothing to save";
  RunCommand("edit.copy");
  // The clipboard owns this object, so the pointer is used only before anything else is copied.
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  EXPECT_TRUE(copied->hasFormat(kMeasureObjectsMimeType));
  EXPECT_FALSE(copied->hasImage()) << "the objects, not the picture";
  RunCommand("edit.selectnone");
  EXPECT_TRUE(Layers(source)->Selection().empty());

  auto* target = dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(NoiseImage(640, 480, {24}))}));
  ASSERT_TRUE(target);
  // The count is taken after the target is open, so a paste that opened another window would show
  // as one more.
  const int windows = shell->Windows().size();
  RunCommand("edit.pasteasnew");
  EXPECT_EQ(shell->Windows().size(), windows) << "pasted into the picture, not as a new one";
  ASSERT_TRUE(Layers(*target));
  EXPECT_EQ(Layers(*target)->CountObjects(), 2);
}

TEST_F(SelectToolTest, EveryMeasurementToolLetsTheEditCommandsAndTheArrowsActOnTheObjects) {
  for (const char* tool : {"objects", "line", "text", "poly"}) {
    SCOPED_TRACE(tool);
    ImageWindow& window = Still({1, 1});
    shell->ChooseTool(tool);
    RunCommand("edit.selectall");
    EXPECT_EQ(Layers(window)->Selection().size(), 2u);
    EXPECT_TRUE(window.Selection().isEmpty()) << "not the picture";
    // The arrow moves the selection by one image pixel: x 100 to 200 becomes 101 to 201, and y is
    // unchanged.
    EXPECT_TRUE(Key(window, Qt::Key_Right));
    EXPECT_EQ(BoxAt(window, 0), (Box{101, 100, 201, 150}));
    RunCommand("edit.copy");
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(kMeasureObjectsMimeType));
    // An emptied clipboard makes the next tool prove its own copy; the format left by this pass
    // would otherwise satisfy the check.
    QApplication::clipboard()->clear();
  }
  ImageWindow& window = Still({1, 1});
  shell->ChooseTool("pan");
  // The same command now fills the window's own selection with the picture's 640 by 480 rectangle
  // and leaves the objects unselected, because the pan tool does not claim it.
  RunCommand("edit.selectall");
  EXPECT_TRUE(Layers(window)->Selection().empty());
  EXPECT_EQ(window.Selection(), QRect(0, 0, 640, 480)) << "the picture, once no measurement tool is in use";
}

TEST_F(SelectToolTest, ADoubleClickOnATextBoxEditsItsTextWithinItsLimit) {
  ImageWindow& window = Still({1, 1});
  auto set = std::make_shared<LayerSet>(*Layers(window));
  // The box covers (20, 20) to (120, 60), so the double clicks at (70, 40) land in its middle.
  // Calls that belong to TextMobj are made before the pointer is turned into one to the base type.
  auto box = std::make_unique<TextMobj>(QPoint(20, 20));
  box->TrackPoint({120, 60}, 0);
  box->SetText("ab");
  box->finished = true;
  std::unique_ptr<Mobj> object = std::move(box);
  set->AddToCurrentLayer(object);
  window.Document()->SetAnnotation(kMeasureLayers, set, "Text");
  const auto text = [&] { return dynamic_cast<const TextMobj&>(Layers(window)->LayerAt(0).At(2)).Text(); };

  shell->ChooseTool("line");
  QString shown;
  dialogs.Then([&shown](QDialog& dialog) {
    shown = dialog.findChild<QPlainTextEdit*>()->toPlainText();
    dialog.reject();
  });
  EXPECT_TRUE(window.Canvas().Tool()->DoubleClick(At(window, {70, 40})));
  // The double click only reports that it was taken; the dialog opens from the event loop, so
  // `shown` is not filled until the events have run.
  QCoreApplication::processEvents();
  EXPECT_EQ(shown, "ab");
  EXPECT_EQ(text(), "ab");
  EXPECT_FALSE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing());

  shell->ChooseTool("objects");
  dialogs.Then([](QDialog& dialog) {
    // Together with "ab" this makes 9002 characters, more than a record holds. The text is cut at
    // its end, so the old beginning stays and is followed by the first x.
    dialog.findChild<QPlainTextEdit*>()->insertPlainText(QString(9000, u'x'));
    dialog.accept();
  });
  EXPECT_TRUE(window.Canvas().Tool()->DoubleClick(At(window, {70, 40})));
  QCoreApplication::processEvents();
  EXPECT_EQ(text().size(), kMaxTextLength) << "what the record can hold, so that the image can be read back";
  EXPECT_TRUE(text().startsWith("abx"));
  window.Document()->Undo();
  EXPECT_EQ(text(), "ab");
  EXPECT_FALSE(window.Canvas().Tool()->DoubleClick(At(window, {600, 20}))) << "nothing there";
}

TEST_F(SelectToolTest, CtrlOnOnePairOfAFourPointAngleMovesThatPairAlone) {
  ImageWindow& window = Still(Zoom{1, 1});
  auto set = std::make_shared<LayerSet>(*Layers(window));
  auto angle = std::make_unique<AngleMobj>(AngleMobj::Form::FourPoint);
  // Three points are kept in the array and the fourth apart from it. The first pair is the level
  // line from (20, 400) to (120, 400), the second runs from (20, 300) to (120, 460).
  angle->points = {QPoint(20, 400), QPoint(120, 400), QPoint(20, 300)};
  angle->point4 = QPoint(120, 460);
  angle->pointCount = 4;
  angle->finished = true;
  std::unique_ptr<Mobj> object = std::move(angle);
  set->AddToCurrentLayer(object);
  window.Document()->SetAnnotation(kMeasureLayers, set, "Angle");
  const auto placed = [&] {
    const auto& shown = dynamic_cast<const AngleMobj&>(Layers(window)->LayerAt(0).At(2));
    return std::vector<QPoint>{shown.points[0], shown.points[1], shown.points[2], shown.point4};
  };

  Drag(window, {70, 400}, {70, 410}, Qt::ControlModifier);
  EXPECT_EQ(placed(), (std::vector<QPoint>{{20, 410}, {120, 410}, {20, 300}, {120, 460}})) << "the first pair";
  ASSERT_EQ(Layers(window)->Selection().size(), 1u);
  // This press is at the middle of the second pair: (20 + 120) / 2 = 70 and (300 + 460) / 2 = 380.
  // It is 30 pixels above the first pair, which by now lies at y = 410, so the two cannot be
  // confused.
  Drag(window, {70, 380}, {80, 380}, Qt::ControlModifier);
  EXPECT_EQ(placed(), (std::vector<QPoint>{{20, 410}, {120, 410}, {30, 300}, {130, 460}})) << "the second pair";
  window.Document()->Undo();
  EXPECT_EQ(placed()[2], QPoint(20, 300)) << "each part's move is a step to undo";

  // Without Ctrl the press takes the whole angle.
  Drag(window, {70, 410}, {70, 420});
  EXPECT_EQ(placed(), (std::vector<QPoint>{{20, 420}, {120, 420}, {20, 310}, {120, 470}}));
}

TEST_F(SelectToolTest, CtrlOnAMemberOfAGroupMovesThatMemberAlone) {
  // With nothing selected, and with the whole group taken by a click first.
  for (const bool groupSelected : {false, true}) {
    SCOPED_TRACE(groupSelected);
    ImageWindow& window = Still({1, 1});
    // The group is added to a copy of the set. Handles taken from the copy's layer name the
    // objects for both the group and the later selection checks.
    auto set = std::make_shared<LayerSet>(*Layers(window));
    Layer& layer = set->LayerAt(0);
    ASSERT_TRUE(layer.AddGroup({.typeName = "pair", .members = {layer.HandleAt(0), layer.HandleAt(1)}}));
    window.Document()->SetAnnotation(kMeasureLayers, set, "Group");
    if (groupSelected) {
      Drag(window, {150, 100}, {150, 100});
      ASSERT_EQ(Layers(window)->Selection().size(), 2u);
    }
    // The count is taken after the optional click, so the difference of one below belongs to the
    // move alone.
    const size_t steps = window.Document()->History().size();

    // Beside the handles that selected members show.
    Drag(window, {125, 100}, {135, 110}, Qt::ControlModifier);
    EXPECT_EQ(Layers(window)->Selection(), (std::vector{Layers(window)->LayerAt(0).HandleAt(0)}));
    EXPECT_EQ(BoxAt(window, 0), (Box{110, 110, 210, 160}));
    EXPECT_EQ(BoxAt(window, 1), (Box{300, 300, 400, 350})) << "the other member stays";
    EXPECT_EQ(window.Document()->History().size(), steps + 1);
    window.Document()->Undo();
    EXPECT_EQ(BoxAt(window, 0), (Box{100, 100, 200, 150})) << "the move is one step to undo";

    // Without Ctrl the press takes the whole group.
    Drag(window, {325, 300}, {315, 290});
    EXPECT_EQ(BoxAt(window, 0), (Box{90, 90, 190, 140}));
    EXPECT_EQ(BoxAt(window, 1), (Box{290, 290, 390, 340}));
  }
}

TEST_F(SelectToolTest, ADoubleClickOnAnObjectWithoutADialogShowsItsProperties) {
  ImageWindow& window = Still({1, 1});
  auto* dock = shell->MainWindow()->findChild<QDockWidget*>("properties");
  ASSERT_TRUE(dock);
  dock->hide();
  // The press is on the left edge, halfway between y 100 and 150. The dock was hidden beforehand,
  // so its being visible afterwards is due to the double click.
  EXPECT_TRUE(window.Canvas().Tool()->DoubleClick(At(window, {100, 125})));
  QCoreApplication::processEvents();
  EXPECT_TRUE(dock->isVisible());
  EXPECT_TRUE(dock->findChild<PropertyPane*>());
  EXPECT_EQ(Layers(window)->LayerAt(0).At(0).box, (Box{100, 100, 200, 150})) << "the rectangle is left as it was";
}

TEST_F(SelectToolTest, AGroupsLabelStandsAmongItsMembersAndIsDraggedNoFurtherThanTheEdge) {
  for (Zoom zoom : {Zoom{1, 4}, Zoom{4, 1}}) {
    SCOPED_TRACE(zoom.Factor());
    ImageWindow& window = Still(zoom);
    auto set = std::make_shared<LayerSet>(*Layers(window));
    Layer& layer = set->LayerAt(0);
    ASSERT_TRUE(layer.AddGroup({.typeName = "pair",
                                .memberLabels = false,
                                .name = "G",
                                .members = {layer.HandleAt(0), layer.HandleAt(1)},
                                .labelKeys = {"name"}}));
    window.Document()->SetAnnotation(kMeasureLayers, set, "Group");
    window.Canvas().CentreOn({200, 200});

    // The mean of the members' first corners, (100, 100) and (300, 300).
    const QPointF label = QPointF(200, 200) + QPointF(2, 2) / zoom.Factor();
    Drag(window, label, label + QPointF(-5000, -5000));
    const ObjectGroup& group = Layers(window)->LayerAt(0).Groups().front();
    // The offset counts from the label's natural place at (200, 200), so stopping at the picture's
    // corner (0, 0) gives -200 both ways, however far the pointer goes.
    EXPECT_EQ(group.labelOffset, QPoint(-200, -200)) << "its corner at the picture's";
    EXPECT_EQ(Layers(window)->Selection().size(), 2u) << "the group's members";
    EXPECT_EQ(BoxAt(window, 0), (Box{100, 100, 200, 150})) << "the objects stay";
    EXPECT_EQ(Layers(window)->GroupLabelText(Layers(window)->LayerAt(0), 0), "G");
  }
}

TEST_F(SelectToolTest, AGroupsLabelFollowsASlowDragAtEveryZoom) {
  for (const SlowDrag& drag : kSlowDrags) {
    SCOPED_TRACE(drag.zoom.Factor());
    ImageWindow& window = Still(drag.zoom);
    auto set = std::make_shared<LayerSet>(*Layers(window));
    Layer& layer = set->LayerAt(0);
    ASSERT_TRUE(layer.AddGroup(
        {.typeName = "pair", .name = "G", .members = {layer.HandleAt(0), layer.HandleAt(1)}, .labelKeys = {"name"}}));
    window.Document()->SetAnnotation(kMeasureLayers, set, "Group");
    window.Canvas().CentreOn({200, 200});

    // On the label, which stands at the mean of the members' first corners.
    const QPointF label = QPointF(200, 200) + QPointF(2, 2) / drag.zoom.Factor();
    // The new group's offset starts at zero, so the value checked next is the distance dragged.
    // `CentreOn` keeps the label in view at 400 %.
    DragSlowly(window, window.Canvas().View().ToView(label).toPoint(), drag.viewPixels);
    EXPECT_EQ(Layers(window)->LayerAt(0).Groups().front().labelOffset, QPoint(drag.imagePixels, 0));
  }
}

TEST_F(SelectToolTest, TheCreationToolsShowTheChosenPointerOverThePictureAndTheArrowBeyondIt) {
  ImageWindow& window = Still({1, 1});
  const struct {
    int style;
    const char* tool;
    Qt::CursorShape shape;
  } cases[] = {{0, "line", Qt::CrossCursor}, {1, "rect", Qt::BitmapCursor}, {3, "text", Qt::BlankCursor}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    kCreationCursor.Set(c.style);
    shell->ChooseTool(c.tool);
    Overlay& tool = *window.Canvas().Tool();
    // The picture's far border counts as inside although its last pixel is (639, 479); one pixel
    // further, at x = 641, the arrow is shown.
    EXPECT_EQ(tool.Hover(At(window, {640, 480}))->shape(), c.shape) << "the far corner is inside";
    EXPECT_EQ(tool.Hover(At(window, {641, 20}))->shape(), Qt::ArrowCursor);
  }
}

TEST_F(SelectToolTest, ThePointerIsChosenAmongTheGeneralSettings) {
  ImageWindow& window = Still({1, 1});
  const std::vector<MiscOption>& options = shell->Service<MiscOptions>().Options();
  // The row is looked up by its group name, so options added before or after it do not disturb the
  // test. The end check has to be an ASSERT, as the iterator is read straight after it.
  const auto row = std::ranges::find_if(
      options, [](const MiscOption& option) { return QByteArrayView(option.group) == "ids_cursor"; });
  ASSERT_NE(row, options.end());
  EXPECT_EQ(QByteArrayView(row->caption), "ids_type");
  EXPECT_EQ(row->modes, Modes::Microscopy);
  ASSERT_EQ(row->choices.size(), 4u);
  EXPECT_EQ(QByteArrayView(row->choices[2]), "ids_cursorpoint");
  EXPECT_EQ(row->get(), 0) << "the cross at first";
  // The option's setter and `kCreationCursor` reach the same setting, and its value is the index
  // in `choices`. The tool picks it up without a new start of the shell.
  row->set(2);
  EXPECT_EQ(kCreationCursor.Get(), 2);
  shell->ChooseTool("line");
  EXPECT_EQ(window.Canvas().Tool()->Hover(At(window, {320, 240}))->shape(), Qt::BitmapCursor) << "a point, at once";
}

TEST_F(SelectToolTest, DeleteOrTheRightButtonDropsAHalfMadeObjectAndLeavesTheOthers) {
  ImageWindow& window = Still({1, 1});
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right);
    shell->ChooseTool("line3p");
    Overlay& tool = *window.Canvas().Tool();
    // The drag gives the first two points, (10, 10) and (100, 10). The object then lives only in
    // the overlay's edit, which is why dropping it leaves the document at two objects.
    ASSERT_TRUE(tool.Press(At(window, {10, 10})));
    tool.Release(At(window, {100, 10}));
    ASSERT_TRUE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing()) << "waiting for its third point";
    if (right) {
      PointerEvent press = At(window, {50, 50});
      press.button = Qt::RightButton;
      EXPECT_TRUE(tool.Press(press));
    } else {
      EXPECT_TRUE(Key(window, Qt::Key_Delete));
    }
    EXPECT_FALSE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing());
    EXPECT_EQ(Layers(window)->CountObjects(), 2);
  }
}

TEST_F(SelectToolTest, TheHandleOfAnySelectedObjectIsDraggedAndTheOthersStay) {
  ImageWindow& window = Still({1, 1});
  RunCommand("edit.selectall");
  // The press is on the lower right corner of the second rectangle. Only that corner moves, by
  // (60, 20); the opposite one stays at (300, 300), and the first rectangle is not taken along
  // although it is selected.
  Drag(window, {400, 350}, {460, 370});
  EXPECT_EQ(BoxAt(window, 1), (Box{300, 300, 460, 370})) << "the second of two selected objects has its handle taken";
  EXPECT_EQ(BoxAt(window, 0), (Box{100, 100, 200, 150}));
  EXPECT_EQ(Layers(window)->Selection().size(), 2u);
}

TEST_F(SelectToolTest, APressOnASelectedObjectWithShiftOrWithoutMovesTheWholeSelection) {
  ImageWindow& window = Still({1, 1});
  const auto handle = [&](int index) { return Layers(window)->LayerAt(0).HandleAt(index); };
  Drag(window, {125, 100}, {125, 100});
  Drag(window, {325, 300}, {325, 300}, Qt::ShiftModifier);
  ASSERT_EQ(Layers(window)->Selection(), (std::vector{handle(0), handle(1)}));
  for (const Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers{Qt::ShiftModifier}, Qt::KeyboardModifiers{}}) {
    // The point at x = 125 lies on the top edge between the corner at 100 and the middle at 150,
    // so the press takes the object and not a handle.
    Drag(window, {125, 100}, {135, 110}, keys);
    EXPECT_EQ(Layers(window)->Selection().size(), 2u) << "the pressed object stays selected";
    EXPECT_EQ(BoxAt(window, 0), (Box{110, 110, 210, 160}));
    EXPECT_EQ(BoxAt(window, 1), (Box{310, 310, 410, 360})) << "the other selected object moves with it";
    // Undo puts both boxes back for the second pass, which also relies on both rectangles still
    // being selected.
    window.Document()->Undo();
  }
}

TEST_F(SelectToolTest, CtrlOnAnObjectWithoutPartsTakesAndMovesItAlone) {
  // With both rectangles selected, and with only the other one.
  for (const bool bothSelected : {true, false}) {
    SCOPED_TRACE(bothSelected);
    ImageWindow& window = Still({1, 1});
    const auto handle = [&](int index) { return Layers(window)->LayerAt(0).HandleAt(index); };
    // The other rectangle is selected first, so the Ctrl press has to let go of it in either case.
    Drag(window, {325, 300}, {325, 300});
    if (bothSelected) Drag(window, {125, 100}, {125, 100}, Qt::ShiftModifier);
    Drag(window, {125, 100}, {135, 110}, Qt::ControlModifier);
    EXPECT_EQ(Layers(window)->Selection(), (std::vector{handle(0)}));
    EXPECT_EQ(BoxAt(window, 0), (Box{110, 110, 210, 160}));
    EXPECT_EQ(BoxAt(window, 1), (Box{300, 300, 400, 350})) << "the other rectangle stays";
  }
}

TEST_F(SelectToolTest, AnObjectOverAnotherObjectsLabelIsHitBeforeTheLabel) {
  ImageWindow& window = Still({1, 1});
  shell->ChooseTool("line");
  Drag(window, {120, 300}, {120, 460});
  shell->ChooseTool("objects");
  const auto overlay = window.Canvas().FindOverlay<LayerSetOverlay>();
  // The line is remembered by its handle, because a rectangle joins the layer below and the checks
  // should not rest on positions.
  const ObjectHandle line = overlay->Edit().LayerAt(0).HandleAt(2);
  const QRect label = overlay->Edit().Find(line)->LabelRect();
  overlay->Abort();
  ASSERT_FALSE(label.isEmpty());

  // A rectangle whose left edge runs through the middle of the line's label, drawn under the line.
  const QPoint middle = window.Canvas().View().ToImage(label.center());
  auto set = std::make_shared<LayerSet>(*Layers(window));
  std::unique_ptr<Mobj> rect = std::make_unique<RectMobj>(RectSubtype::Rect2, middle);
  rect->box = Box{middle.x(), middle.y() - 30, middle.x() + 60, middle.y() + 30};
  rect->finished = true;
  const ObjectHandle under = set->AddToCurrentLayer(rect);
  window.Document()->SetAnnotation(kMeasureLayers, set, "Rectangle");

  Drag(window, middle, middle + QPoint(0, 10));
  EXPECT_EQ(Layers(window)->Selection(), std::vector{under}) << "the object, not the label";
  // The top edge started 30 above the middle and moved down by 10, which leaves it 20 above.
  EXPECT_EQ(Layers(window)->Find(under)->box.Normalised().y1, middle.y() - 20);

  // A quarter of the label's width from its left side is clear of the rectangle, whose left edge
  // runs through the half and which extends to the right from there.
  const QPoint beside = window.Canvas().View().ToImage(label.topLeft() + QPoint(label.width() / 4, 2));
  Drag(window, beside, beside + QPoint(0, 10));
  EXPECT_EQ(Layers(window)->Selection(), std::vector{line}) << "away from the rectangle the label is hit";
  EXPECT_EQ(Layers(window)->Find(line)->box.Normalised(), (Box{120, 300, 120, 460})) << "a label drag leaves its line";
}

TEST_F(SelectToolTest, TheRightButtonSwitchesBetweenTheSelectToolAndTheMeasuringToolUsedLast) {
  ImageWindow& window = Still({1, 1});
  // Real mouse events are sent to the canvas's viewport here, because the test is about the
  // button's whole path through the window and not only about the tool's own `Press`.
  const auto press = [&window](Qt::MouseButton button, QPoint image) {
    const QPoint at = window.Canvas().View().ToView(image);
    QTest::mousePress(window.Canvas().viewport(), button, {}, at);
    QTest::mouseRelease(window.Canvas().viewport(), button, {}, at);
  };
  shell->Commands().Run("tool.line");
  press(Qt::RightButton, {600, 20});
  EXPECT_EQ(shell->ActiveTool(), "objects");
  press(Qt::RightButton, {600, 20});
  EXPECT_EQ(shell->ActiveTool(), "line") << "back to the tool used last";

  // A left click without a drag sets the first point and leaves the line open. The right press
  // that follows is spent on dropping it, so the tool does not change.
  press(Qt::LeftButton, {600, 20});
  ASSERT_TRUE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing()) << "a line half made";
  press(Qt::RightButton, {600, 40});
  EXPECT_EQ(shell->ActiveTool(), "line") << "the press only dropped the half-made line";
  EXPECT_FALSE(window.Canvas().FindOverlay<LayerSetOverlay>()->IsEditing());
  EXPECT_EQ(Layers(window)->CountObjects(), 2);

  shell->Commands().Run("tool.pan");
  press(Qt::RightButton, {600, 20});
  EXPECT_EQ(shell->ActiveTool(), "pan") << "the picture's tools keep the canvas's menu";
  // The menu opened by the pan tool's right press is closed, with any popup that becomes active
  // after it, so that none outlives the test.
  for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget()) {
    popup->close();
  }
}

TEST_F(SelectToolTest, ALabelFollowsASlowDragAtEveryZoom) {
  for (const SlowDrag& drag : kSlowDrags) {
    SCOPED_TRACE(drag.zoom.Factor());
    ImageWindow& window = Still(drag.zoom);
    // The line's middle, (300 + 460) / 2 = 380, is brought to the centre so that its label is on
    // the screen at 400 % too.
    window.Canvas().CentreOn({120, 380});
    const QRect label = DrawLine(window);
    ASSERT_FALSE(label.isEmpty());
    // A drawn line's label may already have an offset, so only the difference made by the drag is
    // compared.
    const QPoint before = Layers(window)->LayerAt(0).At(2).labelOffset;
    DragSlowly(window, label.center(), drag.viewPixels);
    EXPECT_EQ(Layers(window)->LayerAt(0).At(2).labelOffset - before, QPoint(drag.imagePixels, 0));
  }
}

TEST_F(SelectToolTest, ALabelDraggedAmongSeveralSelectedObjectsIsTheOneUnderThePointer) {
  ImageWindow& window = Still({1, 1});
  const QPoint onLabel = DrawLineForItsLabel(window);
  const QPoint lineBefore = Layers(window)->LayerAt(0).At(2).labelOffset;
  const QPoint rectBefore = Layers(window)->LayerAt(0).At(0).labelOffset;

  // The rectangle first, then the line with Shift, which adds it after the rectangle; its label is dragged with or
  // without Shift.
  for (const Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers{Qt::ShiftModifier}, Qt::KeyboardModifiers{}}) {
    // A click on empty ground clears the selection, so each pass builds the same one in the same
    // order.
    Drag(window, {600, 20}, {600, 20});
    Drag(window, {100, 125}, {100, 125});
    ASSERT_EQ(Layers(window)->Selection().size(), 1u);
    Drag(window, {120, 380}, {120, 380}, Qt::ShiftModifier);
    const QPoint from = Layers(window)->LayerAt(0).At(2).labelOffset;
    Drag(window, onLabel, onLabel + QPoint(0, -20), keys);
    EXPECT_EQ(Layers(window)->Selection().size(), 2u);
    EXPECT_EQ(Layers(window)->LayerAt(0).At(2).labelOffset - from, QPoint(0, -20)) << "the line's label moves";
    EXPECT_EQ(Layers(window)->LayerAt(0).At(0).labelOffset, rectBefore) << "the rectangle's label stays";
    window.Document()->Undo();
  }
  EXPECT_EQ(Layers(window)->LayerAt(0).At(2).labelOffset, lineBefore);
}

TEST_F(SelectToolTest, CtrlOnALabelTakesItsObjectAloneUnlessItIsSelectedAlready) {
  ImageWindow& window = Still({1, 1});
  const QPoint onLabel = DrawLineForItsLabel(window);
  const auto handle = [&](int index) { return Layers(window)->LayerAt(0).HandleAt(index); };

  Drag(window, {100, 125}, {100, 125});
  // A click is enough for this: the label stands for its line, and Ctrl replaces the selection
  // because the line was not part of it.
  Drag(window, onLabel, onLabel, Qt::ControlModifier);
  EXPECT_EQ(Layers(window)->Selection(), std::vector{handle(2)}) << "the rectangle is let go";

  // Selected with the rectangle, the line keeps its company, and only its label moves.
  Drag(window, {100, 125}, {100, 125}, Qt::ShiftModifier);
  const QPoint from = Layers(window)->LayerAt(0).At(2).labelOffset;
  Drag(window, onLabel, onLabel + QPoint(0, -20), Qt::ControlModifier);
  // The line comes first since it was selected first, and the Shift click added the rectangle
  // after it.
  EXPECT_EQ(Layers(window)->Selection(), (std::vector{handle(2), handle(0)}));
  EXPECT_EQ(Layers(window)->LayerAt(0).At(2).labelOffset - from, QPoint(0, -20));
}

TEST_F(SelectToolTest, ALabelTakesItsObjectAloneAndOnlyShiftKeepsTheSelectionOverNothing) {
  ImageWindow& window = Still({1, 1});
  const QPoint onLabel = DrawLineForItsLabel(window);
  const auto handle = [&](int index) { return Layers(window)->LayerAt(0).HandleAt(index); };
  const std::vector<ObjectHandle> rectangle{handle(0)};
  const std::vector<ObjectHandle> line{handle(2)};

  const struct {
    QPoint at;
    Qt::KeyboardModifiers keys;
    std::vector<ObjectHandle> selected;
  } presses[] = {
      {onLabel, {}, line}, {onLabel, Qt::ShiftModifier, line},   {onLabel, Qt::ControlModifier, line},
      {{600, 20}, {}, {}}, {{600, 20}, Qt::ControlModifier, {}}, {{600, 20}, Qt::ShiftModifier, rectangle},
  };
  for (const auto& press : presses) {
    Drag(window, {600, 20}, {600, 20});
    Drag(window, {100, 125}, {100, 125});
    ASSERT_EQ(Layers(window)->Selection(), rectangle);
    Drag(window, press.at, press.at, press.keys);
    EXPECT_EQ(Layers(window)->Selection(), press.selected) << press.at.x() << " with keys " << press.keys.toInt();
  }
}

TEST_F(SelectToolTest, CombinedObjectsMakeAGroupWhoseLabelTakesTheUsersLabelColour) {
  ImageWindow& window = Still({1, 1});
  // The colour is set before the objects are combined, since the group is expected to carry the
  // setting found at that moment.
  kLabelColour.Set(0x00c000);
  RunCommand("edit.selectall");
  RunCommand("measure.combine");
  ASSERT_EQ(Layers(window)->LayerAt(0).Groups().size(), 1u);
  const ObjectGroup& group = Layers(window)->LayerAt(0).Groups().front();
  EXPECT_EQ(group.members.size(), 2u);
  EXPECT_EQ(group.textColour, 0x00c000u);
}

TEST_F(SelectToolTest, ARubberBandTakesWholeGroupsUnlessCtrlIsHeldAtTheRelease) {
  ImageWindow& window = Still({1, 1});
  auto set = std::make_shared<LayerSet>(*Layers(window));
  Layer& layer = set->LayerAt(0);
  ASSERT_TRUE(layer.AddGroup({.typeName = "pair", .members = {layer.HandleAt(0), layer.HandleAt(1)}}));
  window.Document()->SetAnnotation(kMeasureLayers, set, "Group");
  for (const auto& [keys, selected] : {std::pair{Qt::KeyboardModifiers{}, 2u}, {Qt::ControlModifier, 1u}}) {
    // The events are sent one by one because `Drag` would give the key to the press as well; here
    // only the release carries Ctrl. The band from (90, 90) to (210, 160) holds the first
    // rectangle, so a selection of 2 means the group brought in the other member.
    Overlay& tool = *window.Canvas().Tool();
    ASSERT_TRUE(tool.Press(At(window, {90, 90})));
    tool.Drag(At(window, {210, 160}));
    tool.Release(At(window, {210, 160}, keys));
    EXPECT_EQ(Layers(window)->Selection().size(), selected) << "around the first rectangle only";
  }
}

}  // namespace
}  // namespace skylarq
