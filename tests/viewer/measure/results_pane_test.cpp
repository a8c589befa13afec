/*
 * Checks the list of measurement results beside a picture: its rows, statistics, columns, presets,
 * exports and settings, and how it stays in step with the picture. A test usually takes a layer
 * set from the active document with EditableLayers, changes it and hands it back through
 * SetAnnotation, then reads the model's cells or the pane's widgets. Dialogs block the call that
 * opens them, so their handlers are queued with dialogs.Then or dialogs.Press beforehand. Many
 * expected numbers trace back to the lines of 10, 20 and 60 pixels that the fixture's picture
 * starts with, next to one text.
 */
#include "viewer/measure/results_pane.h"

#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/measure/results_fixture.h"
#include "tests/viewer/support/address_space.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/base/paths.h"
#include "viewer/calibration/digest_file.h"
#include "viewer/calibration/options_store.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/creation_tools.h"
#include "viewer/measure/csv_append.h"
#include "viewer/measure/current_results.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_files.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/measure_options.h"
#include "viewer/measure/model/angle.h"
#include "viewer/measure/model/circle.h"
#include "viewer/measure/model/column_presets.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/scale_bar.h"
#include "viewer/measure/model/script_form.h"
#include "viewer/measure/model/text.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/model/values.h"
#include "viewer/measure/property_pane.h"
#include "viewer/measure/result_export_commands.h"
#include "viewer/measure/settings_transfer.h"
#include "viewer/options/option_dialogs.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"
#include "viewer/view/misc_options.h"
#include "viewer/widgets/export_options_dialog.h"

namespace skylarq {
namespace {

// Rows 0 to 2 are the lines and rows 3 to 8 the count, the mean, the largest, the smallest and two
// deviations. For 10, 20 and 60 the mean is 30 and the squared distances from it add up to 400 +
// 100 + 900 = 1400. The root of 1400 / 3 is 21.60, that of 1400 / 2 is 26.46.
TEST_F(ResultsPaneTest, ListsTheObjectsThenTheStatisticsOfEachColumn) {
  ASSERT_TRUE(pane);
  ASSERT_EQ(Model().rowCount(), 9) << "three lines and six statistics; the text has no row";
  EXPECT_EQ(Cell(8, kIndexColumn), "9");
  EXPECT_EQ(Cell(3, kNameColumn), Tr("ids_count"));
  EXPECT_EQ(Statistics(kLengthColumn), QStringList({"3", "30.00", "60.00", "10.00", "21.60", "26.46"}));
  EXPECT_EQ(Cell(1, kLengthColumn), "20.00");
}

TEST_F(ResultsPaneTest, AFreshListShowsTheCentreAndTheDiametersOfALargePictureWhole) {
  // A column's cell keeps a few pixels of margin on either side of its text.
  constexpr int kMargins = 8;
  // The widths are held against these two texts themselves, whatever the cells contain at the
  // moment, and are measured in the list's own font, since pixel widths differ from one platform
  // to the next.
  for (const auto& [column, widest] : {std::pair{uint32_t{2}, "(2447.50, 2047.50)"}, {3, "2447.50, 2047.50"}}) {
    EXPECT_GE(pane->List().columnWidth(Column(column)),
              pane->List().fontMetrics().horizontalAdvance(QString::fromLatin1(widest)) + kMargins)
        << widest;
  }
}

/// Every title and cell of the list fits its column.
void ExpectEveryTitleAndCellWhole(QTableView& list) {
  // A cell keeps this margin on either side of its text, as it is painted.
  const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
  // The header can have another font than the cells, so titles and cells are each measured with
  // their own metrics.
  const QFontMetrics header = list.horizontalHeader()->fontMetrics();
  const QAbstractItemModel& model = *list.model();
  for (int column = 0; column < model.columnCount(); ++column) {
    // The margin is lost on both sides: a column 100 pixels wide with a margin of 4 leaves 92 for
    // its text.
    const int room = list.columnWidth(column) - 2 * margin;
    const QString title = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_GE(room, header.horizontalAdvance(title)) << title.toStdString();
    // The statistic rows are among the model's rows, so their numbers have to fit as well.
    for (int row = 0; row < model.rowCount(); ++row) {
      const QString cell = model.index(row, column).data().toString();
      EXPECT_GE(room, list.fontMetrics().horizontalAdvance(cell)) << cell.toStdString();
    }
  }
}

TEST_F(ResultsPaneTest, AFreshListShowsEveryTitleAndCellWhole) {
  QTableView& list = pane->List();
  ExpectEveryTitleAndCellWhole(list);
  // A column the user narrowed stays so, however much it shows.
  const int section = Column(kNameColumn);
  list.setColumnWidth(section, kMinColumnWidth);  // as dragging the header's divider does
  // Read back instead of taken to be kMinColumnWidth, so that the later comparison is with the
  // width the header really settled on.
  const int narrowed = list.columnWidth(section);
  // A tenth row arrives. If the pane fitted its columns to their contents at each change, the
  // narrowed name column would widen here.
  auto set = EditableLayers(*shell->ActiveDocument());
  AddLine(*set, 30);
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), "add");
  ASSERT_EQ(Model().rowCount(), 10);
  EXPECT_EQ(list.columnWidth(section), narrowed);
}

TEST_F(ResultsPaneTest, AColumnTheUserNarrowedStaysSoInTheNextRun) {
  const int section = Column(kNameColumn);
  pane->List().setColumnWidth(section, kMinColumnWidth);  // as dragging the header's divider does
  const int narrowed = pane->List().columnWidth(section);
  // The next run's list starts from the stored layout.
  ResultsPane next(*shell, nullptr);
  QCoreApplication::processEvents();  // it takes up the open picture
  // Equal row counts show that the second pane has filled its list, so its cells have had their
  // chance to widen the column before the width is compared.
  ASSERT_EQ(next.Model().rowCount(), Model().rowCount());
  EXPECT_EQ(next.List().columnWidth(section), narrowed);
}

// The list gets a delegate that counts the size requests made to it. A fill that measured each row
// would ask more than 500 times a column; the bound allows 100.
TEST_F(ResultsPaneTest, AFillOfALongListMeasuresAScreenfulOfItsRows) {
  /// Counts the cells measured.
  class CountingDelegate : public QStyledItemDelegate {
   public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
      ++measured;
      return QStyledItemDelegate::sizeHint(option, index);
    }
    // Mutable because sizeHint is const and yet has to count.
    mutable int measured = 0;
  };
  constexpr int kLines = 500;
  // A tall screen shows fewer rows than this.
  constexpr int kScreenful = 100;
  // A view does not take ownership of its delegate, so the list is made the parent and deletes it
  // in the end.
  auto* counting = new CountingDelegate(&pane->List());
  pane->List().setItemDelegate(counting);
  auto set = EditableLayers(*shell->ActiveDocument());
  // The lengths run from 1 to 90 and then start over: the line with index 89 is 90 long, the one
  // with index 90 is 1 long again.
  for (int line = 0; line < kLines; ++line) AddLine(*set, 1 + line % 90);
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), "add");
  ASSERT_GT(Model().rowCount(), kLines);
  // With no cell measured the upper bound below would hold without proving anything, so the
  // delegate must have been asked at least once.
  EXPECT_GT(counting->measured, 0);
  EXPECT_LE(counting->measured, Model().columnCount() * kScreenful);
}

// The selection is followed in both directions: a click in the list has to reach the layer set,
// and a selection made in the layer set has to reach the list.
TEST_F(ResultsPaneTest, RowsAndThePictureShareTheSelection) {
  Click(1);
  EXPECT_EQ(Layers()->Selection(), std::vector{lines[1]});
  Click(5);
  EXPECT_TRUE(Layers()->Selection().empty()) << "a statistic row selects nothing";

  auto set = EditableLayers(*shell->ActiveDocument());
  set->Select(lines[2], true);
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), {}, AnnotationChange::Presentation);
  const QModelIndexList shown = pane->List().selectionModel()->selectedRows();
  // A single selected row means that the statistic row clicked before has given up its highlight
  // to the row of lines[2].
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown.front().row(), 2);
}

// The cases run in order on one picture and build on each other. "The same selection again" works
// only because the case before it left lines[0] selected, so nothing new is selected and the dock
// has to stay hidden.
TEST_F(ResultsPaneTest, TheResultsComeForwardWhenSomethingIsMeasuredOrSelectedUnlessSwitchedOff) {
  // The pane may sit in other widgets within its dock, so the parents are climbed until the dock
  // is found; showing and hiding happen there.
  QWidget* dock = pane->parentWidget();
  while (dock && !qobject_cast<QDockWidget*>(dock)) dock = dock->parentWidget();
  ASSERT_TRUE(dock);
  const auto change = [this](const std::function<void(LayerSet&)>& edit, AnnotationChange kind) {
    auto set = EditableLayers(*shell->ActiveDocument());
    edit(*set);
    shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), {}, kind);
  };
  const auto moveLine = [](LayerSet& set) { set.Offset(1, 1); };
  const auto addLine = [](LayerSet& set) { AddLine(set, 30); };
  const auto select = [this](LayerSet& set) { set.Select(lines[0], true); };
  struct Case {
    const char* what;
    bool on;
    std::function<void(LayerSet&)> edit;
    AnnotationChange kind;
    bool shown;
  };
  const Case cases[] = {
      {"a measurement added", true, addLine, AnnotationChange::Content, true},
      {"objects selected", true, select, AnnotationChange::Presentation, true},
      {"the same selection again", true, select, AnnotationChange::Presentation, false},
      {"objects moved", true, moveLine, AnnotationChange::Content, false},
      {"switched off", false, addLine, AnnotationChange::Content, false},
  };
  for (const Case& test : cases) {
    kAutoMeasurePane.Set(test.on);
    // Hidden anew for each case, so that a dock found showing can only have been brought forward
    // by this case's change.
    dock->hide();
    change(test.edit, test.kind);
    // Pending events run in the cases that expect nothing too, or a dock shown with a delay would
    // go unnoticed.
    QCoreApplication::processEvents();
    // isHidden tells only whether the dock itself was hidden; isVisible would also depend on its
    // main window being on the screen.
    EXPECT_EQ(!dock->isHidden(), test.shown) << test.what;
  }
  ASSERT_TRUE(std::ranges::any_of(shell->Service<MiscOptions>().Options(), [](const MiscOption& option) {
    return QByteArrayView(option.caption) == "ids_miscsidebarmeasurement";
  })) << "the preferences offer the switch";
}

