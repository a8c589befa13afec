/*
 * Drives the tool that draws a user-defined type step by step. The DefinitionStore holds the
 * types, CustomTypeChoice names one by its id, and each object drawn with `measure.custom` joins
 * an open measurement in the layer, which the object of the last step completes. The tests follow
 * such groups through saving, copying, the result list, undo and changes to the store. Its Replace
 * swaps all definitions at once, so a test that means to keep some starts from Get.
 */
#include "viewer/measure/custom_type_tool.h"

#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <functional>

#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/measure/tool_gestures.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/files/files.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/creation_tools.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/results_pane.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"

namespace skylarq {
namespace {

// The groups in a layer refer to the type by this id and not by its name, so it is what ties
// store, choice and picture together.
constexpr const char* kType = "5b1e4c2a-0f3d-4e6b-9a8c-7d2e1f0a3b4c";

class CustomTypeToolTest : public ShellTest {
 protected:
  CustomTypeToolTest() {
    StartShell(
        {RegisterImageView, RegisterFiles, RegisterMeasureLayers, RegisterMeasureCanvas, RegisterCustomTypeTool});
    Definitions definitions;
    // Two steps, so two drags make a whole measurement: the first a line, the second a circle.
    definitions.customTypes = {{.id = kType, .name = "LC", .steps = {MeaType::Line, MeaType::Circle1}}};
    EXPECT_TRUE(shell->Service<DefinitionStore>().Replace(definitions));
    window_ = dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(NoiseImage(640, 480, {24}))}));
    window_->Canvas().SetZoom({1, 1});
    // The type is chosen before its tool, which draws what the choice names.
    shell->Service<CustomTypeChoice>().typeId = kType;
    shell->ChooseTool("measure.custom");
  }

  static PointerEvent At(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    return PointerEvent{.image = p, .zoom = {1, 1}, .button = button};
  }
  void Draw(QPoint from, QPoint to) { DragTool(*window_->Canvas().Tool(), from, to); }
  /// A whole measurement of the type, a line and a circle, then the line of the next one.
  void DrawOneWholeAndOneUnderWay() {
    Draw({10, 10}, {100, 10});
    Draw({10, 30}, {60, 40});
    Draw({10, 200}, {100, 200});
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_NE(Layers()->LayerAt(0).OpenCustomMeasurement(), nullptr);
  }
  /// What `DrawOneWholeAndOneUnderWay` leaves once saved or copied: the three objects, and one measurement of two.
  static void ExpectTheWholeMeasurementAlone(const LayerSet& set) {
    EXPECT_EQ(set.CountObjects(), 3) << "the line of the measurement under way stays";
    ASSERT_EQ(set.LayerAt(0).Groups().size(), 1u) << "the whole measurement alone";
    EXPECT_EQ(set.LayerAt(0).Groups().front().members.size(), 2u);
  }
  /// The layers of the picture once saved under `path`, closed and opened again; none when it does not open.
  std::shared_ptr<const LayerSet> SavedAndOpenedAgain(const QString& path) {
    SaveAs(path);
    // `window_` stands for the closed window from here on, so callers read the returned set and
    // not Layers().
    RunCommand("window.close");
    shell->OpenPath(path);
    return shell->ActiveDocument() ? shell->ActiveDocument()->AnnotationAs<LayerSet>(kMeasureLayers) : nullptr;
  }
  void RightPress() { window_->Canvas().Tool()->Press(At({5, 5}, Qt::RightButton)); }
  std::shared_ptr<const LayerSet> Layers() const { return window_->Document()->AnnotationAs<LayerSet>(kMeasureLayers); }

  // The window the helpers draw in and read from; not owned here, and pointed at a second window
  // by one test.
  ImageWindow* window_ = nullptr;
};

TEST_F(CustomTypeToolTest, EachDrawingOfTheStepsIsAGroupSelectedWhenComplete) {
  for (int drawing = 0; drawing < 2; ++drawing) {
    Draw({10, 10 + 50 * drawing}, {100, 10 + 50 * drawing});
    EXPECT_EQ(Layers()->LayerAt(0).OpenCustomMeasurement()->members.size(), 1u);
    Draw({10, 30 + 50 * drawing}, {60, 40 + 50 * drawing});
    const Layer& layer = Layers()->LayerAt(0);
    ASSERT_EQ(layer.Groups().size(), static_cast<size_t>(drawing + 1));
    EXPECT_EQ(layer.OpenCustomMeasurement(), nullptr);
    // Completing a measurement selects exactly its members; tests below rely on this when a key
    // press moves it.
    EXPECT_EQ(Layers()->Selection(), layer.Groups().back().members);
  }
  // The groups name their type by its id in the picture's file.
  const auto reopened = SavedAndOpenedAgain(TempPath("lc.tif"));
  ASSERT_TRUE(reopened);
  ASSERT_EQ(reopened->LayerAt(0).Groups().size(), 2u);
  for (const ObjectGroup& group : reopened->LayerAt(0).Groups()) EXPECT_EQ(group.typeName, kType);
}