TEST_F(ResultsPaneTest, DeleteAsksUnlessShiftIsHeld) {
  Click(1);
  QString asked;
  // Queued before the key press, as the message box opens and is answered inside PressDelete.
  dialogs.Then([&asked](QDialog& dialog) {
    auto& box = dynamic_cast<QMessageBox&>(dialog);
    asked = box.text();
    box.button(QMessageBox::Yes)->click();
  });
  PressDelete();
  EXPECT_EQ(asked, Tr("ids_removeitem"));
  EXPECT_EQ(Layers()->CountObjects(), 3) << "two lines and the text";
  EXPECT_EQ(Model().rowCount(), 8);
  EXPECT_EQ(Statistics(kLengthColumn).front(), "2");

  // Two lines are left, so the statistics now stand in rows 2 to 7: row 5 is still one of them,
  // and row 0 is the first line.
  Click(5);
  PressDelete(Qt::ShiftModifier);
  EXPECT_EQ(Layers()->CountObjects(), 3) << "a statistic row shows no object to delete";
  Click(0);
  PressDelete(Qt::ShiftModifier);
  EXPECT_EQ(Layers()->CountObjects(), 2);
}

TEST_F(ResultsPaneTest, CtrlCInTheListCopiesItsRowsAndNotThePicture) {
  Click(1);
  // The shell's own copy command must be enabled at this point. Were it disabled, Ctrl+C could not
  // have copied the picture in any case and the test would say nothing about which of the two gets
  // the key.
  shell->Commands().Update();
  ASSERT_TRUE(shell->Commands().Action("edit.copy")->isEnabled()) << "the picture could be copied";
  pane->List().setFocus();
  // Emptied first, so that neither check below can be met by something copied earlier.
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(&pane->List(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
  // A copied row has its cells parted by tabs. The first two are enough to tell the row: the row
  // number 2 and the name L2.
  EXPECT_EQ(QGuiApplication::clipboard()->text().section('\t', 0, 1), "2\tL2") << "the selected row alone";
}

TEST_F(ResultsPaneTest, AChangedObjectRefreshesItsRowAndTheStatisticsOnly) {
  EXPECT_EQ(Statistics(kLengthColumn)[1], "30.00");
  // Both spies are set up before the change, because they record only the signals sent after they
  // are made.
  QSignalSpy told(&Model(), &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&Model(), &QAbstractItemModel::modelReset);
  auto set = EditableLayers(*shell->ActiveDocument());
  Mobj& line = *set->Find(lines[0]);
  line.MoveHandle(2, {40, 20}, 0);
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), "move");
  // A reset would make the view drop its selection and lay itself out again, so new values in
  // existing rows have to be told of with dataChanged.
  EXPECT_EQ(reset.count(), 0);
  ASSERT_EQ(told.count(), 2) << "the changed row, then the statistic rows";
  // The arguments of dataChanged are the first and the last index of the changed range. The first
  // signal covers row 0 alone; the second starts at row 3, where the statistics begin.
  EXPECT_EQ(told[0][0].value<QModelIndex>().row(), 0);
  EXPECT_EQ(told[0][1].value<QModelIndex>().row(), 0);
  EXPECT_EQ(told[1][0].value<QModelIndex>().row(), 3);
  EXPECT_EQ(Cell(0, kLengthColumn), "30.00");
  EXPECT_EQ(Statistics(kLengthColumn)[1], "36.67");
}

TEST_F(ResultsPaneTest, FramesOfAPictureWithoutObjectsLeaveTheEmptyListAlone) {
  shell->OpenImageWindow({.image = Share(NoiseImage(64, 48, {24}))});
  // Without objects the statistics go as well, so the list has no rows at all.
  ASSERT_EQ(Model().rowCount(), 0);
  // Live video shows one frame after another in this way; each new list would make the view lay itself out anew.
  QSignalSpy reset(&Model(), &QAbstractItemModel::modelReset);
  for (int frame = 0; frame < 3; ++frame) shell->ActiveDocument()->ShowImage(Share(NoiseImage(64, 48, {24})));
  EXPECT_EQ(reset.count(), 0);

  // The list has to leave its empty state again: rows that were held back for pictures without
  // objects must appear with the first one.
  shell->OpenImageWindow({.image = Share(NoiseImage(64, 48, {24}))});
  auto set = EditableLayers(*shell->ActiveDocument());
  set->AddLayer();
  AddLine(*set, 10);
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), "add");
  EXPECT_EQ(Model().rowCount(), 7) << "the first object brings its row and the statistics";
}

TEST_F(ResultsPaneTest, CalibrationAndUnitsChangeTheCellsWithoutASelectionChange) {
  Definitions definitions = shell->Service<DefinitionStore>().Get();
  // The id ties the parts together: the column's id, the script's columnId and the key
  // ColumnKey::User("c1") that the cells are looked up by.
  definitions.columns = {{.id = "c1", .name = "Twice"}};
  definitions.scripts = {{.id = "s1",
                          .script = "function main(o,u) return o[1].length * 2 end",
                          .objectType = MeaType::Line,
                          .columnId = "c1"}};
  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(definitions));
  shell->ShowPane("properties");
  auto* properties = shell->MainWindow()->findChild<PropertyPane*>();
  ASSERT_TRUE(properties);
  // Reads the geometry rows from the model at each call, so that a check sees what the pane shows
  // at that moment and not an earlier copy.
  const auto shownValues = [properties] {
    QStringList values;
    PropertyModel& model = properties->Model();
    for (int row = 0; row < model.rowCount(model.index(int(PropertyGroup::Geometry), 0)); ++row) {
      values << model.RowIndex(PropertyGroup::Geometry, row).data().toString();
    }
    return values;
  };
  Click(1);
  UseUnit(1e6);  // micrometres
  // 2,000,000 pixels a metre are 2 pixels a micrometre. The mean of 30 pixels becomes 15
  // micrometres, and the script, which is given the length in the current unit, makes 30 of it.
  shell->ActiveDocument()->SetResolution(2'000'000);
  EXPECT_EQ(Statistics(kLengthColumn)[1], "15.00");
  EXPECT_EQ(Statistics(ColumnKey::User("c1"))[1], "30.00");
  kDecimals.Set(3);
  EXPECT_EQ(Statistics(kLengthColumn)[1], "15.000");
  EXPECT_EQ(Statistics(ColumnKey::User("c1"))[1], "30.000");
  // The selected line is 20 pixels long, which is 10 micrometres; the script doubles that to 20.
  // Both stand with three decimals, so the pane has followed the change of decimals too.
  EXPECT_TRUE(shownValues().contains("10.000")) << shownValues().join(", ").toStdString();
  EXPECT_TRUE(shownValues().contains("20.000")) << "the script's row too";
  // The click's selection still stands, which shows that the pane was refreshed without any new
  // selection to prompt it.
  EXPECT_EQ(Layers()->Selection(), std::vector{lines[1]});
}

TEST_F(ResultsPaneTest, ANewCalibrationUnitOrNumberOfDecimalsWidensTheColumnsToTheirCells) {
  UseUnit(1e9);  // nanometres
  shell->ActiveDocument()->SetResolution(5'000'000);
  ASSERT_EQ(Cell(2, kLengthColumn), "12000.00") << "60 pixels at 5 pixels a micrometre";
  ExpectEveryTitleAndCellWhole(pane->List());
  // A hundredth of the resolution makes the lengths a hundred times as large: 60 pixels at 50,000
  // a metre are 1.2 millimetres, or 1,200,000 nanometres.
  shell->ActiveDocument()->SetResolution(50'000);
  ASSERT_EQ(Cell(2, kLengthColumn), "1200000.00");
  ExpectEveryTitleAndCellWhole(pane->List());
  // Four more digits behind the point, which makes the cells longer although no length has
  // changed.
  kDecimals.Set(6);
  ExpectEveryTitleAndCellWhole(pane->List());
}

TEST_F(ResultsPaneTest, ANewNamePrefixOrNoAutomaticNamesRedrawTheNames) {
  const int lineSlot = NamePrefixSlot(MeaType::Line);
  const struct {
    std::function<void()> change;
    QString name;
  } cases[] = {
      {[lineSlot] { ASSERT_TRUE(SetNamePrefix(lineSlot, "Ln")); }, "Ln1"},
      {[] { kAutoName.Set(false); }, ""},
      {[] { kAutoName.Set(true); }, "Ln1"},
  };
  // The order of the cases counts: the last one gets Ln1 back only because the prefix set by the
  // first still holds while automatic names are off.
  for (const auto& [change, name] : cases) {
    // A new spy for each change, so that a signal left from the change before cannot count for
    // this one.
    QSignalSpy told(&Model(), &QAbstractItemModel::dataChanged);
    change();
    // The first argument is the top left index of the changed range. A range starting at row 0
    // takes in the first line, whose name is checked below.
    EXPECT_TRUE(std::ranges::any_of(told, [](const QList<QVariant>& signal) {
      return signal[0].toModelIndex().row() == 0;
    })) << "automatic names are made when they are shown, so the rows must be shown again";
    EXPECT_EQ(Cell(0, kNameColumn), name);
  }
  // SetNamePrefix is given no shell or document to keep the prefix in, so the built-in one is put
  // back by hand.
  SetNamePrefix(lineSlot, BuiltInNamePrefix(lineSlot));
}

TEST_F(ResultsPaneTest, ANewNamePrefixRelabelsThePicture) {
  auto set = EditableLayers(*shell->ActiveDocument());
  // The label is cut down to the name alone, which leaves the prefix as the only thing that can
  // change its text.
  set->Find(lines[2])->labelMix = LabelBit(LabelValueId::Name);
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), "label");
  const auto shown = [this] { return ShownPicture(); };
  const QImage before = shown();
  const int lineSlot = NamePrefixSlot(MeaType::Line);
  ASSERT_TRUE(SetNamePrefix(lineSlot, "Ln"));
  EXPECT_NE(shown(), before) << "the label reads Ln3 now";
  SetNamePrefix(lineSlot, BuiltInNamePrefix(lineSlot));
  // With the built-in prefix back, the picture must match the first one pixel for pixel; a label
  // left in its old form or place would show here.
  EXPECT_EQ(shown(), before);
}

TEST_F(ResultsPaneTest, ANewCalibrationOfThePictureRelabelsItsObjects) {
  UseUnit(1e6);  // micrometres
  ImageDocument& document = *shell->ActiveDocument();
  // One pixel a micrometre, so that the third line's label starts at 60 micrometres and reads 30
  // once the resolution doubles.
  document.SetResolution(1'000'000, "10X");
  auto set = EditableLayers(document);
  set->Find(lines[2])->labelMix = LabelBit(LabelValueId::Length);
  auto bar = std::make_unique<ScaleBarMobj>(QPoint(120, 80));
  // Twenty micrometres, which are 20 pixels on the picture at 1,000,000 pixels a metre and 40 at
  // 2,000,000.
  bar->length = 20e-6;
  bar->flags |= kScaleBarShowMagnification;
  bar->finished = true;
  // AddToCurrentLayer is given a named pointer to the base type, so the bar moves into one once
  // its own fields are set.
  std::unique_ptr<Mobj> object = std::move(bar);
  set->AddToCurrentLayer(object);
  document.SetAnnotation(kMeasureLayers, std::move(set), "label");
  const auto shown = [this] { return ShownPicture(); };
  // Each change of the calibration shows at once, in the labels and in the scale bar's magnification.
  const struct {
    double resolution;
    const char* name;
  } steps[] = {{2'000'000, "10X"}, {2'000'000, "20X"}, {1'000'000, "10X"}};
  QImage before = shown();
  const QImage first = before;
  // The first step changes the resolution alone, the second the name alone and the third both.
  // Each picture is compared with the one before it, so a step that changes only the
  // magnification's name has to show as well.
  for (const auto& [resolution, name] : steps) {
    SCOPED_TRACE(name);
    document.SetResolution(resolution, name);
    const QImage after = shown();
    EXPECT_NE(after, before);
    before = after;
  }
  EXPECT_EQ(before, first) << "back to where it started";
  EXPECT_EQ(EditableLayers(document)->MagnificationName(), "10X");
}

TEST_F(ResultsPaneTest, AHiddenColumnStaysHiddenWithTheWidthsShown) {
  pane->List().setColumnWidth(Column(kNameColumn), 140);
  // HideColumn takes a position in the shown list, which Column looks up. With the row number gone
  // the name moves from position 1 to position 0.
  pane->HideColumn(Column(kIndexColumn));
  ASSERT_EQ(Model().Columns().front(), kNameColumn) << "the row number can be hidden like any column";
  EXPECT_EQ(pane->List().columnWidth(0), 140);
  const ColumnLayout kept = CurrentColumnLayout(shell->Service<DefinitionStore>().Get());
  // The stored layout keeps hidden columns in their places: position 0 is still the row number,
  // now not visible, and position 1 the name. Its positions are therefore one ahead of those in
  // the list.
  EXPECT_FALSE(kept.visible[0]);
  EXPECT_EQ(kept.width[1], 140);
  EXPECT_EQ(Statistics(kLengthColumn)[1], "30.00");
}

TEST_F(ResultsPaneTest, AUserColumnJoinsTheKeptLayoutWithItsNameAndLeavesItWhenItGoes) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  // The user's layout differs from the built-in one before any column is added, so that a layout
  // rebuilt from scratch would bring the length back and be noticed.
  pane->HideColumn(Column(kLengthColumn));
  Definitions definitions = store.Get();
  // Only the first column has a script to fill it; the second is listed with its title all the
  // same.
  definitions.columns = {{.id = "c1", .name = "Twice"}, {.id = "c2", .name = "Half"}};
  definitions.scripts = {
      {.id = "s1",
       .script = "function main(o,u) return o[1].length * 2 end",
       .objectType = MeaType::Line,
       .columnId = "c1"},
  };
  ASSERT_TRUE(store.Replace(definitions));
  const ColumnKey twice = ColumnKey::User("c1");
  const ColumnKey half = ColumnKey::User("c2");
  // Column gives the number of columns for a key that is not shown. Less than that number means
  // shown, and equality, as further down, means hidden.
  ASSERT_LT(Column(twice), Model().columnCount()) << "shown at once, without reopening the pane";
  EXPECT_EQ(Model().headerData(Column(twice), Qt::Horizontal, Qt::DisplayRole).toString(), "Twice");
  EXPECT_EQ(Model().headerData(Column(half), Qt::Horizontal, Qt::DisplayRole).toString(), "Half");
  EXPECT_EQ(Cell(1, twice), "40.00");
  // The script doubles each length, so the count stays at 3 while the mean, the extremes and the
  // deviations come out twice as large.
  EXPECT_EQ(Statistics(twice), QStringList({"3", "60.00", "120.00", "20.00", "43.20", "52.92"}));
  EXPECT_EQ(Column(kLengthColumn), Model().columnCount()) << "the user's own layout stays";

  // The layout names its columns by their types, so that removing the first does not pass its place to the second.
  pane->List().setColumnWidth(Column(twice), 150);
  pane->HideColumn(Column(half));
  definitions.columns.erase(definitions.columns.begin());
  ASSERT_TRUE(store.Replace(definitions));
  const ColumnLayout kept = CurrentColumnLayout(store.Get());
  EXPECT_EQ(std::ranges::count(kept.order, twice), 0);
  // The position in kept.order is also the index into kept.visible and kept.width. It is checked
  // against kColumnPositions first, because a key that is missing would give an index past the
  // entries.
  const auto at = std::ranges::find(kept.order, half) - kept.order.begin();
  ASSERT_LT(at, kColumnPositions);
  EXPECT_FALSE(kept.visible[at]) << "the hidden column stays hidden";
  // The second column may have moved up into the first one's place, but it must not have taken
  // over its width.
  EXPECT_NE(kept.width[at], 150);
  EXPECT_EQ(Column(half), Model().columnCount());
  EXPECT_EQ(Column(kLengthColumn), Model().columnCount());
}

TEST_F(ResultsPaneTest, ACustomMeasurementsRowShowsTheValuesOfItsTypesScripts) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  Definitions definitions = store.Get();
  definitions.columns = {{.id = "c1", .name = "Total"}};
  // The custom type is made in two steps, two lines. Its script names the type by customTypeId,
  // and o[1] and o[2] are the members, so the first group gives 10 + 20 = 30.
  definitions.customTypes = {{.id = "t-lc", .name = "LC", .steps = {MeaType::Line, MeaType::Line}}};
  definitions.scripts = {{.id = "s1",
                          .script = "function main(o,u) return o[1].length + o[2].length end",
                          .objectType = MeaType::MeaObj,
                          .columnId = "c1",
                          .customTypeId = "t-lc"}};
  ASSERT_TRUE(store.Replace(definitions));
  auto set = EditableLayers(*shell->ActiveDocument());
  ASSERT_TRUE(set->CurrentLayer()->AddGroup({.typeName = "t-lc", .members = {lines[0], lines[1]}}));
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), "group");
  // Rows 0 and 1 are the two members and the group follows them directly, which moves the third
  // line down to row 3.
  const int row = 2;  // after its members
  // A group has an entry in the list but no object behind it, so code that reads EntryAt must be
  // ready for an entry without one.
  ASSERT_FALSE(Model().EntryAt(row)->object);
  EXPECT_EQ(Cell(row, ColumnKey::User("c1")), "30.00");
  // The single lines leave this column empty, so the group's 30.00 is its only number: the count
  // is 1 and the mean equals it.
  EXPECT_EQ(Statistics(ColumnKey::User("c1")).mid(0, 2), QStringList({"1", "30.00"})) << "its number is counted";
  // Only a member is edited, not the group. Its row has to be worked out again all the same: 30 +
  // 20 = 50.
  auto moved = EditableLayers(*shell->ActiveDocument());
  moved->Find(lines[0])->MoveHandle(2, {40, 20}, 0);  // 30 long now
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(moved), "move");
  EXPECT_EQ(Statistics(ColumnKey::User("c1"))[1], "50.00") << "and follows its members";
}

TEST_F(ResultsPaneTest, EveryPageOfTheMeasurementOptionsFitsTheDialogAtItsFirstSize) {
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::General);
  options.show();
  QCoreApplication::processEvents();
  for (const auto page : {MeasureOptionsDialog::Page::General, MeasureOptionsDialog::Page::LengthUnit,
                          MeasureOptionsDialog::Page::AngleUnit, MeasureOptionsDialog::Page::Results,
                          MeasureOptionsDialog::Page::Defaults}) {
    options.ShowPage(page);
    // A page gets its real size when the layout runs with the pending events, so its width is read
    // only after them.
    QCoreApplication::processEvents();
    const QWidget& shown = options.PageAt(page);
    EXPECT_GE(shown.width(), shown.sizeHint().width()) << "page " << static_cast<int>(page) << " is " << shown.width();
  }
}