TEST_F(CustomTypeToolTest, AMeasurementUnderWayIsSavedAsItsObjectsAloneNotAsAWholeMeasurement) {
  DrawOneWholeAndOneUnderWay();
  const auto reopened = SavedAndOpenedAgain(TempPath("half.tif"));
  ASSERT_TRUE(reopened);
  ExpectTheWholeMeasurementAlone(*reopened);
}

TEST_F(CustomTypeToolTest, AMeasurementUnderWayIsCopiedAsItsObjectsAloneNotAsAWholeMeasurement) {
  DrawOneWholeAndOneUnderWay();
  // The edit commands work with the custom type's tool as with any other; the measurement stays under way.
  RunCommand("edit.selectall");
  ASSERT_EQ(Layers()->Selection().size(), 3u);
  RunCommand("edit.copy");
  auto* target = dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(NoiseImage(640, 480, {24}))}));
  ASSERT_TRUE(target);
  // Opened after the copy, the new window is the active one, and the paste lands in it.
  RunCommand("edit.pasteasnew");
  const auto pasted = target->Document()->AnnotationAs<LayerSet>(kMeasureLayers);
  ASSERT_TRUE(pasted);
  ExpectTheWholeMeasurementAlone(*pasted);
}

TEST_F(CustomTypeToolTest, TheResultListShowsTheScriptsOfAMeasurementInItsRow) {
  constexpr uint32_t kLengthColumn = 5;
  Definitions definitions = shell->Service<DefinitionStore>().Get();
  // `#o` is the number of members and `o[1].pt[1].x` the x of the line's first point, counted from
  // 1 as Lua does: 2 + 10 = 12.00. Moved a pixel to the right it is 2 + 11 = 13.00.
  definitions.scripts = {{.id = "c0ffee00-0000-4000-8000-000000000001",
                          .script = "function main(o) return #o + o[1].pt[1].x end",
                          .column = kLengthColumn,
                          .objectType = MeaType::MeaObj,
                          .customTypeId = kType}};
  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(definitions));
  Draw({10, 10}, {100, 10});
  Draw({10, 30}, {60, 40});
  auto* pane = shell->MainWindow()->findChild<ResultsPane*>();
  ASSERT_TRUE(pane);
  const ResultListModel& model = pane->Model();
  const auto& columns = model.Columns();
  // The search gives the end when the column is absent, which makes the index equal to the size;
  // the assertion after it catches this.
  const int column = static_cast<int>(std::ranges::find(columns, kLengthColumn) - columns.begin());
  ASSERT_LT(column, std::ssize(columns));
  // Rows with a negative group are passed over; the first entry with a group index is the
  // measurement's row.
  int row = 0;
  while (row < model.rowCount() && model.EntryAt(row) && model.EntryAt(row)->group < 0) ++row;
  ASSERT_TRUE(model.EntryAt(row)) << "the measurement has a row";
  EXPECT_EQ(model.index(row, column).data().toString(), "12.00");

  // Moved, its row is told to show its new values.
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  const QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  // The finished measurement is still selected, so the key moves its objects by one pixel.
  window_->Canvas().Tool()->KeyPress(right);
  EXPECT_EQ(model.index(row, column).data().toString(), "13.00");
  // dataChanged names a range by its top left and bottom right index, so the row has to lie
  // between the two.
  EXPECT_TRUE(std::ranges::any_of(changed, [row](const QList<QVariant>& signal) {
    return signal[0].toModelIndex().row() <= row && row <= signal[1].toModelIndex().row();
  }));
}