TEST_F(ResultsPaneTest, TheScriptManagerListsTheScriptsAndDeletesOneOnItsOwn) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  Definitions definitions = store.Get();
  definitions.columns = {{.id = "c1", .name = "Twice"}};
  definitions.scripts = {
      {.id = "s1", .script = "function main(o,u) return 1 end", .objectType = MeaType::Line, .columnId = "c1"},
      {.kind = ValueKind::Angle,
       .id = "s2",
       .script = "function main(o,u) return 2 end",
       .objectType = MeaType::Angle3,
       .columnId = "c1"},
  };
  ASSERT_TRUE(store.Replace(definitions));
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Results);
  QStringList listed;
  QString asked;
  // Runs while the manager is open. The answer to its question is queued inside, just before
  // Delete is clicked, because the question box opens and closes within that click.
  dialogs.Then([this, &listed, &asked](QDialog& manager) {
    auto& list = *manager.findChild<QTreeWidget*>();
    // The texts of the second script are taken before the deletion, as the row numbers change with
    // it. The script in row 0 is the one deleted.
    for (int column = 0; column < 3; ++column) listed << list.topLevelItem(1)->text(column);
    list.setCurrentItem(list.topLevelItem(0));
    dialogs.Then([&asked](QDialog& question) {
      auto& box = dynamic_cast<QMessageBox&>(question);
      asked = box.text();
      box.button(QMessageBox::Yes)->click();
    });
    for (QPushButton* button : manager.findChildren<QPushButton*>()) {
      // The button is found by its translated caption, so the test holds in whatever language is
      // loaded.
      if (button->text() == Tr("ids_delete")) button->click();
    }
    manager.accept();
  });
  options.PageAt(MeasureOptionsDialog::Page::Results).findChild<QPushButton*>("scripts")->click();
  ASSERT_EQ(listed.size(), 3);
  EXPECT_EQ(asked, Tr("ids_deleteitem"));
  EXPECT_EQ(listed[0], "Twice");
  EXPECT_EQ(listed[2], ValueKindNames()[static_cast<size_t>(ValueKind::Angle)]);
  ASSERT_EQ(store.Get().scripts.size(), 1u) << "kept at once, the other script with it";
  EXPECT_EQ(store.Get().scripts.front().id, "s2");
  // The column outlives the script that was removed from it; the other script still fills it.
  EXPECT_EQ(store.Get().columns.size(), 1u);
}

TEST_F(ResultsPaneTest, APresetOrAnImportOverWhatAnotherCopySavedKeepsTheirsBeside) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  // Plays another running copy of the program: a second store loads the same files, adds a preset
  // and saves. The shell's store has to find that preset when it next writes.
  const auto keepElsewhere = [](const char* name) {
    DefinitionStore other;
    other.Load();
    Definitions theirs = other.Get();
    theirs.presets.push_back({.name = name, .items = {{0, 40, 1, ""}}});
    // A failed ASSERT leaves only this lambda; the test itself would go on.
    ASSERT_TRUE(other.Replace(theirs));
  };
  const auto names = [](const DefinitionStore& kept) {
    QStringList listed;
    for (const ColumnPreset& preset : kept.Get().presets) listed << preset.name;
    return listed;
  };
  keepElsewhere("Theirs");
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("Mine");
    dialog.accept();
  });
  pane->SavePreset();
  EXPECT_TRUE(dialogs.Messages().isEmpty());
  // The preset from the file comes first and the user's new one is put after it, so neither save
  // has overwritten the other.
  EXPECT_EQ(names(store), (QStringList{"Theirs", "Mine"}));

  const QString bundle = TempPath("mine.jmt");
  ASSERT_TRUE(ExportMeasureSettings(store, bundle, CurrentColumnLayout(store.Get())));
  // The bundle holds Theirs and Mine. Clearing the store's presets makes sure that the two can
  // come back only from the bundle.
  Definitions mine = store.Get();
  mine.presets.clear();
  ASSERT_TRUE(store.Replace(mine));
  keepElsewhere("Again");
  EXPECT_TRUE(ImportMeasureSettings(store, bundle));
  EXPECT_TRUE(dialogs.Messages().isEmpty());
  // A newly loaded store reads the files, so this checks what the import saved and not merely what
  // the shell's store holds in memory.
  DefinitionStore next;
  next.Load();
  EXPECT_EQ(names(next), (QStringList{"Again", "Theirs", "Mine"})) << "what the import brings after theirs";

  {
    DefinitionStore other;
    other.Load();
    Definitions theirs = other.Get();
    // Afterwards the files hold Again and Theirs, while the bundle still has Theirs and Mine.
    std::erase_if(theirs.presets, [](const ColumnPreset& preset) { return preset.name == "Mine"; });
    ASSERT_TRUE(other.Replace(theirs));
  }
  EXPECT_TRUE(ImportMeasureSettings(store, bundle));
  // The result is the bundle's list. Mine returns although it was deleted elsewhere, and Again,
  // which the files held before this import, is not kept.
  EXPECT_EQ(names(store), (QStringList{"Theirs", "Mine"})) << "what the bundle holds, though removed there";
}

TEST_F(ResultsPaneTest, APresetWhoseFileCannotBeWrittenKeepsTheNamePromptOpen) {
  // A folder where the file belongs cannot be written over.
  const QString path = SettingsFilePath(DefinitionFileExtension(DefinitionFile::Presets));
  // The path has to be free, or mkpath could not put the folder there that stands in the file's
  // way.
  ASSERT_FALSE(QFile::exists(path));
  ASSERT_TRUE(QDir().mkpath(path));
  dialogs.Then([this, &path](QDialog& prompt) {
    prompt.findChild<QLineEdit*>()->setText("Short");
    // The message about the failed save opens inside accept, so the click on its OK is queued
    // before.
    dialogs.Press("OK");
    prompt.accept();
    EXPECT_TRUE(prompt.isVisible()) << "the prompt stays open";
    EXPECT_EQ(prompt.findChild<QLineEdit*>()->text(), "Short");
    // The preset must not be in the list while it is not in the file, or the user would believe it
    // kept.
    EXPECT_TRUE(pane->Presets().empty());
    // With the folder out of the way the same prompt can be accepted again, and the name typed at
    // first is saved without being typed anew.
    EXPECT_TRUE(QDir().rmdir(path));
    prompt.accept();
  });
  pane->SavePreset();
  // Both queued answers were used, the one to the prompt and the one to the message.
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_optionsfilenotsaved", path)}) << "told once";
  ASSERT_EQ(pane->Presets().size(), 1u);
  EXPECT_EQ(pane->Presets()[0].name, "Short");
  EXPECT_TRUE(QFile::exists(path));
}

TEST_F(ResultsPaneTest, ATakenPresetNameIsANoticeAndARenameTakesTwoHundredAndFiftyNineCharacters) {
  dialogs.Then([](QDialog& prompt) {
    prompt.findChild<QLineEdit*>()->setText("Mine");
    prompt.accept();
  });
  pane->SavePreset();
  ASSERT_EQ(pane->Presets().size(), 1u);
  // A second preset of the same name is refused with a notice, and the prompt stays for another name.
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The icon is noted because it tells a notice from a warning or an error; the text alone would
  // not.
  dialogs.Then([this, &icon](QDialog& prompt) {
    prompt.findChild<QLineEdit*>()->setText("Mine");
    dialogs.Then([&icon](QDialog& box) {
      if (auto* message = qobject_cast<QMessageBox*>(&box)) icon = message->icon();
      box.accept();
    });
    prompt.accept();
    EXPECT_TRUE(prompt.isVisible());
    // Rejected because the prompt is still open with the taken name, and SavePreset returns only
    // when it is closed.
    prompt.reject();
  });
  pane->SavePreset();
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_errsamename")});
  EXPECT_EQ(icon, QMessageBox::Information);
  EXPECT_EQ(pane->Presets().size(), 1u);

  // One character over the limit, so that the cut to 259 shows.
  const QString long260(260, 'n');
  // The two handlers are queued in the order in which their dialogs open: first the manager, then
  // the rename prompt, which comes up inside the click on Rename.
  dialogs.Then([](QDialog& manager) {
    manager.findChild<QTreeWidget*>()->setCurrentItem(manager.findChild<QTreeWidget*>()->topLevelItem(0));
    QPushButton* rename = nullptr;
    for (QPushButton* button : manager.findChildren<QPushButton*>()) {
      if (button->text() == Tr("ids_renamebutton")) rename = button;
    }
    ASSERT_NE(rename, nullptr);
    rename->click();
    // OK in the manager follows once the rename prompt has closed, so it confirms the list with
    // the new name in it.
    ClickButton(manager, "OK");
  });
  dialogs.Then([&long260](QDialog& prompt) {
    auto* edit = prompt.findChild<QLineEdit*>();
    edit->setText(long260);
    // The line edit cuts the text off as it is set, so the name given to the preset is already
    // short enough.
    EXPECT_EQ(edit->text().size(), 259) << "the rename prompt's limit";
    prompt.accept();
  });
  pane->ManagePresets();
  EXPECT_TRUE(dialogs.IsDone());
  ASSERT_EQ(pane->Presets().size(), 1u);
  EXPECT_EQ(pane->Presets()[0].name, long260.left(259));
}

TEST_F(ResultsPaneTest, AClickOnRemoveRemovesOnePresetAndLeavesNoneChosenForTheNext) {
  Definitions definitions = shell->Service<DefinitionStore>().Get();
  for (const char* name : {"A", "B", "C"}) definitions.presets.push_back({.name = name, .items = {}});
  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(definitions));
  dialogs.Then([](QDialog& manager) {
    auto& list = *manager.findChild<QTreeWidget*>();
    list.setCurrentItem(list.topLevelItem(0));
    QPushButton* remove = nullptr;
    for (QPushButton* button : manager.findChildren<QPushButton*>()) {
      if (button->text() == Tr("ids_remove")) remove = button;
    }
    ASSERT_NE(remove, nullptr);
    // Two clicks on Remove, as in a double click: the preset that moves up into the removed one's row is not removed
    // in its turn (a disabled button takes no click).
    remove->click();
    remove->click();
    // With no row chosen Remove has nothing to act on and is disabled, which is why the second
    // click does nothing.
    EXPECT_TRUE(list.selectedItems().isEmpty());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(list.topLevelItemCount(), 2);
    ClickButton(manager, "OK");
  });
  pane->ManagePresets();
  EXPECT_TRUE(dialogs.IsDone());
  QStringList names;
  for (const ColumnPreset& preset : pane->Presets()) names << preset.name;
  // Had the second click worked, B would have gone too, as it stands in row 0 after A is removed,
  // and only C would be left.
  EXPECT_EQ(names, QStringList({"B", "C"}));
}

TEST_F(ResultsPaneTest, TheHeadersMenuOffersThePresetCommandsAndShowsAPresetsNameAsItWasGiven) {
  Definitions definitions = shell->Service<DefinitionStore>().Get();
  // In the text of a menu entry a single & marks a mnemonic, so a name that contains one has to be
  // doubled for the menu and unchanged in the preset.
  definitions.presets.push_back({.name = "Area & Length", .items = {}});
  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(definitions));
  QString submenu;
  QStringList shown;
  // The menu runs its own event loop while it is open, and this timer fires within it. The texts
  // are collected there and the menu is closed, or the emit below would not return.
  QTimer::singleShot(0, [&submenu, &shown] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      // Only the entries with a submenu matter here; the preset submenu is the one expected.
      if (action->menu() == nullptr) continue;
      submenu = action->text();
      for (QAction* preset : action->menu()->actions()) shown << preset->text();
    }
    menu->close();
  });
  QHeaderView& header = *pane->findChild<QTableView*>()->horizontalHeader();
  // The signal is emitted directly, without a mouse event. When this returns the menu has been
  // closed and the two variables are filled.
  emit header.customContextMenuRequested({1, 1});
  EXPECT_EQ(submenu, "Prese&t");
  // Both open a dialog.
  EXPECT_EQ(shown.mid(0, 2), QStringList({"&Save...", "&Management..."}));
  // Not "Area " with the space as its mnemonic.
  EXPECT_TRUE(shown.contains("Area && Length")) << shown.join(" | ").toStdString();
}

TEST_F(ResultsPaneTest, APresetSurvivesARestartAndAppliesAsEveryOtherDoes) {
  pane->HideColumn(Column(kLengthColumn));
  // The columns as they are without the length; applying the saved preset after the restart has to
  // give exactly these.
  const std::vector<ColumnKey> shortColumns = Model().Columns();
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("Short");
    dialog.accept();
  });
  pane->SavePreset();
  ASSERT_EQ(pane->Presets().size(), 1u);
  Definitions definitions = shell->Service<DefinitionStore>().Get();
  // Adds the presets 2 to 22 with the items of the saved one, which makes 22 in all.
  for (int n = 2; n <= 22; ++n)
    definitions.presets.push_back({.name = QString::number(n), .items = pane->Presets()[0].items});
  // The last preset is cut to three items, so that a list of three columns shows that this one was
  // applied and not one of its neighbours.
  definitions.presets.back().items.resize(3);
  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(definitions));
  // The built-in layout is stored before the restart. If the short one were still in place,
  // applying the preset would change nothing and prove nothing.
  SaveColumnLayout(BuiltInColumnLayout());

  // The picture counts as unchanged, so that replacing the shell finds nothing unsaved.
  shell->ActiveDocument()->SetModified(false);
  StartShell({RegisterImageView, RegisterMeasureLayers, RegisterMeasureCanvas});
  shell->OpenImageWindow({.image = Share(NoiseImage(20, 10, {8}))});
  // The new shell has a pane of its own, so the fixture's pointer has to be set again before Model
  // or Column is used.
  pane = shell->MainWindow()->findChild<ResultsPane*>();
  ASSERT_EQ(pane->Presets().size(), 22u);
  EXPECT_NE(Model().Columns(), shortColumns);
  // Presets are counted from 0: 0 is the saved one and 21 the twenty-second.
  EXPECT_TRUE(pane->ApplyPreset(0));
  EXPECT_EQ(Model().Columns(), shortColumns);
  EXPECT_TRUE(pane->ApplyPreset(21)) << "past the twentieth too";
  EXPECT_EQ(Model().columnCount(), 3);

  definitions = shell->Service<DefinitionStore>().Get();
  // The first item is the row number's; without it the preset is refused and the three columns of
  // the preset applied before stay.
  definitions.presets.back().items.erase(definitions.presets.back().items.begin());
  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(definitions));
  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  EXPECT_FALSE(pane->ApplyPreset(21)) << "a preset that does not start with the row number";
  EXPECT_EQ(dialogs.Messages().value(0), Tr("ids_inputv"));
  EXPECT_EQ(Model().columnCount(), 3) << "nothing changed";
}

/// The editor of a property of the defaults' group for a family, found by its caption.
TEST_F(ResultsPaneTest, RemovedAndClosedMeasurementsAreAppendedToTheRecord) {
  // With this option a new file begins with the byte-order mark, which the first line is checked
  // for.
  kCsvUtf8.Set(true);
  const QString path = TempPath("removed.csv");
  shell->Service<CsvAppend>().Start(path);
  // A second layer gets a fifth object, 5 pixels long. The first layer is then made current again,
  // so that the list still has the 60 pixel line in row 2.
  auto set = EditableLayers(*shell->ActiveDocument());
  set->AddLayer("Cells");
  AddLine(*set, 5);
  set->SetCurrentLayer(0);
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), "cells");

  Click(2);
  PressDelete();
  EXPECT_TRUE(dialogs.Messages().isEmpty()) << "nothing is asked while the removed are recorded";
  EXPECT_EQ(Layers()->CountObjects(), 4);
  // Reads the file anew at each call. From here on the name hides the fixture's line handles.
  const auto lines = [&path] {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll().split('\n');
  };
  EXPECT_TRUE(lines().front().startsWith("\xEF\xBB\xBF\"(")) << "the centre first";
  EXPECT_TRUE(lines().front().contains(",60.00,")) << lines().front().toStdString();

  // Closing the picture writes the four objects that are left: the lines of 10 and 20, the text
  // and the line of 5. With the 60 written at its deletion that makes five lines.
  ASSERT_TRUE(shell->CloseWindow(*shell->Windows().front(), SavePrompt::Skip));
  const QList<QByteArray> written = lines();
  // Splitting at the line ends gives one piece more than there are lines, the empty one after the
  // last end.
  ASSERT_EQ(written.size(), 6) << "five lines, each ended";
  EXPECT_TRUE(written[1].contains(",10.00,"));
  EXPECT_TRUE(written[2].contains(",20.00,"));
  // The centre holds a comma of its own, so it is put in quotes to stay one field. The text has no
  // length, and the fields after its centre are empty.
  EXPECT_TRUE(written[3].startsWith("\"(5.00, 80.00)\",,")) << "the text has a line of its own";
  EXPECT_TRUE(written[4].contains(",5.00,")) << "the second layer after the first";
  // The split takes away the line feed and leaves the carriage return, so lines end with both.
  EXPECT_TRUE(written[4].endsWith('\r'));
  EXPECT_FALSE(written[1].contains("\xEF\xBB\xBF"));
}

// The record must neither run on in someone else's last line nor put a second byte-order mark in
// the middle of a file.
TEST_F(ResultsPaneTest, TheRecordGoesOnBelowTheLastLineOfAFileThatHasOthers) {
  kCsvUtf8.Set(true);
  struct Case {
    QByteArray before;
    QByteArray start;  ///< what stands before the first row appended
    const char* why;
  };
  const Case cases[] = {
      {"Sample,Date,Operator", "Sample,Date,Operator\r\n", "a last line without its end"},
      {"Sample,Date,Operator\r\n", "Sample,Date,Operator\r\n", "a last line with its end"},
      {"\xEF\xBB\xBF", "\xEF\xBB\xBF", "a file that holds only the byte-order mark"},
  };
  for (const Case& c : cases) {
    const QString path = WriteTempFile("kept.csv", c.before);
    // The file is written under the same name for each case, and the record is started on it
    // again, so that its state is looked at afresh.
    shell->Service<CsvAppend>().Start(path);
    ASSERT_TRUE(shell->Service<CsvAppend>().Append({Layers()->Find(lines[0])}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // A row starts with its quoted centre. Right after the expected beginning it shows that
    // exactly one line end was added where it was missing, and none where it was there.
    EXPECT_TRUE(written.startsWith(c.start + "\"(")) << c.why << ": " << written.toStdString();
    EXPECT_EQ(written.count("\xEF\xBB\xBF"), c.start.count("\xEF\xBB\xBF")) << c.why << ": no second mark";
    EXPECT_TRUE(written.contains(",10.00,")) << c.why;
    // The beginning has one line end in the first two cases and none in the third, so two and one
    // are expected in the whole file.
    EXPECT_EQ(written.count('\n'), c.start.count('\n') + 1) << c.why << ": one line for the one object";
  }
}

TEST_F(ResultsPaneTest, APresetKeepsTheUserColumnsItWasSavedWithAndHidesTheOnesAddedSince) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  Definitions definitions = store.Get();
  definitions.columns.push_back({.id = "c1", .name = "Ratio"});
  ASSERT_TRUE(store.Replace(definitions));
  const ColumnKey ratio = ColumnKey::User("c1");
  ASSERT_EQ(Column(ratio), Model().columnCount() - 1) << "a new user column joins the list at its end";
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("With ratio");
    dialog.accept();
  });
  pane->SavePreset();
  ASSERT_EQ(pane->Presets().size(), 1u);
  const std::vector<ColumnKey> saved = Model().Columns();

  // Read again, because the earlier copy was taken before the preset was saved and does not
  // contain it.
  definitions = store.Get();
  definitions.columns.push_back({.id = "c2", .name = "Spread"});
  ASSERT_TRUE(store.Replace(definitions));
  ASSERT_NE(Model().Columns(), saved);
  EXPECT_TRUE(pane->ApplyPreset(0));
  EXPECT_EQ(Model().Columns(), saved) << "the preset's user column shown where it was, the newer one hidden";

  definitions = store.Get();
  // The preset still names the column that is removed here. It has to pass over it and yet hide
  // the newer column, which it knows nothing of.
  std::erase_if(definitions.columns, [](const ColumnType& column) { return column.id == "c1"; });
  ASSERT_TRUE(store.Replace(definitions));
  EXPECT_TRUE(pane->ApplyPreset(0)) << "a preset whose user column is gone applies without it";
  EXPECT_EQ(Column(ratio), Model().columnCount());
  EXPECT_EQ(Column(ColumnKey::User("c2")), Model().columnCount());
}

TEST_F(ResultsPaneTest, AColumnKeepsTheWidthItWasDraggedTo) {
  const int section = Column(kLengthColumn);
  // The width must be another one before, or a drag that had no effect would pass.
  ASSERT_NE(pane->List().columnWidth(section), 150);
  pane->List().setColumnWidth(section, 150);  // as dragging the header's divider does
  // Applying the settings builds the columns again from the stored layout, so the dragged width
  // has to be stored by then.
  pane->ApplySettings();
  EXPECT_EQ(pane->List().columnWidth(section), 150) << "the settings applied again";

  shell->ActiveDocument()->SetModified(false);
  StartShell({RegisterImageView, RegisterMeasureLayers, RegisterMeasureCanvas});
  pane = shell->MainWindow()->findChild<ResultsPane*>();
  EXPECT_EQ(pane->List().columnWidth(section), 150) << "the next run";
}