TEST_F(CustomTypeToolTest, ARenamedMeasurementRedrawsItsRowThoughNoMemberChanged) {
  Draw({10, 10}, {100, 10});
  Draw({10, 30}, {60, 40});
  const ResultListModel& model = shell->MainWindow()->findChild<ResultsPane*>()->Model();
  int row = 0;
  while (row < model.rowCount() && model.EntryAt(row) && model.EntryAt(row)->group < 0) ++row;
  ASSERT_TRUE(model.EntryAt(row)) << "the measurement has a row";
  const auto& columns = model.Columns();
  const int name = static_cast<int>(std::ranges::find(columns, kNameColumn) - columns.begin());

  // Set up after the drawing, so that only signals of the rename are recorded.
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  auto set = EditableLayers(*window_->Document());
  // Only the group is edited and none of its objects, so a list that compares objects alone would
  // miss the change. Index 0 is the one measurement drawn.
  ASSERT_TRUE(set->CurrentLayer()->ApplyGroupEdit(0, {.id = ResultItemId::Name, .text = "Pair"}));
  window_->Document()->SetAnnotation(kMeasureLayers, std::move(set), "rename");
  EXPECT_EQ(model.index(row, name).data().toString(), "Pair");
  EXPECT_TRUE(std::ranges::any_of(changed, [row](const QList<QVariant>& signal) {
    return signal[0].toModelIndex().row() <= row && row <= signal[1].toModelIndex().row();
  })) << "the view repaints only the rows it is told of";
}

TEST_F(CustomTypeToolTest, AUserRowClosesTheResultListWithItsScriptOverTheLayer) {
  constexpr uint32_t kLengthColumn = 5;
  Definitions definitions = shell->Service<DefinitionStore>().Get();
  // Filled before the scripts, which take the row's id from here.
  definitions.rows = {{.id = "c0ffee00-0000-4000-8000-000000000002", .name = "Layer"}};
  // Tied to a row and not to a type of object, the script gets the layer's objects as `o` and
  // joins their type names in order: `line` and `circle` give `linecircle`.
  definitions.scripts = {
      {.id = "c0ffee00-0000-4000-8000-000000000003",
       .script = "function main(o) local t = '' for i = 1, #o do t = t .. o[i].type end return t end",
       .column = kLengthColumn,
       .objectType = MeaType::None,
       .rowId = definitions.rows[0].id}};
  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(definitions));
  Draw({10, 10}, {100, 10});
  Draw({10, 30}, {60, 40});
  const ResultListModel& model = shell->MainWindow()->findChild<ResultsPane*>()->Model();
  const auto& columns = model.Columns();
  const auto at = [&](uint32_t id) { return static_cast<int>(std::ranges::find(columns, id) - columns.begin()); };
  // The user's row follows the rows of the objects and of the measurement.
  const int last = model.rowCount() - 1;
  EXPECT_EQ(model.index(last, at(kNameColumn)).data().toString(), "Layer");
  EXPECT_EQ(model.index(last, at(kLengthColumn)).data().toString(), "linecircle");
}

TEST_F(CustomTypeToolTest, TheCustomMenuListsEveryTypeAndOffersThemOnlyWithAPicture) {
  Definitions definitions = shell->Service<DefinitionStore>().Get();
  // With the type from the constructor this makes 32, and item 0 is that older type.
  for (int n = 0; n < 31; ++n) {
    definitions.customTypes.push_back(
        {.id = "t" + std::to_string(n), .name = QString("A&B %1").arg(n), .steps = {MeaType::Line, MeaType::Point}});
  }
  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(definitions));
  QMenu menu;
  const auto fill = [this, &menu] {
    // The menu is refilled each time; clear() deletes the actions the menu owns, so a list
    // returned before must not be used after.
    menu.clear();
    shell->Commands().Find("measure.custom")->populate(menu);
    return menu.findChildren<QAction*>(QRegularExpression("^measure\\.custom\\.\\d+$"));
  };
  QList<QAction*> items = fill();
  ASSERT_EQ(items.size(), 32) << "no limit of thirty";
  // Qt takes a single & in a menu text as the mark of a shortcut letter, so the one in the name is
  // doubled.
  EXPECT_EQ(items[1]->text(), "A&&B 0");
  EXPECT_TRUE(items[0]->isChecked()) << "the type being drawn";
  EXPECT_TRUE(std::ranges::all_of(items, &QAction::isEnabled));
  RunCommand("window.close");
  items = fill();
  EXPECT_TRUE(std::ranges::none_of(items, &QAction::isEnabled));
}