TEST_F(ResultsPaneTest, ASetUpCarriedInABundleGivesTheSameTableOrNothing) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  // Hiding the length makes the layout differ from the built-in one, so that an import which left
  // the layout alone would be found out.
  pane->HideColumn(Column(kLengthColumn));
  Definitions carried = store.Get();
  carried.columns.push_back({.id = "c1", .name = "Ratio"});
  carried.customTypes.push_back({.id = "t1", .name = "Pair", .steps = {MeaType::Line, MeaType::Line}});
  carried.scripts.push_back({.id = "s1", .script = "return 1", .objectType = MeaType::Line, .columnId = "c1"});
  carried.presets.push_back(
      {.name = "Short",
       .items = PresetOfLayout("Short", CurrentColumnLayout(shell->Service<DefinitionStore>().Get()), {}).items});
  ASSERT_TRUE(store.Replace(carried));
  // Taken back from the store, so that the comparisons after the import are with what the store
  // keeps.
  carried = store.Get();
  const std::vector<ColumnKey> shown = Model().Columns();
  const QString path = TempPath("setup.jmt");
  ASSERT_TRUE(ExportMeasureSettings(store, path, CurrentColumnLayout(shell->Service<DefinitionStore>().Get())));
  const QByteArray file = *ReadWholeFile(path);

  // A fresh profile.
  ASSERT_TRUE(store.Replace(Definitions{}));
  SaveColumnLayout(BuiltInColumnLayout());
  pane->ApplySettings();
  // Tries a bundle that must be turned down, and checks that the message gives the file and the
  // reason and that presets, columns and layout are still those of the fresh profile. An import
  // that takes part of a bad bundle would fail here.
  const auto refused = [&](const QByteArray& damaged, const char* why) {
    const QString other = WriteTempFile("damaged.jmt", damaged);
    dialogs.Then([](QDialog& dialog) { dialog.accept(); });
    EXPECT_FALSE(ImportMeasureSettings(store, other));
    EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), Tr("ids_bundlerefused", other) + '\n' + Tr(why));
    EXPECT_TRUE(store.Get().presets.empty()) << "nothing was taken";
    EXPECT_TRUE(store.Get().columns.empty());
    EXPECT_EQ(CurrentColumnLayout(shell->Service<DefinitionStore>().Get()), BuiltInColumnLayout());
  };
  QByteArray damagedPart = file;
  // Without this the replacement below might find nothing to change, and an intact bundle would be
  // tried.
  ASSERT_TRUE(damagedPart.contains("\"colpreset\":[249"));
  damagedPart.replace("\"colpreset\":[249", "\"colpreset\":[248");
  refused(damagedPart, "ids_bundledamaged");
  // Half the file is the case of a copy or download that broke off.
  refused(file.left(file.size() / 2), "ids_bundledamaged");
  QByteArray shortOrder = file;
  // The order loses its first column, the row number. The file can still be read, so the reason
  // given is about the columns and not about damage.
  shortOrder.replace("\"order\":[0,", "\"order\":[");
  refused(shortOrder, "ids_bundlecolumns");
  // What another version writes, or a file of another kind picked by mistake, is not called damaged.
  QByteArray otherKind = file;
  // Flips one bit of the first byte, which is enough for the file not to be recognised as a
  // bundle.
  otherKind[0] = static_cast<char>(otherKind[0] ^ 1);
  refused(otherKind, "ids_bundlenotone");
  refused(BuildDefinitionFile(DefinitionFile::Columns, carried), "ids_bundlenotone");
  // Five bundles were refused, with one message each.
  EXPECT_EQ(dialogs.Messages().size(), 5);

  ASSERT_TRUE(ImportMeasureSettings(store, path));
  EXPECT_EQ(Model().Columns(), shown) << "the list follows at once";
  EXPECT_EQ(store.Get().presets, carried.presets);
  EXPECT_EQ(store.Get().columns, carried.columns);
  EXPECT_EQ(store.Get().customTypes, carried.customTypes);
  EXPECT_EQ(store.Get().scripts, carried.scripts);

  // The store takes this script and the export writes it out; it is the import that turns it down,
  // with the whole bundle.
  carried.scripts.front().script = "\x1bLJ\x02compiled";
  ASSERT_TRUE(store.Replace(carried));
  ASSERT_TRUE(ExportMeasureSettings(store, path, CurrentColumnLayout(shell->Service<DefinitionStore>().Get())));
  ASSERT_TRUE(store.Replace(Definitions{}));
  SaveColumnLayout(BuiltInColumnLayout());
  refused(*ReadWholeFile(path), "ids_bundlebytecode");
  EXPECT_EQ(dialogs.Messages().size(), 6) << "compiled scripts never come in";
}

TEST_F(ResultsPaneTest, TheButtonsStandInTheirOrderAndTheExportsWaitForAnObject) {
  RegisterResultExports(*shell);
  // The exports were registered after the pane was made, so the settings are applied again for
  // their buttons to appear.
  pane->ApplySettings();
  QStringList tips;
  std::vector<QToolButton*> buttons;
  // Direct children only, so that a tool button inside another widget of the pane is not counted.
  // They come in the order they were added.
  for (QToolButton* button : pane->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
    tips << button->toolTip();
    buttons.push_back(button);
  }
  QStringList expected;
  for (const char* key :
       {"ids_exportexcel", "ids_exportcsv", "ids_toolbarhtml", "ids_csvplus", "ids_showsub", "ids_settings"}) {
    expected << PlainText(Tr(key));
  }
  ASSERT_EQ(tips, expected);
  // The exports, then one gap before each of the three buttons after them.
  EXPECT_LT(buttons[1]->y() - buttons[0]->y(), buttons[3]->y() - buttons[2]->y());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(buttons[i]->isEnabled()) << tips[i] << " with lines";

  shell->OpenImageWindow({.image = Share(NoiseImage(200, 100, {8}))});
  auto set = EditableLayers(*shell->ActiveDocument());
  // A layer without an object: that a layer exists must not be enough to enable the exports.
  set->AddLayer();
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, set, "add");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(buttons[i]->isEnabled()) << tips[i] << " with an empty layer";
  // The remaining three buttons do not work on the objects, so they stay enabled without any.
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(buttons[i]->isEnabled()) << tips[i];
  set = EditableLayers(*shell->ActiveDocument());
  AddLine(*set, 10);
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), "add");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(buttons[i]->isEnabled()) << tips[i] << " with a line";
}

TEST_F(ResultsPaneTest, OnlyLayersWithObjectsCanBeExportedOrMerged) {
  shell->OpenImageWindow({.image = Share(NoiseImage(200, 100, {8}))});
  auto set = EditableLayers(*shell->ActiveDocument());
  // As in the list, an empty layer gives nothing to export or merge. Importing needs no object and
  // is offered.
  set->AddLayer();
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, set, "add");
  for (const char* id : {"measure.exportfile", "measure.mergetoimage"}) {
    EXPECT_FALSE(shell->Commands().IsEnabled(id)) << id << " with an empty layer";
  }
  EXPECT_TRUE(shell->Commands().IsEnabled("measure.importfile"));
  set = EditableLayers(*shell->ActiveDocument());
  AddLine(*set, 10);
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), "add");
  for (const char* id : {"measure.exportfile", "measure.mergetoimage"}) {
    EXPECT_TRUE(shell->Commands().IsEnabled(id)) << id << " with a line";
  }
  QStringList filters;
  dialogs.Then([&filters](QDialog& files) {
    if (const auto* dialog = qobject_cast<QFileDialog*>(&files)) filters = dialog->nameFilters();
    // Rejected, so no file is written; only the filters offered are of interest.
    files.reject();
  });
  shell->Commands().Run("measure.exportfile");
  EXPECT_EQ(filters, QStringList("Measurement File (*.msm)"));
}

TEST_F(ResultsPaneTest, AMeasurementFileComesBackIntoACalibratedPictureInItsCalibration) {
  const QString path = TempPath("lines.msm");
  ASSERT_TRUE(ExportMeasureFile(*shell->ActiveDocument(), path));
  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  // The folder "missing" does not exist, so the file cannot be opened for writing. The handler
  // above closes the message this brings up.
  EXPECT_FALSE(ExportMeasureFile(*shell->ActiveDocument(), TempPath("missing/lines.msm")));
  EXPECT_EQ(dialogs.Messages().size(), 1) << "a file that cannot be written is told of";

  shell->OpenImageWindow({.image = Share(NoiseImage(200, 100, {8}))});
  ImageDocument& calibrated = *shell->ActiveDocument();
  // Calibrated before the import: the objects have to take on this calibration rather than keep
  // the one they were saved with.
  calibrated.SetResolution(2'000'000, "20X");
  ASSERT_TRUE(ImportMeasureFile(calibrated, path));
  const auto imported = calibrated.AnnotationAs<LayerSet>(kMeasureLayers);
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->CountObjects(), 4);
  EXPECT_EQ(imported->Resolution(), 2'000'000);
  EXPECT_EQ(imported->MagnificationName(), "20X");
  EXPECT_EQ(Model().rowCount(), 9) << "the results follow the picture";

  // The first 100 bytes of a good file are an object file that breaks off; the other bad file does
  // not exist.
  const QString cut = WriteTempFile("cut.msm", ReadWholeFile(path)->left(100));
  for (const QString& bad : {cut, TempPath("gone.msm")}) {
    dialogs.Then([](QDialog& dialog) { dialog.accept(); });
    EXPECT_FALSE(ImportMeasureFile(calibrated, bad));
    // The pointers are compared, so even an equal layer set put in its place would count as a
    // change.
    EXPECT_EQ(calibrated.AnnotationAs<LayerSet>(kMeasureLayers), imported) << "a bad file changes nothing";
    EXPECT_TRUE(dialogs.Messages().constLast().contains(bad)) << "the message names the file, not the picture";
  }
  EXPECT_TRUE(dialogs.Messages().constLast().contains("could not be read"));
}