TEST_F(CustomTypeToolTest, ARightPressOrDeleteGivesUpTheDrawingThenTheType) {
  const QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  const std::function<void()> presses[] = {[this] { RightPress(); },
                                           [this, &del] { window_->Canvas().Tool()->KeyPress(del); }};
  for (const auto& press : presses) {
    // Runs for the second way only, by comparing addresses with the array's first element: the
    // first round ended with the `objects` tool, so a new picture, choice and tool are needed.
    if (&press != presses) {
      window_ = dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(NoiseImage(640, 480, {24}))}));
      window_->Canvas().SetZoom({1, 1});
      shell->Service<CustomTypeChoice>().typeId = kType;
      shell->ChooseTool("measure.custom");
    }
    Draw({10, 10}, {100, 10});
    Draw({10, 30}, {60, 40});
    Draw({10, 200}, {100, 200});
    ASSERT_EQ(Layers()->CountObjects(), 3);
    // The first press takes back the line under way, 3 objects to 2, and keeps the tool; the
    // second finds nothing under way and leaves the tool, with the whole measurement untouched.
    press();
    EXPECT_EQ(Layers()->CountObjects(), 2);
    EXPECT_EQ(Layers()->LayerAt(0).Groups().size(), 1u);
    EXPECT_EQ(shell->ActiveTool(), "measure.custom");
    press();
    EXPECT_EQ(Layers()->CountObjects(), 2);
    EXPECT_EQ(shell->ActiveTool(), "objects");
  }
}

TEST_F(CustomTypeToolTest, OnlyTheObjectsOfItsStepsJoinAMeasurement) {
  Draw({10, 10}, {100, 10});
  Draw({10, 30}, {60, 40});
  // Moving the finished measurement by a key is an edit of it, not the first step of the next one.
  const QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  window_->Canvas().Tool()->KeyPress(right);
  const Layer& layer = Layers()->LayerAt(0);
  ASSERT_EQ(layer.Groups().size(), 1u);
  EXPECT_EQ(layer.OpenCustomMeasurement(), nullptr);
  EXPECT_EQ(layer.Groups().front().members.size(), 2u);
}

TEST_F(CustomTypeToolTest, AMeasurementUnderWayGoesOnAtItsStepAfterUndoAndRedo) {
  Draw({10, 10}, {100, 10});
  window_->Document()->Undo();
  window_->Document()->Redo();
  ASSERT_NE(Layers()->LayerAt(0).OpenCustomMeasurement(), nullptr);
  // The tool's next step has to follow from the open measurement that the redo brought back.
  // Starting over would make a line here, and the circle would still be missing.
  Draw({10, 30}, {60, 40});
  const Layer& layer = Layers()->LayerAt(0);
  ASSERT_EQ(layer.Groups().size(), 1u);
  EXPECT_EQ(layer.OpenCustomMeasurement(), nullptr) << "the circle completes the line's measurement";
  ASSERT_EQ(layer.Groups().front().members.size(), 2u);
  EXPECT_EQ(Layers()->Find(layer.Groups().front().members[1])->GetMeaType(), MeaType::Circle1);
}

TEST_F(CustomTypeToolTest, ATypeGivenFewerStepsWhileItIsDrawnStartsAgainAtItsFirst) {
  Definitions definitions;
  // Replaces the steps under the same id, so the type is changed and not deleted.
  const auto giveSteps = [&](const char* name, std::vector<MeaType> steps) {
    definitions.customTypes = {{.id = kType, .name = name, .steps = std::move(steps)}};
    ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(definitions));
  };
  // After a line drawn at `y`: so many objects and measurements, and the last a whole one of that line alone.
  const auto expectLastOfTheLineAt = [&](int objects, size_t groups, int y, const char* why) {
    const Layer& layer = Layers()->LayerAt(0);
    EXPECT_EQ(Layers()->CountObjects(), objects);
    ASSERT_EQ(layer.Groups().size(), groups) << why;
    EXPECT_EQ(layer.OpenCustomMeasurement(), nullptr);
    EXPECT_EQ(layer.Groups().back().members.size(), 1u) << "a whole measurement of the one step";
    EXPECT_EQ(Layers()->Find(layer.Groups().back().members.front())->box.Normalised().y1, y);
  };
  Draw({10, 10}, {100, 10});
  ASSERT_NE(Layers()->LayerAt(0).OpenCustomMeasurement(), nullptr);
  // The open measurement has one member, as many as the type now has steps. It counts as whole,
  // and the next line begins a second one.
  giveSteps("L", {MeaType::Line});
  Draw({10, 100}, {100, 100});
  expectLastOfTheLineAt(2, 2, 100, "the line drawn before is a whole measurement now");

  // Left open with more objects than the type now has steps, it is no measurement of the type: its objects stay loose.
  giveSteps("LCL", {MeaType::Line, MeaType::Circle1, MeaType::Line});
  Draw({10, 200}, {100, 200});
  Draw({10, 250}, {60, 260});
  ASSERT_EQ(Layers()->LayerAt(0).OpenCustomMeasurement()->members.size(), 2u);
  // Two members are more than the one step left, so the open measurement is given up. Of the 5
  // objects at the end, 2 are loose and 3 make the 3 measurements of one line each.
  giveSteps("L", {MeaType::Line});
  Draw({10, 300}, {100, 300});
  expectLastOfTheLineAt(5, 3, 300, "the two objects are in none");
}