TEST_F(ResultsPaneTest, CombineAndUncombineAreStepsOfTheSelectedLines) {
  auto set = EditableLayers(*shell->ActiveDocument());
  set->SelectObjects({lines[2], lines[0]}, false);
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), {}, AnnotationChange::Presentation);
  RunCommand("measure.combine");
  ASSERT_EQ(Layers()->CurrentLayer()->Groups().size(), 1u);
  set = EditableLayers(*shell->ActiveDocument());
  // The members are chosen in another order than for combining; the group has to be found whatever
  // the order.
  set->SelectObjects({lines[0], lines[2]}, false);
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), {}, AnnotationChange::Presentation);
  RunCommand("measure.uncombine");
  EXPECT_TRUE(Layers()->CurrentLayer()->Groups().empty());
  // One undo takes back the uncombining alone, so the group is there again.
  shell->ActiveDocument()->Undo();
  EXPECT_EQ(Layers()->CurrentLayer()->Groups().size(), 1u);
}

TEST_F(ResultsPaneTest, MergingToAnImageOpensAWindowWithTheObjectsDrawnIn) {
  const int before = static_cast<int>(shell->Windows().size());
  auto* window = shell->ActiveWindowAs<ImageWindow>();
  ASSERT_TRUE(window);
  const SharedImage original = window->Document()->Image();
  // A grid over the picture, as the grid settings would draw it, in green.
  struct Grid final : Overlay {
    void Paint(QPainter& painter, const PaintContext& context) override {
      painter.fillRect(QRect({}, context.imageSize), Qt::green);
    }
  };
  // Added at the grid's level, where the picture shows it but the merged image must leave it out.
  window->Canvas().AddOverlay(std::make_shared<Grid>(), OverlayLevel::Grid);
  dialogs.Press("OK");
  DocumentWindow* merged = MergeToImage(*shell, *window);
  ASSERT_TRUE(merged);
  EXPECT_EQ(shell->Windows().size(), before + 1);
  const ImageDib& picture = *merged->Document()->Image();
  EXPECT_EQ(picture.Width(), original->Width());
  // The grey picture gains the colour of the longest line along its row.
  const uint8_t* row = picture.Row(70);
  // The merged image has three bytes a pixel. Grey pixels have them equal, so a pixel with a
  // differing pair is coloured. Of the 50 looked at more than 40 must be, which leaves room for
  // gaps at the ends or under a label.
  int coloured = 0;
  for (int x = 15; x < 65; ++x) coloured += row[3 * x] != row[3 * x + 1] || row[3 * x + 1] != row[3 * x + 2];
  EXPECT_GT(coloured, 40);
  // The bytes of a pixel are stored as blue, green, red, so they are read backwards for QColor.
  EXPECT_NE(QColor(picture.Row(10)[2], picture.Row(10)[1], picture.Row(10)[0]), QColor(Qt::green))
      << "the grid is not merged with the objects";
  EXPECT_FALSE(merged->Document()->AnnotationAs<LayerSet>(kMeasureLayers)) << "the objects are pixels now";
}

TEST_F(ResultsPaneTest, MergingToAnImageShortOfMemoryOpensNothingAndSaysSo) {
  if (!kCanLimitAddressSpace) GTEST_SKIP() << "the address space is limited on Linux, and not beside a sanitiser's";
  // A picture whose colour copy does not fit in the room left.
  ImageWindow* window = OpenWithALine(ImageDib::Create(6000, 5000, {8}));
  ASSERT_TRUE(window);
  const size_t windows = shell->Windows().size();
  // Without the options dialog the queued OK is left for the message about the memory.
  kShowExportOptions.Set(false);
  dialogs.Press("OK");
  {
    // The picture has 6000 x 5000 = 30,000,000 bytes and a copy with three bytes a pixel needs
    // 90,000,000. The limit of one and a half times the picture allows 45,000,000. The braces end
    // the limit before the checks, which need memory themselves.
    const AddressSpaceLimit limit(window->Document()->Image()->Bytes().size() * 3 / 2);
    EXPECT_EQ(MergeToImage(*shell, *window), nullptr);
  }
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_memory")});
  EXPECT_EQ(shell->Windows().size(), windows);
}

TEST_F(ResultsPaneTest, TheExportOptionsSetTheSizeAndWeightOfTheDrawnInTexts) {
  ImageWindow* window = OpenWithALine(NoiseImage(800, 1024, {8}));
  ASSERT_TRUE(window);
  // Counts the merged image's pixels that are not grey. The picture itself is grey, so these come
  // from the line and its text. A merge that opens nothing gives -1.
  const auto coloured = [&]() {
    DocumentWindow* merged = MergeToImage(*shell, *window);
    if (!merged) return -1;
    const ImageDib& picture = *merged->Document()->Image();
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) {
        const uint8_t* pixel = picture.Row(y) + 3 * x;
        count += pixel[0] != pixel[1] || pixel[1] != pixel[2];
      }
    return count;
  };
  const auto chosen = [&](int zoom, int weight) {
    // The handler runs after this line, when the export dialog opens inside coloured, so it keeps
    // copies of the zoom and the weight.
    dialogs.Then([=](QDialog& dialog) {
      dialog.findChild<QSlider*>()->setValue(zoom);
      dialog.findChild<QComboBox*>()->setCurrentIndex(weight);
      dialog.accept();
    });
    return coloured();
  };
  // 1024 rows give texts of 16 pixels at 100 %.
  const int small = chosen(25, 0);
  const int large = chosen(400, 0);
  const int heavy = chosen(400, 2);
  EXPECT_GT(small, 0);
  EXPECT_GT(large, 4 * small);
  EXPECT_GT(heavy, large);

  const size_t windows = shell->Windows().size();
  dialogs.Press("Cancel");
  EXPECT_EQ(MergeToImage(*shell, *window), nullptr);
  EXPECT_EQ(shell->Windows().size(), windows) << "a cancelled export opens nothing";

  kShowExportOptions.Set(false);
  // The last confirmed choice was 400 % at the third weight. The cancelled export in between must
  // not have changed it, so the same number of coloured pixels comes out.
  EXPECT_EQ(coloured(), heavy) << "without the dialog the last choice holds";
  EXPECT_TRUE(dialogs.IsDone());
}

/// What a view of the list shows: the cells as they were when the model last told of them.
class ShownCells {
 public:
  // Takes the first copy and then follows the model's signals. A dataChanged renews only the cells
  // in its range, so a cell that changed without being told of keeps its old text and turns up in
  // Stale. The model is kept by reference and has to outlive this object.
  explicit ShownCells(const QAbstractItemModel& model) : model_(model) {
    QObject::connect(&model, &QAbstractItemModel::modelReset, &guard_, [this] { TakeAll(); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &guard_,
                     [this](const QModelIndex& first, const QModelIndex& last) {
                       for (int row = first.row(); row <= last.row(); ++row) {
                         for (int column = first.column(); column <= last.column(); ++column) Take(row, column);
                       }
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &guard_, [this] { TakeAll(); });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &guard_, [this] { TakeAll(); });
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, &guard_, [this] { TakeAll(); });
    TakeAll();
  }
  /// Every cell that shows another text than the model gives now.
  QStringList Stale() const {
    QStringList stale;
    for (int row = 0; row < model_.rowCount(); ++row) {
      for (int column = 0; column < model_.columnCount(); ++column) {
        const QString now = model_.index(row, column).data().toString();
        const auto shown = cells_.find({row, column});
        // A cell the model never told of counts as empty, so a row that appeared without a signal
        // is reported as soon as it has text.
        const QString was = shown == cells_.end() ? QString() : shown->second;
        if (was != now) stale << QString("(%1, %2) %3 for %4").arg(row).arg(column).arg(was, now);
      }
    }
    return stale;
  }

 private:
  void Take(int row, int column) { cells_[{row, column}] = model_.index(row, column).data().toString(); }
  void TakeAll() {
    cells_.clear();
    for (int row = 0; row < model_.rowCount(); ++row) {
      for (int column = 0; column < model_.columnCount(); ++column) Take(row, column);
    }
  }

  const QAbstractItemModel& model_;
  // The context object of the connections: they end when it is destroyed, so no signal reaches a
  // dead ShownCells.
  QObject guard_;
  std::map<std::pair<int, int>, QString> cells_;
};

/// A figure made as the creation tool makes it, from its presses.
template <typename Figure, typename Kind>
std::unique_ptr<Mobj> Made(Kind kind, std::initializer_list<QPoint> presses) {
  // The first press goes to the constructor and the rest are tracked and then added, in that
  // order, until AddPoint says the figure is complete. Later presses are then left out. There must
  // be at least one press.
  auto figure = std::make_unique<Figure>(kind, *presses.begin());
  for (auto press = presses.begin() + 1; press != presses.end(); ++press) {
    figure->TrackPoint(*press, 0);
    if (figure->AddPoint(*press, 0)) break;
  }
  figure->finished = true;
  return figure;
}

TEST_F(ResultsPaneTest, EveryCellAndThePaneFollowEachChangeOfAMeasurement) {
  shell->ShowPane("properties");
  auto* properties = shell->MainWindow()->findChild<PropertyPane*>();
  ASSERT_TRUE(properties);
  // A script column of the lines, and a custom measurement of an angle and a line whose script gives its angle.
  Definitions definitions = shell->Service<DefinitionStore>().Get();
  definitions.columns = {{.id = "c1", .name = "Twice"}};
  definitions.customTypes = {{.id = "t-al", .name = "AL", .steps = {MeaType::Angle3, MeaType::Line}}};
  // The first script fills the user column for single lines. The second works on the custom type
  // and, having no columnId, puts the angle of its first member into the built-in column 6.
  definitions.scripts = {{.kind = ValueKind::Length,
                          .id = "s1",
                          .script = "function main(o,u) return o[1].length * 2 end",
                          .objectType = MeaType::Line,
                          .columnId = "c1"},
                         {.kind = ValueKind::Angle,
                          .id = "s2",
                          .script = "function main(o,u) return o[1].angle end",
                          .column = 6,
                          .objectType = MeaType::MeaObj,
                          .customTypeId = "t-al"}};
  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(definitions));
  ImageDocument& document = *shell->ActiveDocument();
  // The three lines come first and the figures made below follow, so figures[3] is the three-point
  // angle and figures[4] the four-point one.
  std::vector<ObjectHandle> figures = lines;
  {
    auto set = EditableLayers(document);
    std::unique_ptr<Mobj> made[] = {
        Made<AngleMobj>(AngleMobj::Form::ThreePoint, {{150, 20}, {100, 50}, {150, 80}}),
        Made<AngleMobj>(AngleMobj::Form::FourPoint, {{20, 20}, {60, 30}, {20, 80}, {70, 60}}),
        Made<CircleMobj>(CircleKind::CenterRadius, {{50, 50}, {70, 50}}),
        Made<CircleMobj>(CircleKind::Arc, {{120, 60}, {140, 40}, {160, 60}}),
        Made<PolyMobj>(MobjKind::Polygon, {{10, 10}, {90, 10}, {50, 80}, {10, 10}}),
    };
    for (auto& figure : made) figures.push_back(set->AddToCurrentLayer(figure));
    ASSERT_TRUE(set->CurrentLayer()->AddGroup({.typeName = "t-al", .members = {figures[3], lines[2]}}));
    document.SetAnnotation(kMeasureLayers, std::move(set), "add");
  }
  document.SetResolution(2'000'000);
  // Finds the group by its entry without an object. The statistic rows have no entry at all, hence
  // the check of the pointer first.
  const auto groupRow = [this] {
    for (int row = 0; row < Model().rowCount(); ++row) {
      if (Model().EntryAt(row) && Model().EntryAt(row)->object == kNoObject) return row;
    }
    return -1;
  };
  // From the corner the two legs go to (50, -30) and (50, 30), each atan(0.6) = 30.96 degrees from
  // the horizontal, which makes 61.93 together. It is worked out by hand, as a check on the script
  // apart from the comparisons below.
  ASSERT_EQ(Cell(groupRow(), 6), "61.93") << "the angle at (100, 50) between (150, 20) and (150, 80)";
  // The list as a view shows it: each cell as it was when the model last told of it.
  ShownCells shown(Model());
  // Gathers what is out of date in three places: cells the model changed without a signal, cells
  // that differ from a fresh calculation over the layer, and pane values that differ from the
  // selected object's own. An empty text means that all agree.
  const auto stale = [&] {
    QStringList wrong = shown.Stale();
    const auto set = ResultLayers(document, *shell);
    const Layer& layer = *set->CurrentLayer();
    // Built anew from the layer and not taken from the model, so that an error in the model's own
    // entries cannot hide itself.
    const std::vector<RowEntry> entries = RowEntries(layer, Model().Options().showMembers);
    if (Model().rowCount() != ResultRowCount(entries, Model().Options())) wrong << "the number of rows";
    for (int row = 0; row < Model().rowCount(); ++row) {
      for (int column = 0; column < Model().columnCount(); ++column) {
        const QString now = ResultCell(layer, entries, Model().Options(), row, Model().Columns()[column]);
        const QString listed = Model().index(row, column).data().toString();
        if (listed != now) wrong << QString("row %1 column %2: %3 for %4").arg(row).arg(column).arg(listed, now);
      }
    }
    // The pane's values are the selected object's own.
    if (set->Selection().size() == 1) {
      ResultItems items{.request = ResultItems::kValues};
      set->Find(set->Selection().front())->AddResultItems(items, false);
      PropertyModel& pane = properties->Model();
      const int rows = pane.rowCount(pane.index(int(PropertyGroup::Geometry), 0));
      for (int row = 0; row < rows && row < std::ssize(items.values); ++row) {
        const QModelIndex at = pane.RowIndex(PropertyGroup::Geometry, row);
        const QString value = at.data().toString();
        // The pane has rows of other classes in this group, such as those that hold no value of
        // the object; only the value rows are compared.
        if (at.data(kRowClassRole).toInt() == int(PropertyRowClass::Value) && value != items.values[row].value)
          wrong << QString("pane row %1: %2 for %3").arg(row).arg(value, items.values[row].value);
      }
    }
    return wrong.join("\n").toStdString();
  };
  // Makes the figure the only selection, which the pane comparison in stale depends on.
  const auto select = [&](ObjectHandle figure) {
    auto set = EditableLayers(document);
    set->Select(figure, false);
    document.SetAnnotation(kMeasureLayers, std::move(set), {}, AnnotationChange::Presentation);
  };
  // Sets a coordinate through the pane's model as an edit in the pane does: row 0 is x and row 1
  // is y, in the unit shown at the time.
  const auto type = [&](int row, int value) {
    PropertyModel& pane = properties->Model();
    pane.setData(pane.RowIndex(PropertyGroup::Coordinates, row), value);
  };
  const auto drag = [&](ObjectHandle figure, QPoint to) {
    auto set = EditableLayers(document);
    set->Find(figure)->MoveHandle(0, to, 0);
    // The figure is told that its handle has moved before the set goes back to the document.
    set->Find(figure)->NotifyChanged(false, true);
    document.SetAnnotation(kMeasureLayers, std::move(set), "drag");
  };
  OptionsStore& store = shell->Service<OptionsStore>();
  const auto angleUnit = [&store](int unit) {
    UnitTable units = store.Units();
    units.angleUnit = unit;
    store.SetUnits(units);
  };
  for (const ObjectHandle figure : figures) {
    SCOPED_TRACE(figure);
    // The steps below leave another unit behind, so each figure starts again from the same one.
    store.SetCurrentUnit(0);
    select(figure);
    ASSERT_EQ(stale(), "");
    // The steps build on each other, and most of them follow a change of unit, decimals or angles
    // with a typed value, so that an edit meets the cells as the new setting left them. For
    // example x goes from 33 to 41, undo has to bring 33 back and redo 41.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"a unit", [&] { UseUnit(1e6); }},
        {"x typed", [&] { type(0, 33); }},
        {"y typed", [&] { type(1, 27); }},
        {"x typed again", [&] { type(0, 41); }},
        {"undo", [&] { document.Undo(); }},
        {"redo", [&] { document.Redo(); }},
        {"another unit", [&] { UseUnit(1e3); }},
        {"x typed in it", [&] { type(0, 45); }},
        {"dragged",
         [&] {
           drag(figure, {52, 44});
         }},
        {"undo of the drag", [&] { document.Undo(); }},
        {"decimals", [&] { kDecimals.Set(4); }},
        {"y typed with them", [&] { type(1, 31); }},
        {"calibration", [&] { document.SetResolution(500'000); }},
        {"x typed after it", [&] { type(0, 38); }},
        {"radians", [&] { angleUnit(0); }},
        {"y typed in radians", [&] { type(1, 36); }},
        {"all angle units", [&] { kShowAllAngles.Set(true); }},
        {"x typed with them", [&] { type(0, 47); }},
        {"degrees",
         [&] {
           angleUnit(1);
           kShowAllAngles.Set(false);
         }},
        {"undo twice",
         [&] {
           document.Undo();
           document.Undo();
         }},
        {"decimals back", [&] { kDecimals.Set(2); }},
    };
    for (const auto& [what, step] : steps) {
      step();
      // Checked after each step and not at the end, because a later refresh could cover up a cell
      // that was missed.
      EXPECT_EQ(stale(), "") << what;
    }
  }
}

TEST_F(ResultsPaneTest, ObjectsTakenToAPictureOfAnotherSizeShowTheirNewValues) {
  ShownCells shown(Model());
  ASSERT_EQ(Cell(2, kLengthColumn), "60.00");
  ASSERT_EQ(Statistics(kLengthColumn)[1], "30.00");
  // As a live picture does when the camera's frames become half as wide and high.
  auto set = EditableLayers(*shell->ActiveDocument());
  // Each point is halved, so the lengths 10, 20 and 60 become 5, 10 and 30, without any single
  // object being edited on its own.
  set->MapPoints([](QPoint point) { return point / 2; });
  shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), {});
  EXPECT_EQ(Cell(2, kLengthColumn), "30.00");
  EXPECT_EQ(Statistics(kLengthColumn)[1], "15.00") << "the mean of 5, 10 and 30";
  EXPECT_EQ(shown.Stale(), QStringList());
}

TEST_F(ResultsPaneTest, AUnitReplacedInTheCurrentRowRelabelsThePicture) {
  ImageDocument& document = *shell->ActiveDocument();
  document.SetResolution(1'000'000);
  auto set = EditableLayers(document);
  set->Find(lines[2])->labelMix = LabelBit(LabelValueId::Length);
  document.SetAnnotation(kMeasureLayers, std::move(set), "label");
  // The label carries the unit's sign as well, so the change from t to f shows in it besides the
  // number.
  kUnitInLabel.Set(true);
  OptionsStore& store = shell->Service<OptionsStore>();
  UnitTable units = store.Units();
  // Noted before the unit is added, since the new unit takes this row and the row is no longer
  // free afterwards.
  const int row = units.FirstFreeRow();
  ASSERT_TRUE(units.AddUserUnit("Tenth", "t", 1e5));
  units.currentUnit = row;
  store.SetUnits(units);
  const auto shown = [this] { return ShownPicture(); };
  const QImage before = shown();
  // 60 pixels at 1,000,000 a metre are 0.00006 metres, and 100,000 of this unit to the metre make
  // 6.00.
  ASSERT_EQ(Cell(2, kLengthColumn), "6.00");
  // The user removes the unit and adds another, which takes its row and is made the current one, in one go.
  units.rows[row] = {};
  ASSERT_TRUE(units.AddUserUnit("Fifth", "f", 2e5));
  // The current row has the same number as before. A comparison of the row numbers alone would see
  // no change, though the unit behind it is another: at 200,000 to the metre the length reads
  // 12.00.
  units.currentUnit = row;
  store.SetUnits(units);
  EXPECT_EQ(Cell(2, kLengthColumn), "12.00");
  const QImage after = shown();
  EXPECT_NE(after, before);
  // The labels as they are laid out afresh, by a look at them in another number of decimals.
  kDecimals.Set(3);
  // Drawn for its effect only: the labels are laid out with three decimals, so that they must be
  // laid out again for two.
  shown();
  kDecimals.Set(2);
  // The picture drawn right after the unit's replacement has to equal the one laid out from
  // scratch; a label that kept an old size or place would differ.
  EXPECT_EQ(shown(), after);
}

}  // namespace
}  // namespace skylarq