TEST_F(CustomTypeToolTest, DeletingTheTypeBeingDrawnEndsItsTool) {
  Draw({10, 10}, {100, 10});
  // An empty set of definitions takes away the type in use; the open measurement goes with it, and
  // its line stays.
  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(Definitions{}));
  EXPECT_EQ(shell->ActiveTool(), "objects");
  EXPECT_TRUE(shell->Service<CustomTypeChoice>().typeId.empty());
  EXPECT_EQ(Layers()->LayerAt(0).Count(), 1) << "the picture keeps what was drawn";
  EXPECT_TRUE(Layers()->LayerAt(0).Groups().empty());
}

TEST_F(CustomTypeToolTest, DeletingATypeDissolvesItsMeasurementsAndKeepsThoseOfTypesNeverKnownHere) {
  Draw({10, 10}, {100, 10});
  Draw({10, 30}, {60, 40});
  // The plain line tool puts the next two lines in no measurement, which leaves them free for the
  // group made below.
  shell->ChooseTool("line");
  Draw({10, 200}, {100, 200});
  Draw({10, 300}, {100, 300});
  // A measurement of a type from elsewhere, as a picture made on another computer brings it.
  std::shared_ptr<LayerSet> set = EditableLayers(*window_->Document());
  Layer& layer = *set->CurrentLayer();
  ASSERT_EQ(layer.Count(), 4);
  const ObjectGroup foreign{.typeName = "another computer's type", .members = {layer.HandleAt(2), layer.HandleAt(3)}};
  ASSERT_TRUE(layer.AddGroup(foreign));
  window_->Document()->SetAnnotation(kMeasureLayers, std::move(set), "Group");
  ASSERT_EQ(Layers()->LayerAt(0).Groups().size(), 2u);

  // Only a type that was in the store can be deleted from it. The foreign one was never there, so
  // its absence now says nothing and its group is kept.
  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(Definitions{}));
  EXPECT_EQ(Layers()->LayerAt(0).Count(), 4) << "its objects stay";
  ASSERT_EQ(Layers()->LayerAt(0).Groups().size(), 1u);
  EXPECT_EQ(Layers()->LayerAt(0).Groups().front().typeName, foreign.typeName);
  EXPECT_TRUE(window_->Document()->IsModified());
  EXPECT_EQ(window_->Document()->History().back().label, PlainText(Tr("ids_customtypes")));
  window_->Document()->Undo();
  EXPECT_EQ(Layers()->LayerAt(0).Groups().size(), 2u) << "one step to undo";
}

TEST_F(CustomTypeToolTest, DeletingATypeDissolvesItsMeasurementsOnTheLiveVideoToo) {
  DocumentWindow* live = shell->OpenImageWindow({.image = Share(NoiseImage(640, 480, {24})), .kind = FrameKind::Live});
  ASSERT_TRUE(live);
  ASSERT_EQ(live->Document()->Kind(), FrameKind::Live);
  // The set is built by hand: the picture's extent and a layer come first, as objects are added to
  // the current layer.
  auto set = std::make_shared<LayerSet>();
  set->SetImageRect({0, 0, 640, 480});
  set->AddLayer();
  for (const QPoint at : {QPoint(10, 10), QPoint(50, 50)}) {
    std::unique_ptr<Mobj> object = std::make_unique<RectMobj>(RectSubtype::Rect2, at);
    object->box = Box::Of(at, at + QPoint(20, 20));
    // Drawing with a tool sets this at the last point; here it has to be set by hand.
    object->finished = true;
    set->AddToCurrentLayer(object);
  }
  Layer& layer = *set->CurrentLayer();
  // The group names its members by their handles in the layer, so it is made after the loop has
  // added them.
  ASSERT_TRUE(layer.AddGroup({.typeName = kType, .members = {layer.HandleAt(0), layer.HandleAt(1)}}));
  live->Document()->SetAnnotation(kMeasureLayers, std::move(set), "Group");

  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(Definitions{}));
  const auto kept = live->Document()->AnnotationAs<LayerSet>(kMeasureLayers);
  EXPECT_EQ(kept->LayerAt(0).Count(), 2) << "its objects stay";
  EXPECT_TRUE(kept->LayerAt(0).Groups().empty());
}

}  // namespace
}  // namespace skylarq
