/*
 * Exercises the options through a running shell: calibration, magnifications, units, grids and
 * rulers, density, preferences and the settings tree. Commands and dialogs change the shared
 * OptionsStore or the stored settings, and the tests read the effect back from the document, the
 * status bar, the overlays or the store. Starting the shell a second time within a test stands for
 * a restart and shows what was saved. Answers to modal dialogs are lined up beforehand with
 * dialogs.Press or dialogs.Then and are used up in that order, so the order of those calls
 * matters.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "tests/viewer/support/live/gestures.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "tests/viewer/support/test_sheet.h"
#include "viewer/base/app_settings.h"
#include "viewer/base/paths.h"
#include "viewer/calibration/options_store.h"
#include "viewer/document/capture_naming.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/options/calibration_dialog.h"
#include "viewer/options/calibration_line.h"
#include "viewer/options/grid_overlay.h"
#include "viewer/options/list_editor.h"
#include "viewer/options/option_dialogs.h"
#include "viewer/options/options.h"
#include "viewer/options/preferences.h"
#include "viewer/options/ruler.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"
#include "viewer/widgets/path_edit.h"
#include "viewer/widgets/row_copy.h"

namespace skylarq {
namespace {

// Gives the tests a shell with the image view and the options registered, and helpers to open a
// picture and reach its calibration.
class OptionsShellTest : public ShellTest {
 protected:
  // A second call replaces the shell, so references to windows, documents and services taken
  // before it must not be used afterwards; the tests fetch them again.
  void Start() { StartShell({RegisterImageView, RegisterOptions}); }

  // Opens a still of 400 x 300 pixels, the size that the grid tests pass on as {400, 300}. The
  // events are run so that the window is laid out before a test works on it.
  ImageWindow& Open() {
    auto* window =
        dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(ImageDib::Create(400, 300, {24}))}));
    QCoreApplication::processEvents();
    return *window;
  }

  /// Runs the calibration command on the active picture and hands back the dialog it shows, or null.
  CalibrationDialog* OpenCalibration() {
    RunCommand("setup.calibrate");
    return FindCalibration();
  }

  // A closed dialog can outlive accept() or reject() until the event loop deletes it, hence the
  // test for visibility. Null means that no calibration is open.
  static CalibrationDialog* FindCalibration() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = dynamic_cast<CalibrationDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
  }
};

TEST_F(OptionsShellTest, ACalibrationByALineSurvivesARestart) {
  Start();
  ImageWindow& window = Open();
  CalibrationDialog* dialog = OpenCalibration();
  ASSERT_TRUE(dialog);
  dialog->SetMeasuredLine({0, 0}, {300, 400});  // 500 pixels
  // While the dialog is open its line is the canvas's tool. The shared pointer lets the test read
  // the label as the dialog rewrites it.
  const auto line = std::dynamic_pointer_cast<CalibrationLine>(window.Canvas().Tool());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->label, "500.000 pixels") << "no length of nought before one is typed";
  dialog->findChild<QLineEdit*>("length")->setText("100");  // in micrometres, the unit it opens on
  EXPECT_EQ(line->label, "500.000 pixels, 100.000 µm") << "the unit written as everywhere else";
  dialog->findChild<QComboBox*>("magnification")->setCurrentText("10");
  dialog->accept();
  QCoreApplication::processEvents();

  EXPECT_DOUBLE_EQ(window.Document()->Resolution(), 5e6);
  EXPECT_EQ(StatusText(StatusField::Resolution), "5.00 px/µm");  // lengths follow the calibration's unit
  // Below one pixel a unit, three digits of it show whatever the decimals of the measurements.
  UnitTable units = shell->Service<OptionsStore>().Units();
  for (const auto& [ratio, text] : {std::pair{1e9, "0.00500 px/nm"}, {1e10, "0.000500 px/Å"}, {1e3, "5000.00 px/mm"}}) {
    // The unit is looked up by its ratio, the number of units in a metre, so the test does not
    // rest on the order of the rows. The status bar divides by it: 5e6 / 1e9 gives 0.00500 pixels
    // per nanometre.
    units.currentUnit = static_cast<int>(std::ranges::find(units.rows, ratio, &UnitEntry::ratio) - units.rows.begin());
    shell->Service<OptionsStore>().SetUnits(units);
    EXPECT_EQ(StatusText(StatusField::Resolution), text);
  }
  units.currentUnit = static_cast<int>(std::ranges::find(units.rows, 1e6, &UnitEntry::ratio) - units.rows.begin());
  shell->Service<OptionsStore>().SetUnits(units);
  const OptionsStore& store = shell->Service<OptionsStore>();
  ASSERT_EQ(store.Magnifications().Count(), 1);
  EXPECT_EQ(store.Magnifications().entries[0].name, "10X");
  // The entry keeps the plain spelling um, while labels and the status bar write µm.
  EXPECT_EQ(store.Magnifications().entries[0].unit, "um");

  // The calibration has changed the document; clearing the flag leaves the restart no unsaved
  // picture to deal with.
  window.Document()->SetModified(false);
  Start();
  const OptionsStore& restarted = shell->Service<OptionsStore>();
  ASSERT_EQ(restarted.Magnifications().Count(), 1);
  EXPECT_DOUBLE_EQ(restarted.Magnifications().entries[0].resolution, 5e6);
  // The new magnification was also made current, and that is saved along with the entry.
  EXPECT_EQ(restarted.Magnifications().current, 0);
}

TEST_F(OptionsShellTest, TheLineAndItsLengthRoundHalfWayToTheEvenThousandth) {
  Start();
  ImageWindow& window = Open();
  CalibrationDialog* dialog = OpenCalibration();
  ASSERT_TRUE(dialog);
  const auto line = std::dynamic_pointer_cast<CalibrationLine>(window.Canvas().Tool());
  auto* pixelText = dialog->findChild<QLineEdit*>("pixels");
  ASSERT_TRUE(line && pixelText);
  struct Case {
    double pixels;
    const char* length;
    const char* pixelText;
    const char* label;
  };
  // 100.0625, 0.1875 and 2.0625 lie exactly half-way at three decimals; 2.675 just below it, as a double holds it.
  for (const Case& c : {Case{100.0625, "2.0625", "100.062", "100.062 pixels, 2.062 µm"},
                        Case{0.1875, "2.675", "0.188", "0.188 pixels, 2.675 µm"},
                        Case{3.0625, "74.5", "3.062", "3.062 pixels, 74.500 µm"}}) {
    // The line is level, so its length is simply the x of its end. 100.0625 goes down to 100.062,
    // where the 2 is even, while 0.1875 goes up to 0.188, since the 7 is odd.
    dialog->SetMeasuredLine({0, 0}, {c.pixels, 0});
    dialog->findChild<QLineEdit*>("length")->setText(c.length);
    EXPECT_EQ(pixelText->text(), c.pixelText) << c.pixels;
    EXPECT_EQ(line->label, c.label);
  }
}

TEST_F(OptionsShellTest, AnObjectiveIsCalibratedWhateverTheLengthOfItsName) {
  Start();
  Open();
  CalibrationDialog* dialog = OpenCalibration();
  ASSERT_TRUE(dialog);
  // Objectives are named in the nosepiece's definitions, which take longer names than the table of magnifications.
  const QString name = "Plan Apochromat 100x/1.40 Oil DIC";
  ASSERT_GT(name.size(), kMaxMagnificationName);
  double stored = 0;
  // With an objective taken, the result is handed to this callback instead of the magnification
  // table, so the table's limit on names does not apply.
  dialog->TakeObjective(name, [&stored](double resolution, const QString&) { stored = resolution; });
  dialog->SetMeasuredLine({0, 0}, {300, 400});
  dialog->findChild<QLineEdit*>("length")->setText("100");
  dialog->accept();
  QCoreApplication::processEvents();
  EXPECT_DOUBLE_EQ(stored, 5e6);
  EXPECT_FALSE(FindCalibration());
  EXPECT_EQ(shell->Service<OptionsStore>().Magnifications().Count(), 0) << "an objective adds no magnification";
}

// The dialog has to remember the unit itself and not its row, because rows move when user units
// are removed.
TEST_F(OptionsShellTest, TheCalibrationKeepsItsUnitWhenTheUnitsChangeWhileItIsOpen) {
  Start();
  OptionsStore& store = shell->Service<OptionsStore>();
  UnitTable units = store.Units();
  ASSERT_TRUE(units.AddUserUnit("Deca", "dc", 10));
  ASSERT_TRUE(units.AddUserUnit("Kilo", "kl", 1000));
  store.SetUnits(units);
  Open();
  CalibrationDialog* dialog = OpenCalibration();
  ASSERT_TRUE(dialog);
  auto* unit = dialog->findChild<QComboBox*>("unit");
  // Kilo has 1000 units to the metre, so 500 pixels over 5 of them are 100 pixels per unit and 1e5
  // pixels per metre.
  unit->setCurrentIndex(unit->findText("Kilo (kl)"));
  dialog->SetMeasuredLine({0, 0}, {300, 400});  // 500 pixels
  dialog->findChild<QLineEdit*>("length")->setText("5");
  EXPECT_DOUBLE_EQ(dialog->ComputeResolution(), 1e5);
  // The dialog stays open while the units are edited: the one before the chosen unit goes, and one is added.
  ASSERT_TRUE(units.RemoveUserUnit(kBuiltInUnitCount));
  ASSERT_TRUE(units.AddUserUnit("Hecto", "hc", 100));
  store.SetUnits(units);
  EXPECT_EQ(unit->currentText(), "Kilo (kl)");
  EXPECT_NE(unit->findText("Hecto (hc)"), -1);
  EXPECT_DOUBLE_EQ(dialog->ComputeResolution(), 1e5);
  dialog->findChild<QComboBox*>("magnification")->setCurrentText("10");
  dialog->accept();
  ASSERT_EQ(store.Magnifications().Count(), 1);
  EXPECT_DOUBLE_EQ(store.Magnifications().entries[0].resolution, 1e5);
  EXPECT_EQ(store.Magnifications().entries[0].unit, "kl");
}

TEST_F(OptionsShellTest, ATypedMagnificationIsNotCompletedToAListedOne) {
  // Typed as a user types, into the box with the keyboard's focus.
  const auto type = [](QComboBox& box, const char* text) {
    // Key events and completion depend on the box having the focus, which takes a window that is
    // shown and active.
    box.window()->show();
    box.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.window()));
    box.lineEdit()->clear();
    box.lineEdit()->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(box.lineEdit(), text);
  };
  Start();
  Open();
  CalibrationDialog* dialog = OpenCalibration();
  ASSERT_TRUE(dialog);
  type(*dialog->findChild<QComboBox*>("magnification"), "2");  // "20X" is listed, but this is 2X
  dialog->SetMeasuredLine({0, 0}, {300, 400});
  dialog->findChild<QLineEdit*>("length")->setText("100");
  dialog->accept();
  OptionsStore& store = shell->Service<OptionsStore>();
  ASSERT_EQ(store.Magnifications().Count(), 1);
  EXPECT_EQ(store.Magnifications().entries[0].name, "2X");

  MagnificationTable table = store.Magnifications();
  // The editor changes entry 0 of the local table when it is accepted; the store's own table is
  // not involved.
  MagnificationEditor editor(nullptr, table, 0, store.Units());
  type(*editor.findChild<QComboBox*>("magnification"), "1");  // not "10X"
  static_cast<QDialog&>(editor).accept();
  EXPECT_EQ(table.entries[0].name, "1X");
}

// A magnification carries the symbol of the unit it was calibrated in, and choosing it makes that
// unit current. An empty or unknown symbol leaves the current unit as it is, so the pixel stays
// while 10X is current.
TEST_F(OptionsShellTest, ChoosingAMagnificationShowsLengthsInItsUnit) {
  Start();
  OptionsStore& store = shell->Service<OptionsStore>();
  MagnificationTable table;
  table.Add({"4X", 1e5, "mm"});
  table.Add({"10X", 2.5e5, ""});  // current, and names no unit
  table.Add({"40X", 1e6, "fur"});
  table.SetCurrent(1);
  store.SetMagnifications(table);
  EXPECT_EQ(store.Units().currentUnit, kPixelUnit);
  store.SetCurrentMagnification(0);
  EXPECT_EQ(store.Units().currentUnit, 3);
  store.SetCurrentMagnification(2);  // no such unit: the unit stays
  EXPECT_EQ(store.Units().currentUnit, 3);
}

TEST_F(OptionsShellTest, AFullTableIsReportedAndTheStillIsCalibratedAllTheSame) {
  Start();
  ImageWindow& window = Open();
  OptionsStore& store = shell->Service<OptionsStore>();
  MagnificationTable full;
  // Fills the table to its last place with distinct names, so that Spare can neither be added nor
  // replace an entry of the same name.
  for (int i = 0; i < kMagnificationCount; ++i) full.Add({QString::number(i), 1e6, "um"});
  store.SetMagnifications(full);
  CalibrationDialog* dialog = OpenCalibration();
  ASSERT_TRUE(dialog);
  dialog->SetMeasuredLine({0, 0}, {300, 400});
  dialog->findChild<QLineEdit*>("length")->setText("100");
  dialog->findChild<QComboBox*>("magnification")->setCurrentText("Spare");
  dialogs.Press("OK");
  dialog->accept();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_magtablefull")});
  EXPECT_FALSE(FindCalibration());
  // The refused entry leaves the table exactly as it was, but the resolution still reaches the
  // picture and the dialog closes.
  EXPECT_EQ(store.Magnifications(), full);
  EXPECT_DOUBLE_EQ(window.Document()->Resolution(), 5e6);
}

// A calibration can be applied directly to a still, so its dialog offers Apply and its document
// gets the resolution. For a SER file the calibration is just stored as a magnification and the
// document stays at 0.
TEST_F(OptionsShellTest, OnlyStillsAreCalibratedAtOnceAndAViewHasOneCalibrationAtATime) {
  Start();
  const struct {
    FrameKind kind;
    bool still;
  } cases[] = {
      {FrameKind::Image, true}, {FrameKind::LiveStitch, true}, {FrameKind::LiveEdf, true}, {FrameKind::SerFile, false}};
  const QDialog other(shell->MainWindow());
  ASSERT_TRUE(shell->MainWindow()->findChildren<CalibrationDialog*>().isEmpty()) << "another dialog is no calibration";
  int named = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    auto* window = dynamic_cast<ImageWindow*>(
        shell->OpenImageWindow({.image = Share(ImageDib::Create(400, 300, {24})), .kind = c.kind}));
    ASSERT_TRUE(window);
    QCoreApplication::processEvents();
    RunCommand("setup.calibrate");
    // The second run must bring back the open dialog and not make another one.
    RunCommand("setup.calibrate");
    const QList<CalibrationDialog*> open = shell->MainWindow()->findChildren<CalibrationDialog*>();
    // Dialogs of earlier rows may still be children of the main window, so the visible ones are
    // counted and not the whole list.
    ASSERT_EQ(std::ranges::count_if(open, [](const CalibrationDialog* one) { return one->isVisible(); }), 1);
    CalibrationDialog* dialog = FindCalibration();
    dialog->SetMeasuredLine({0, 0}, {300, 400});
    dialog->findChild<QLineEdit*>("length")->setText("100");
    // A fresh number for each kind of frame gives each calibration a name of its own, so the
    // table's count at the end equals the number of rounds.
    dialog->findChild<QComboBox*>("magnification")->setCurrentText(QString::number(++named));
    EXPECT_EQ(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->isVisibleTo(dialog), c.still);
    dialog->accept();
    QCoreApplication::processEvents();
    EXPECT_FALSE(FindCalibration());
    EXPECT_EQ(window->Document()->Resolution(), c.still ? 5e6 : 0);
  }
  EXPECT_EQ(shell->Service<OptionsStore>().Magnifications().Count(), named) << "each calibration is kept";
}

// A choice from the end style menu changes the line on the canvas and is stored straight away,
// without waiting for the dialog to be accepted.
TEST_F(OptionsShellTest, TheCalibrationLineEndsInTheChosenStyle) {
  kCalibrationEndStyle.Set(0);
  Start();
  ImageWindow& window = Open();
  CalibrationDialog* dialog = OpenCalibration();
  ASSERT_TRUE(dialog);
  const auto line = std::dynamic_pointer_cast<CalibrationLine>(window.Canvas().Tool());
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->barEnds);
  const QList<QAction*> styles = dialog->findChild<QPushButton*>("endpoint")->menu()->actions();
  ASSERT_EQ(styles.size(), 2);
  styles[1]->trigger();
  EXPECT_TRUE(line->barEnds);
  EXPECT_EQ(kCalibrationEndStyle.Get(), 1);
  EXPECT_TRUE(styles[1]->isChecked());
  dialog->reject();
}

// A press near one end of the line takes hold of that end and leaves the other in place; a press
// elsewhere starts a new line. The changed callback reports both ends after a change.
TEST_F(OptionsShellTest, TheEndsOfTheCalibrationLineAreTakenAndMovedOneByOne) {
  CalibrationLine line;
  QLineF measured;
  line.changed = [&measured](QPointF from, QPointF to) { measured = {from, to}; };
  const auto drag = [&line](QPointF from, QPointF to, Zoom zoom = {1, 1}) {
    line.Press({.image = from, .zoom = zoom, .button = Qt::LeftButton});
    line.Drag({.image = (from + to) / 2, .zoom = zoom});
    line.Release({.image = to, .zoom = zoom});
  };
  drag({10, 10}, {110, 10});
  EXPECT_EQ(measured, QLineF(10, 10, 110, 10));
  drag({114, 12}, {310, 10});  // within reach of the end: the end moves
  EXPECT_EQ(measured, QLineF(10, 10, 310, 10));
  // The start goes to (10, 410) while the end stays at (310, 10). That is 300 across and 400 down,
  // so the length is 500.
  drag({8, 11}, {10, 410});  // the start moves
  EXPECT_DOUBLE_EQ(measured.length(), 500);
  EXPECT_TRUE(line.Hover({.image = {311, 11}, .zoom = {1, 1}}));
  EXPECT_FALSE(line.Hover({.image = {200, 200}, .zoom = {1, 1}}));
  drag({314, 10}, {320, 10}, {4, 1});  // 4 image pixels are 16 on the screen at 400 %: a new line
  EXPECT_EQ(measured, QLineF(314, 10, 320, 10));
}

// Paints the same 50 pixel line in the middle and at two edges of an image and compares how much
// was drawn.
TEST_F(OptionsShellTest, TheCalibrationLinesLabelStaysInSightAtTheEdges) {
  CalibrationLine line;
  line.label = "66.667 pixels, 5.000 mm";
  const auto paint = [&line](QPointF from, QPointF to) {
    line.Press({.image = from, .zoom = {1, 1}, .button = Qt::LeftButton});
    line.Release({.image = to, .zoom = {1, 1}});
    QImage image(600, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    line.Paint(painter, {.imageSize = {600, 100}, .zoom = {1, 1}, .visible = image.rect()});
    painter.end();
    // Counts the pixels that are no longer black. A label cut off by the edge would leave fewer of
    // them than the one in the middle.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) != QColor(Qt::black).rgb();
    }
    return drawn;
  };
  const int middle = paint({100, 50}, {150, 50});
  EXPECT_EQ(paint({545, 50}, {595, 50}), middle) << "at the right edge";
  EXPECT_EQ(paint({100, 8}, {150, 8}), middle) << "at the top edge";
}

// Opening the calibration lends its window a tool of its own, and closing it gives back the tool
// and the selection from before. The second window is the active one, so the first keeps no tool.
TEST_F(OptionsShellTest, TheCalibrationLineIsDrawnOnItsWindowWhileTheDialogIsOpen) {
  Start();
  ImageWindow& other = Open();
  ImageWindow& window = Open();
  RunCommand("tool.select");
  window.SetSelection({5, 5, 20, 20});
  CalibrationDialog* dialog = OpenCalibration();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(std::dynamic_pointer_cast<CalibrationLine>(window.Canvas().Tool()));
  EXPECT_FALSE(other.Canvas().Tool()) << "another window pans";
  EXPECT_FALSE(shell->Commands().Find("tool.calibrate")) << "the line has a meaning only while its dialog is open";

  // The drag takes whole view pixels, so the ends are rounded and the line is only about 200
  // pixels long: 120 across and 160 down. Over 100 micrometres this is 2e6 pixels per metre, with
  // the tolerance taking up the rounding.
  const QPointF from = window.Canvas().View().ToView(QPointF(10, 10));
  const QPointF to = window.Canvas().View().ToView(QPointF(130, 170));
  DragOnView(window.Canvas(), from.toPoint(), to.toPoint());
  dialog->findChild<QLineEdit*>("length")->setText("100");  // micrometres, over about 200 pixels
  EXPECT_NEAR(dialog->ComputeResolution(), 2e6, 0.05e6);

  dialog->reject();
  QCoreApplication::processEvents();
  EXPECT_EQ(shell->ActiveTool(), "select");
  EXPECT_FALSE(std::dynamic_pointer_cast<CalibrationLine>(window.Canvas().Tool()));
  EXPECT_EQ(window.Selection(), QRect(5, 5, 20, 20)) << "only the user's choice of a tool starts afresh";
}

TEST_F(OptionsShellTest, TheMagnificationButtonsFollowTheListAndItsSelection) {
  // Finds a button by its caption as PlainText gives it. A caption that matches nothing is
  // reported as a failure, so a renamed button cannot pass for a disabled one.
  const auto enabled = [](QDialog& dialog, const QString& text) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (PlainText(button->text()) == text) return button->isEnabled();
    }
    ADD_FAILURE() << text.toStdString();
    return false;
  };
  const UnitTable units = UnitTable::BuiltIn();
  MagnificationDialog empty(nullptr, {}, units);
  EXPECT_FALSE(enabled(empty, "Clear All"));
  EXPECT_FALSE(enabled(empty, "Export"));

  MagnificationTable table;
  table.Add({"4X", 1e5, "um"});
  table.Add({"10X", 2.5e5, "um"});
  MagnificationDialog dialog(nullptr, table, units);
  EXPECT_TRUE(enabled(dialog, "Clear All"));
  EXPECT_TRUE(enabled(dialog, "Export"));
  EXPECT_FALSE(enabled(dialog, "Delete"));
  auto* list = dialog.findChild<QTreeWidget*>();
  list->setCurrentItem(list->topLevelItem(0));
  EXPECT_TRUE(enabled(dialog, "Delete"));
  // The first row has nowhere to go up to, whereas Down has a row below it.
  EXPECT_FALSE(enabled(dialog, "Up"));
  EXPECT_TRUE(enabled(dialog, "Down"));
  // The selected row alone is copied. The figure is the stored 1e5 pixels per metre, as the pixel
  // is the current unit here, and not the 0.1 per micrometre of the entry's own unit.
  EXPECT_EQ(RowsAsText(*list), "4X\t100000.00");  // what Ctrl+C copies
}

// The current magnification is kept as an index, which has to be moved along whenever rows before
// it are deleted or swapped. Deleting 4X, for instance, takes 20X from index 2 to 1.
TEST_F(OptionsShellTest, TheCurrentMagnificationStaysTheSameWhenOtherRowsAreDeletedOrMoved) {
  MagnificationTable table;
  for (const char* name : {"4X", "10X", "20X", "40X"}) table.Add({name, 1e5, "um"});
  table.SetCurrent(2);  // 20X
  MagnificationDialog dialog(nullptr, table, UnitTable::BuiltIn());
  auto* list = dialog.findChild<QTreeWidget*>();
  // Reads the name through the table's own current entry; an empty string stands for no current
  // entry.
  const auto current = [&dialog] {
    const MagnificationEntry* entry = dialog.Table().Current();
    return entry ? entry->name : QString();
  };
  const auto select = [list](int row) { list->setCurrentItem(list->topLevelItem(row)); };
  // The steps run on one dialog, each starting from the list that the step before it left, so they
  // cannot be reordered or taken out singly.
  struct Step {
    int row;
    const char* button;
    const char* current;
  };
  // 4X 10X [20X] 40X
  for (const Step& step : {Step{0, "Delete", "20X"},  // 10X [20X] 40X
                           Step{1, "Up", "20X"},      // [20X] 10X 40X
                           Step{1, "Up", "20X"},      // 10X [20X] 40X
                           Step{1, "Down", "20X"},    // 10X 40X [20X]
                           Step{2, "Delete", "40X"},  // the current one goes: the last left takes over
                           Step{0, "Delete", "40X"}}) {
    select(step.row);
    // Deleting asks for confirmation and moving does not. An answer lined up for a move would be
    // left over for a later dialog.
    if (QByteArrayView(step.button) == "Delete") dialogs.Press("Yes");
    ASSERT_TRUE(ClickButton(dialog, step.button)) << step.button;
    EXPECT_EQ(current(), step.current) << step.button << " " << step.row;
  }
}

TEST_F(OptionsShellTest, AnImportKeepsTheCurrentEntryAndADamagedOneKeepsTheList) {
  MagnificationTable table;
  table.Add({"4X", 1e5, "um"});
  table.Add({"10X", 2.5e5, "um"});  // current
  MagnificationDialog dialog(nullptr, table, UnitTable::BuiltIn());
  QByteArray damaged = WriteMagnificationFile(table, 0);
  // A single changed bit makes the file unreadable, and the refusal must come before the list is
  // touched.
  damaged[70] = damaged[70] ^ 1;
  dialogs.Press("OK");
  dialog.Import(WriteTempFile("damaged.magn", damaged));
  EXPECT_EQ(dialogs.Messages().size(), 1);
  EXPECT_EQ(dialog.Table(), table);

  MagnificationTable other;
  for (const char* name : {"20X", "40X", "100X"}) other.Add({name, 1e6, "um"});
  dialog.Import(WriteTempFile("other.magn", WriteMagnificationFile(other, 0)));
  // An import replaces the entries but keeps the index in use. Index 1 was 10X before and stands
  // for 40X afterwards.
  EXPECT_EQ(dialog.Table().entries, other.entries);
  EXPECT_EQ(dialog.Table().current, 1);  // the file's index 0 is not taken
  EXPECT_EQ(dialog.findChild<QTreeWidget*>()->topLevelItemCount(), 3);
}

TEST_F(OptionsShellTest, OneUnitIsAlwaysCurrentInTheUnitList) {
  UnitDialog dialog(nullptr, UnitTable::BuiltIn());
  auto* list = dialog.findChild<QTreeWidget*>();
  // The row whose box is clicked stays the same item: the list is still at work on it once it has told of the click.
  constexpr int kMark = Qt::UserRole + 1;
  // Data under a role of the test's own marks the item. Were the row rebuilt during the click, the
  // new item would lack the mark.
  list->topLevelItem(4)->setData(0, kMark, true);
  list->topLevelItem(4)->setCheckState(1, Qt::Checked);
  EXPECT_EQ(dialog.Units().currentUnit, 4);
  EXPECT_EQ(list->topLevelItem(0)->checkState(1), Qt::Unchecked);
  EXPECT_TRUE(list->topLevelItem(4)->data(0, kMark).toBool());
  // Taking the tick off the current unit puts it back, because there must be one current unit;
  // another is chosen by ticking that one.
  list->topLevelItem(4)->setCheckState(1, Qt::Unchecked);
  EXPECT_EQ(dialog.Units().currentUnit, 4);
  EXPECT_EQ(list->topLevelItem(4)->checkState(1), Qt::Checked);
  EXPECT_TRUE(list->topLevelItem(4)->data(0, kMark).toBool());
}

// Deletes a user unit by real mouse clicks and checks the current unit, the ticks, the selection
// and the picture on the screen.
TEST_F(OptionsShellTest, ADeletedUnitLeavesItsUnitCurrentOrThePixelAndTheScreenShowsIt) {
  UnitTable three = UnitTable::BuiltIn();
  for (const auto& [name, symbol, ratio] :
       {std::tuple{"Deca", "dc", 10.0}, {"Hecto", "hc", 100.0}, {"Kilo", "kl", 1e3}})
    ASSERT_TRUE(three.AddUserUnit(name, symbol, ratio));
  UnitTable one = UnitTable::BuiltIn();
  ASSERT_TRUE(one.AddUserUnit("Deca", "dc", 10));
  // What the list's window shows on the screen, and what the list holds, drawn afresh.
  const auto shown = [](QWidget& widget) {
    const QPoint at = widget.mapTo(widget.window(), QPoint());
    return widget.screen()
        ->grabWindow(widget.window()->winId(), at.x(), at.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  const auto drawn = [](QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); };
  const auto settle = [] {
    // Handling an event can post further ones, such as a repaint, so the queue is worked off
    // several times.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  struct Case {
    const UnitTable& units;
    int current;
    int deleted;
    int after;          ///< the row ticked once it is deleted
    QStringList names;  ///< of the user units left
  };
  for (const Case& c : {Case{one, 10, 10, kPixelUnit, {}}, Case{three, 11, 11, kPixelUnit, {"Deca", "Kilo"}},
                        Case{three, 12, 10, 11, {"Hecto", "Kilo"}}, Case{three, 10, 12, 10, {"Deca", "Hecto"}},
                        Case{three, 10, 10, kPixelUnit, {"Hecto", "Kilo"}}}) {
    // The case refers to a shared table; the copy lets each round start with its full set of user
    // units.
    UnitTable units = c.units;
    // With Kilo current at row 12, deleting row 10 moves it to row 11 and it stays current. When
    // the current row itself is deleted, the pixel takes over and not the unit that slides into
    // its place.
    units.currentUnit = c.current;
    UnitDialog dialog(nullptr, units);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* list = dialog.findChild<QTreeWidget*>();
    QPushButton* remove = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (button->text() == Tr("ids_delete")) remove = button;
    }
    ASSERT_TRUE(remove);
    // The click goes to the viewport, where an item view takes its mouse events, at the middle of
    // the row to be deleted.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(c.deleted, 0)).center());
    settle();
    ASSERT_TRUE(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    EXPECT_EQ(dialog.Units().currentUnit, c.after) << c.deleted;
    QStringList names;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
      EXPECT_EQ(list->topLevelItem(row)->checkState(1), row == c.after ? Qt::Checked : Qt::Unchecked) << row;
      if (row >= kBuiltInUnitCount) names.append(list->topLevelItem(row)->text(0));
    }
    EXPECT_EQ(names, c.names);
    // After the deletion nothing is selected. A selection that passed to the next row would let a
    // second click remove that one as well.
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_FALSE(remove->isEnabled()) << "a second click deletes nothing more";
    // Compares what stands on the screen with a fresh drawing of the same list. A repaint that was
    // left out would show the deleted row still there.
    EXPECT_EQ(shown(*list->viewport()), drawn(*list->viewport())) << c.deleted;
  }
}

TEST_F(OptionsShellTest, AUnitsRatioIsListedToSixDigitsRoundedHalfWayToTheEvenDigit) {
  UnitTable units = UnitTable::BuiltIn();
  // 0.0009765625 and 1234565 lie exactly half-way at six digits, 1.0000005 just below it as a double holds it.
  const std::pair<double, const char*> cases[] = {
      {0.0009765625, "0.000976562"}, {1234565, "1.23456e+06"}, {1234575, "1.23458e+06"}, {1.0000005, "1"}};
  for (const auto& [ratio, text] : cases) ASSERT_TRUE(units.AddUserUnit(QString::number(ratio), "u", ratio));
  UnitDialog dialog(nullptr, units);
  auto* list = dialog.findChild<QTreeWidget*>();
  // User units come after the built-in rows, so case i is at kBuiltInUnitCount + i. 1234565 drops
  // to 1.23456e+06 with its even 6, while 1234575 rises to 1.23458e+06, away from the odd 7.
  for (int i = 0; i < int(std::size(cases)); ++i)
    EXPECT_EQ(list->topLevelItem(kBuiltInUnitCount + i)->text(4), cases[i].second) << cases[i].first;
}

TEST_F(OptionsShellTest, ANewUnitCanBeConfirmedOnlyOnceItCouldBeTaken) {
  const UnitTable units = UnitTable::BuiltIn();
  AddUnitDialog dialog(nullptr, units);
  QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();  // name, symbol, ratio
  ASSERT_EQ(edits.size(), 3);
  EXPECT_FALSE(ok->isEnabled());
  // The first row is a unit that would be taken, and the others each spoil one field: a name of
  // blanks, a symbol that is empty or sixteen characters long, and a ratio that is nought,
  // followed by text, or too large.
  struct Case {
    const char* name;
    const char* symbol;
    const char* ratio;
    bool enabled;
  };
  for (const Case& c :
       {Case{"Decimetre", "dm", "10", true}, Case{"  ", "dm", "10", false}, Case{"Decimetre", "", "10", false},
        Case{"Decimetre", "0123456789abcdef", "10", false}, Case{"Decimetre", "dm", "0", false},
        Case{"Decimetre", "dm", "10 dm", false}, Case{"Decimetre", "dm", "1e36", false}}) {
    edits[0]->setText(c.name);
    edits[1]->setText(c.symbol);
    edits[2]->setText(c.ratio);
    EXPECT_EQ(ok->isEnabled(), c.enabled) << c.name << " " << c.symbol << " " << c.ratio;
  }
}

// A spacing in pixels is kept in value, and one in a length in spacing, in metres and with the
// kPhysical flag. 50 micrometres thus give value 0 and spacing 5e-5. Pixels must be whole and from
// 2 to 32767.
TEST_F(OptionsShellTest, ADividedGridIsSpacedInPixelsOrInALength) {
  UnitTable units = UnitTable::BuiltIn();
  units.currentUnit = 4;  // micrometres
  struct Case {
    int unit;
    QString typed;
    std::optional<GuideLine> grid;  ///< nothing: refused with this message
    QString message = {};
  };
  const Case cases[] = {
      {4, "50", GuideLine{GuideLine::kGrid | GuideLine::kPhysical, 0, 5e-5}},
      {0, "100", GuideLine{GuideLine::kGrid, 100, 0}},
      {0, "2", GuideLine{GuideLine::kGrid, 2, 0}},
      {0, "1", std::nullopt, "The value is out of range."},
      {0, "32768", std::nullopt, "The value is out of range."},
      {0, "2.5", std::nullopt, "The value is out of range."},
      {4, "5 um", std::nullopt, "Enter a valid value."},
      {4, "-5", std::nullopt, "The value is out of range."},
  };
  for (const Case& c : cases) {
    DivideDialog dialog(nullptr, units, false);
    auto* combo = dialog.findChild<QComboBox*>();
    EXPECT_EQ(combo->currentIndex(), 4);  // the current unit; item i is unit i
    combo->setCurrentIndex(c.unit);
    dialog.findChild<QLineEdit*>()->setText(c.typed);
    // An answer is lined up just for the rows that are refused, since an accepted one shows no
    // message to use it up.
    if (!c.grid) dialogs.Press("OK");
    dialog.accept();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.grid.has_value()) << c.typed;
    if (c.grid) {
      EXPECT_EQ(dialog.Grid().flags, c.grid->flags) << c.typed;
      EXPECT_EQ(dialog.Grid().value, c.grid->value) << c.typed;
      EXPECT_DOUBLE_EQ(dialog.Grid().spacing, c.grid->spacing) << c.typed;
    } else {
      ASSERT_FALSE(dialogs.Messages().isEmpty());
      EXPECT_EQ(dialogs.Messages().last(), c.message) << c.typed;
    }
  }
  DivideDialog pixels(nullptr, units, true);  // uncalibrated: the pixel alone
  EXPECT_EQ(pixels.findChild<QComboBox*>()->count(), 1);
}

TEST_F(OptionsShellTest, AnUncalibratedGridKeepsWhatIsTypedForOkToRefuse) {
  // Dropping the point or the minus as it is typed would make 12.5 a grid of 125 pixels, and -40 one of 40.
  const UnitTable units = UnitTable::BuiltIn();
  const struct {
    const char* typed;
    const char* message;  ///< none: accepted
  } cases[] = {
      {"40", nullptr},           {"2", nullptr},          {"32767", nullptr},          {"12.5", "ids_outofrange"},
      {"-40", "ids_outofrange"}, {"1", "ids_outofrange"}, {"32768", "ids_outofrange"}, {"4O", "ids_inputv"},
      {"abc", "ids_inputv"}};
  for (const auto& [typed, message] : cases) {
    SCOPED_TRACE(typed);
    DivideDialog dialog(nullptr, units, true);
    auto* edit = dialog.findChild<QLineEdit*>();
    QTest::keyClicks(edit, typed);
    EXPECT_EQ(edit->text(), QString(typed));
    if (message) dialogs.Press("OK");
    dialog.accept();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, message == nullptr);
    if (message) {
      EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), Tr(message));
      // A refused text leaves the dialog's grid as a newly made GuideLine and lets no part of the
      // number through.
      EXPECT_EQ(dialog.Grid().value, GuideLine().value);
    } else {
      EXPECT_EQ(dialog.Grid().value, QString(typed).toInt());
    }
  }
  // Through the view's command: the grid kept stays as it was.
  Start();
  Open();
  // The handler runs while RunCommand waits in the modal dialog, so it must be set before the
  // command and has to close the dialog itself.
  dialogs.Then([](QDialog& dialog) {
    QTest::keyClicks(dialog.findChild<QLineEdit*>(), "40");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
  });
  RunCommand("grid.divide");
  const QByteArray kept = kGuideLinesSetting.Get();
  ASSERT_EQ(DecodeGuideLines(kept).value_or(std::vector<GuideLine>{}).size(), 1u);
  // The click on OK is refused and brings up a message while this handler is still running; the
  // press lined up after it answers that message. The dialog is still open then, so the handler
  // has to reject it to let the command return.
  dialogs.Then([](QDialog& dialog) {
    QTest::keyClicks(dialog.findChild<QLineEdit*>(), "12.5");
    EXPECT_TRUE(ClickButton(dialog, "OK"));
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
  });
  dialogs.Press("OK");
  RunCommand("grid.divide");
  EXPECT_EQ(kGuideLinesSetting.Get(), kept);
  EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), Tr("ids_outofrange"));
}

TEST_F(OptionsShellTest, TheChosenUnitShowsInTheStatusBarAndLasts) {
  Start();
  ImageWindow& window = Open();
  window.Document()->SetResolution(4e6);
  shell->Service<OptionsStore>().SetCurrentUnit(4);
  EXPECT_EQ(StatusText(StatusField::Unit), "Micrometre");
  EXPECT_EQ(StatusText(StatusField::Resolution), "4.00 px/µm");
  // The new resolution has changed the document, and the flag is cleared so that the restart meets
  // no unsaved picture. The unit itself is kept by the store, not by the picture.
  window.Document()->SetModified(false);
  Start();
  EXPECT_EQ(shell->Service<OptionsStore>().Units().currentUnit, 4);
}

TEST_F(OptionsShellTest, GuideLinesAreMergedIntoTheImageAndUndone) {
  Start();
  ImageWindow& window = Open();
  const auto grid = window.Canvas().FindOverlay<GridOverlay>();
  ASSERT_TRUE(grid);
  grid->SetMode(GridMode::Manual);
  // The -1 says that a new line is dropped and no existing one moved; the boolean tells a vertical
  // line from a horizontal one. Column 500 lies outside the width of 400, so the second call adds
  // nothing.
  grid->EndDrag(10, false, -1, {400, 300});  // a horizontal line dropped ten rows below the top
  grid->EndDrag(500, true, -1, {400, 300});  // beyond the picture: nothing
  ASSERT_EQ(grid->Lines().size(), 1u);
  EXPECT_EQ(grid->Mode(), GridMode::Manual);

  RunCommand("grid.merge");
  const DocumentPtr& document = window.Document();
  // Byte 2 is the red of the row's first pixel, as 24-bit pixels are stored blue, green, red. Row
  // 11 shows that the merged line is one pixel thick.
  EXPECT_EQ(document->Image()->Row(10)[2], 255);
  EXPECT_EQ(document->Image()->Row(11)[2], 0);
  document->Undo();
  EXPECT_EQ(document->Image()->Row(10)[2], 0);

  // The lines are kept for the next window.
  Start();
  ImageWindow& next = Open();
  EXPECT_EQ(next.Canvas().FindOverlay<GridOverlay>()->Lines().size(), 1u);
}

// A magnification file that cannot be read is renamed before anything is saved, so its contents
// remain for the user.
TEST_F(OptionsShellTest, ADamagedTableIsSetAsideAndNotOverwritten) {
  const QString path = SettingsFilePath(kMagnificationFileExtension);
  {
    // The size of a table of the newest layout, so that what is damaged is what it holds.
    constexpr qsizetype kNewestTableBytes = 106'516;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kNewestTableBytes, 'x'));
  }
  dialogs.Press("OK");
  Start();
  // The message may come once the shell is already up, so the test waits for it and does not rely
  // on Start() to have shown it.
  EXPECT_TRUE(WaitFor([this] { return dialogs.IsDone(); }));
  ASSERT_EQ(dialogs.Messages().size(), 1);
  EXPECT_TRUE(dialogs.Messages()[0].contains("damaged")) << dialogs.Messages()[0].toStdString();
  EXPECT_FALSE(QFile::exists(path));
  const QStringList setAside = FindUserDataFiles("*.damaged");
  ASSERT_EQ(setAside.size(), 1);
  Start();  // the exit writes a fresh table beside the kept one
  EXPECT_TRUE(QFile::exists(path));
  // The second start adds no other file set aside, which shows that the newly written table can be
  // read.
  EXPECT_EQ(FindUserDataFiles("*.damaged"), setAside);
}

// Guide lines are stored in full-frame pixels and shown relative to the region the camera
// delivers. The region's corner is divided by the binning: (200, 100) at a binning of 2 is (100,
// 50). Without a region the offset is nought.
TEST_F(OptionsShellTest, GuideLinesKeepTheirPlaceOnTheSensorThroughARegion) {
  kavrel::VideoGeometry geometry{.sensor = {2000, 1000}, .roi = QRect(200, 100, 800, 600)};
  EXPECT_EQ(FullFrameOffset(geometry), QPointF(200, 100));
  geometry.binning = 2;
  EXPECT_EQ(FullFrameOffset(geometry), QPointF(100, 50));
  geometry.roi = {};
  EXPECT_EQ(FullFrameOffset(geometry), QPointF());

  Start();
  GridOverlay grid(shell->Service<OptionsStore>());
  QPointF origin(100, 50);
  // The overlay asks for the origin when it needs it. Capturing by reference lets the test move
  // the region later on.
  grid.origin = [&origin] { return origin; };
  grid.SetMode(GridMode::Manual);
  grid.EndDrag(10, true, -1, {400, 300});
  ASSERT_EQ(grid.Lines().size(), 1u);
  EXPECT_EQ(grid.Lines()[0].value, 110);  // stored in full-frame pixels
  EXPECT_EQ(grid.Positions({400, 300}, 0, 1).columns, std::vector<int>{10});
  EXPECT_EQ(grid.LineAt(10, true, 1), 0);
  origin = {};  // the region is left: the line stays on the same sensor column
  EXPECT_EQ(grid.Positions({400, 300}, 0, 1).columns, std::vector<int>{110});
}

// With reticle set, the automatic mode draws a cross through the middle of the picture in a colour
// of its own; without a grid mode nothing is drawn.
TEST_F(OptionsShellTest, AnAstronomyLiveWindowCrossesThePicturesMiddleInTheReticleColourInTheAutomaticMode) {
  Start();
  GridOverlay grid(shell->Service<OptionsStore>());
  grid.reticle = true;
  kReticleColour.Set(0x00FF00);  // green, as blue, green, red from the top byte down
  kGridPixel.Set(1);
  const auto paint = [&grid] {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    grid.Paint(painter, {.imageSize = {200, 100}, .zoom = {1, 2}});
    return image;
  };
  for (const auto& [mode, crossed] : {std::pair{GridMode::Auto, true}, {GridMode::None, false}}) {
    grid.SetMode(mode);
    const QImage image = paint();
    // At half size the picture covers 100 x 50, whose middle row and column are 25 and 50.
    for (const QPoint point : {QPoint(3, 25), QPoint(97, 25), QPoint(50, 3), QPoint(50, 47)}) {
      EXPECT_EQ(image.pixel(point) == QColor(Qt::green).rgb(), crossed) << static_cast<int>(mode) << point.x();
    }
  }
}

TEST_F(OptionsShellTest, GridLinesAndTheDraggedLineAreDrawnOnThePictureAndNowhereElse) {
  Start();
  GridOverlay grid(shell->Service<OptionsStore>());
  // The blue byte stands highest in this setting, so 0x0000FF is red, which the counts below look
  // for.
  kGridColour.Set(0x0000FF);
  // A picture of 250 x 200 at 150 % covers 375 x 300 screen pixels of a larger canvas.
  const auto paint = [&grid] {
    QImage image(500, 400, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    grid.Paint(painter, {.imageSize = {250, 200}, .zoom = {3, 2}, .visible = image.rect()});
    return image;
  };
  // Counts the red pixels of an area, both its borders included.
  const auto redIn = [](const QImage& image, QRect area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) count += image.pixel(x, y) == QColor(Qt::red).rgb();
    }
    return count;
  };
  const QRect picture(0, 0, 375, 300);
  // Thicker lines are the ones that could spill over the picture's edge, so the same checks are
  // made for each width.
  for (const int width : {0, 2, 3}) {
    SCOPED_TRACE(width);
    kGridPixel.Set(width);
    grid.SetLines({{GuideLine::kGrid, 100, 0}});  // lines at 100 and 200 across, at 100 down
    const QImage image = paint();
    // At 150 % the line at 100 falls on screen pixel 150. The three points are the top and bottom
    // end of the vertical line and the right end of the horizontal one, since the picture ends at
    // column 374 and row 299.
    EXPECT_EQ(image.pixel(150, 0), QColor(Qt::red).rgb());
    EXPECT_EQ(image.pixel(150, 299), QColor(Qt::red).rgb());
    EXPECT_EQ(image.pixel(374, 150), QColor(Qt::red).rgb());
    // The two rectangles together cover the canvas outside the picture: the strip below it in full
    // width and the part to its right.
    EXPECT_EQ(redIn(image, QRect(0, 300, 500, 100)) + redIn(image, QRect(375, 0, 125, 300)), 0) << "beyond the picture";
  }
  kGridPixel.Set(0);
  grid.SetMode(GridMode::Manual);
  grid.ClearLines();
  // The line being dragged shows where a release would place it: over the picture only.
  for (const auto& [position, shown] : {std::pair{100, true}, {249, true}, {250, false}, {400, false}, {0, false}}) {
    grid.ShowDrag(position, true);
    const QImage image = paint();
    EXPECT_EQ(redIn(image, image.rect()) > 0, shown) << position;
    EXPECT_EQ(redIn(image, QRect(0, 300, 500, 100)) + redIn(image, QRect(375, 0, 125, 300)), 0) << position;
  }
}

TEST_F(OptionsShellTest, TheRulersMarkTheGuideLinesInsideThePicture) {
  Start();
  GridOverlay grid(shell->Service<OptionsStore>());
  int changes = 0;
  grid.changed = [&changes] { ++changes; };
  grid.SetLines(
      {{GuideLine::kVertical, 50, 0}, {GuideLine::kVertical, 500, 0}, {0, 20, 0}, {GuideLine::kVertical, 399, 0}});
  // Column 399 is the last of 400 and is still marked. The entry with flags 0 is a horizontal line
  // and belongs to the other ruler.
  EXPECT_EQ(grid.RulerMarks(true, 400), std::vector<int>({50, 399}));  // the one beyond the width is not marked
  EXPECT_EQ(grid.RulerMarks(false, 300), std::vector<int>{20});
  grid.SetLines({{GuideLine::kGrid, 100, 0}});
  EXPECT_TRUE(grid.RulerMarks(true, 400).empty());  // a divided grid has no lines to grab
  // The two calls of SetLines each told of a change once; reading the marks told of none.
  EXPECT_EQ(changes, 2);
}

TEST_F(OptionsShellTest, GuideLinesAreDraggedOutOfTheRulerInTheManualModeOnly) {
  Start();
  ImageWindow& window = Open();
  // At 100 % a step of one pixel on the screen is one column of the picture, so the drop lands
  // exactly on column 150.
  window.Canvas().SetZoom({1, 1});
  QCoreApplication::processEvents();
  const auto grid = window.Canvas().FindOverlay<GridOverlay>();
  ASSERT_TRUE(grid);
  Ruler* top = nullptr;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    // The window has two rulers, and the one that is wider than high is the one along the top.
    if (auto* ruler = dynamic_cast<Ruler*>(widget); ruler && ruler->width() > ruler->height()) top = ruler;
  }
  ASSERT_TRUE(top);
  // From the ruler above column 150 down into the picture.
  const auto drag = [&window, top] {
    QWidget* viewport = window.Canvas().viewport();
    // The point is taken from the picture through the screen into the ruler's own coordinates,
    // because the events are sent to the ruler even after the mouse has left it.
    const QPoint into = top->mapFromGlobal(viewport->mapToGlobal(window.Canvas().View().ToView(QPoint(150, 100))));
    QTest::mousePress(top, Qt::LeftButton, {}, {into.x(), top->height() / 2});
    QTest::mouseMove(top, into);
    QTest::mouseRelease(top, Qt::LeftButton, {}, into);
  };
  const GuideLine divided{GuideLine::kGrid, 100, 0};
  grid->SetLines({divided});
  // In these modes a drag must change neither the mode nor the divided grid, which would otherwise
  // be lost to a slip of the mouse.
  for (const GridMode mode : {GridMode::Divided, GridMode::Auto, GridMode::None}) {
    grid->SetMode(mode);
    drag();
    EXPECT_EQ(grid->Mode(), mode) << static_cast<int>(mode);
    EXPECT_EQ(grid->Lines(), std::vector<GuideLine>{divided}) << static_cast<int>(mode);
  }
  grid->SetMode(GridMode::Manual);
  drag();
  // Entering the manual mode leaves the divided grid behind, so the dragged line is the sole one.
  EXPECT_EQ(grid->Lines(), std::vector<GuideLine>({{GuideLine::kVertical, 150, 0}}));
}

TEST_F(OptionsShellTest, ARulerLeavesOutALabelThatItsEndWouldCutShort) {
  Start();
  ImageWindow& window = Open();
  window.Canvas().SetZoom({1, 1});
  QCoreApplication::processEvents();
  Ruler* top = nullptr;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (auto* ruler = dynamic_cast<Ruler*>(widget); ruler && ruler->width() > ruler->height()) top = ruler;
  }
  ASSERT_TRUE(top);
  // Whatever its length, the ruler's last column shows no part of a label: only a mark, which runs down from the top.
  const QRgb background = top->palette().window().color().rgb();
  // Each length puts the end of the ruler at another place among the labels, so going through them
  // one pixel at a time covers cuts at different points of a label.
  for (int length = 100; length <= 420; ++length) {
    top->resize(length, top->height());
    const QImage image = top->grab().toImage();
    const int last = image.width() - 1;
    // A length that ends on a mark is passed over, since the mark reaches the top pixel and would
    // be taken for a piece of a label.
    if (image.pixel(last, 0) != background) continue;
    for (int y = 2; y < image.height() / 2; ++y) {
      ASSERT_EQ(image.pixel(last, y), background) << "a label cut short at a ruler " << length << " long";
    }
  }
}

TEST_F(OptionsShellTest, AModeChosenInAnotherWindowLeavesTheSavedLines) {
  Start();
  const auto grid = Open().Canvas().FindOverlay<GridOverlay>();
  const std::vector<GuideLine> lines{{GuideLine::kVertical, 50, 0}, {0, 20, 0}};
  // Setting the lines also saves them for later windows. Changing to the automatic mode hides them
  // but leaves the saved copy as it is.
  grid->SetLines(lines);
  grid->SetMode(GridMode::Auto);  // the lines stay behind the automatic grid
  const auto other = Open().Canvas().FindOverlay<GridOverlay>();
  ASSERT_TRUE(other->Lines().empty());  // opened in the automatic mode, it has no lines of its own
  // This window has an empty list. Were its list saved on a change of mode, the other window's
  // lines would be lost; instead the manual mode reads the saved ones.
  other->SetMode(GridMode::None);
  other->SetMode(GridMode::Manual);
  EXPECT_EQ(DecodeGuideLines(kGuideLinesSetting.Get()), lines);
  // Back to the manual mode, a new window finds them.
  EXPECT_EQ(Open().Canvas().FindOverlay<GridOverlay>()->Lines(), lines);
}

TEST_F(OptionsShellTest, AWindowOpenedInAnotherModeShowsTheSavedGuideLinesInTheManualModeAndAddsToThem) {
  Start();
  const std::vector<GuideLine> lines{{GuideLine::kVertical, 50, 0}, {0, 20, 0}};
  Open().Canvas().FindOverlay<GridOverlay>()->SetLines(lines);
  // The mode is written to its setting alone, so the first window keeps its lines while the next
  // one opens in the automatic mode.
  kGridModeSetting.Set(static_cast<int>(GridMode::Auto));
  const auto grid = Open().Canvas().FindOverlay<GridOverlay>();
  ASSERT_TRUE(grid->Lines().empty());
  grid->SetMode(GridMode::Manual);
  EXPECT_EQ(grid->Lines(), lines);
  // The third line joins the two that were loaded on entering the manual mode. Saving the window's
  // list without loading first would leave one.
  grid->EndDrag(70, true, -1, {400, 300});
  EXPECT_EQ(DecodeGuideLines(kGuideLinesSetting.Get())->size(), 3u) << "the saved lines are not written over";
  // A divided grid saved is no set of lines for the manual mode.
  grid->SetLines({{GuideLine::kGrid, 100, 0}});
  grid->SetMode(GridMode::None);
  grid->SetMode(GridMode::Manual);
  EXPECT_TRUE(grid->Lines().empty());
}

TEST_F(OptionsShellTest, RemovingAllGridsKeepsTheModeAndIsOfferedWhereLinesShow) {
  Start();
  ImageWindow& window = Open();
  const auto grid = window.Canvas().FindOverlay<GridOverlay>();
  ASSERT_TRUE(grid);
  // Lines that hold a divided grid put the overlay into the divided mode, which the removal below
  // must keep while it empties both the list and the saved setting.
  grid->SetLines({{GuideLine::kGrid, 100, 0}});
  RunCommand("grid.removeall");
  EXPECT_EQ(grid->Mode(), GridMode::Divided);
  EXPECT_TRUE(grid->Lines().empty());
  EXPECT_TRUE(kGuideLinesSetting.Get().isEmpty());
  // Lines kept behind the automatic grid do not show, so there is nothing to remove.
  grid->SetLines({{GuideLine::kVertical, 50, 0}});
  grid->SetMode(GridMode::Auto);
  EXPECT_FALSE(shell->Commands().IsEnabled("grid.removeall"));
  EXPECT_EQ(grid->Mode(), GridMode::Auto);
}

TEST_F(OptionsShellTest, TheRulersMarkGuideLinesAgainInANewGridColour) {
  Start();
  ImageWindow& window = Open();
  std::vector<Ruler*> rulers;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (auto* ruler = dynamic_cast<Ruler*>(widget)) rulers.push_back(ruler);
  }
  ASSERT_EQ(rulers.size(), 2u);
  // Lets the paints left over from opening the window pass, so that those counted later come from
  // the new colour.
  QTest::qWait(50);
  struct PaintCounter : QObject {
    int paints = 0;
    // Returning false passes the event on, so the ruler still paints itself.
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  };
  // A QObject can be neither copied nor moved, and the rulers hold its address as their filter;
  // behind pointers the counters stay in place when the vector grows.
  std::vector<std::unique_ptr<PaintCounter>> counters;
  for (Ruler* ruler : rulers) {
    counters.push_back(std::make_unique<PaintCounter>());
    ruler->installEventFilter(counters.back().get());
  }
  kGridColour.Set(0x00FF00);
  QTest::qWait(50);
  for (const auto& counter : counters) EXPECT_GT(counter->paints, 0);
}

// The image keeps its density in whole dots per metre. 300 DPI are 300 / 0.0254 = 11811.02, stored
// as 11811, and reading that back rounds to 300 again.
TEST_F(OptionsShellTest, TheDpiIsSetBothWaysAndUndone) {
  Start();
  ImageWindow& window = Open();
  const DocumentPtr& document = window.Document();
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QSpinBox*>()->setValue(300);
    dialog.accept();
  });
  RunCommand("image.dpi");
  EXPECT_EQ(document->Image()->Density(), QSize(11811, 11811));
  EXPECT_EQ(DotsPerInch(document->Image()->Density()), 300);
  EXPECT_TRUE(document->IsImageModified());
  document->Undo();
  EXPECT_EQ(document->Image()->Density(), QSize(0, 0));

  // A density is kept in dots per metre as a whole number, which the largest DPI must not pass.
  for (const auto& [dpi, perMetre] :
       {std::pair{kMaxDpi, 2'147'483'622}, {std::numeric_limits<int>::max(), 2'147'483'622}, {-5, 0}}) {
    // One DPI is about 39.37 dots per metre, so one step above kMaxDpi would pass 2,147,483,647,
    // the most an int holds. Larger inputs are held to the maximum and negative ones become 0.
    EXPECT_EQ(DensityOfDpi(dpi), QSize(perMetre, perMetre)) << dpi;
  }
  EXPECT_EQ(DotsPerInch(DensityOfDpi(kMaxDpi)), kMaxDpi);
  DpiDialog dialog(nullptr, 72);
  auto* box = dialog.findChild<QSpinBox*>();
  EXPECT_EQ(box->maximum(), kMaxDpi);
  // A plain box would keep 5454608 of the 54546085 typed, and set it.
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, "54546085");
  dialogs.Press("OK");
  dialog.accept();
  EXPECT_EQ(dialogs.Messages().value(0), Tr("ids_intminmax", 0, kMaxDpi));
  EXPECT_EQ(dialog.result(), QDialog::Rejected) << "nothing is kept";
  // The dialog still reports the 72 it was opened with and not a part of the number typed.
  EXPECT_EQ(dialog.Dpi(), 72);
}

TEST_F(OptionsShellTest, TheAngleUnitIsChosenAndLasts) {
  EXPECT_EQ(AngleUnitCaption(1), QString::fromUtf8("Degree (\u00b0)"));
  Start();
  // This handler works inside RunCommand, so the store and the setting are looked at after the
  // command has returned.
  dialogs.Then([](QDialog& dialog) {
    auto* combo = dialog.findChild<QComboBox*>();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), 1);  // degrees at first
    combo->setCurrentIndex(0);
    dialog.findChild<QCheckBox*>()->setChecked(true);
    dialog.accept();
  });
  RunCommand("setup.angleunit");
  EXPECT_EQ(shell->Service<OptionsStore>().Units().angleUnit, 0);
  EXPECT_TRUE(kShowAllAngles.Get());
  Start();
  EXPECT_EQ(shell->Service<OptionsStore>().Units().angleUnit, 0);
}

// The pages differ between the two modes, yet grid.settings opens on Grids in both, even where
// Target stands before it.
TEST_F(OptionsShellTest, ThePreferencesKeepTheOrderOfTheirEditionAndOpenOnTheGrids) {
  for (const bool astronomy : {false, true}) {
    // The mode is set before the start and stays for the rest of the test, which is why the
    // astronomy round comes second.
    if (astronomy) UseAstronomyMode();
    Start();
    QStringList titles;
    QString current;
    dialogs.Then([&](QDialog& dialog) {
      auto* list = dialog.findChild<QListWidget*>();
      // The titles are copied out while the dialog exists, since its widgets are gone once the
      // command has returned.
      for (int row = 0; row < list->count(); ++row) titles << list->item(row)->text();
      current = list->currentItem()->text();
      EXPECT_GE(list->height(), list->count() * list->sizeHintForRow(0));  // no title scrolled away
      dialog.reject();
    });
    RunCommand("grid.settings");
    EXPECT_EQ(current, "Grids");
    EXPECT_EQ(titles,
              astronomy ? QStringList({"Target", "Grids", "Miscellaneous"}) : QStringList({"Grids", "Miscellaneous"}));
  }
}

TEST_F(OptionsShellTest, ThePreferencesKeepTheirChangesUntilOkOrApplyAndCancelForgetsThem) {
  Start();
  kGridPixel.Set(0);
  kCaptureWithGrid.Set(false);
  // The second combo box of the dialog holds the line width. Its items 0, 1 and 2 stand for the
  // stored widths 0, 2 and 3, so item 1 is kept as 2 below.
  const auto widthOf = [](QDialog& dialog) { return dialog.findChildren<QComboBox*>().at(1); };
  const auto applyOf = [](QDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
  };
  dialogs.Then([&](QDialog& dialog) {
    QPushButton* apply = applyOf(dialog);
    EXPECT_FALSE(apply->isEnabled());
    widthOf(dialog)->setCurrentIndex(2);
    EXPECT_EQ(kGridPixel.Get(), 0);  // held by the sheet
    EXPECT_TRUE(apply->isEnabled());
    // Apply follows the difference from what is stored and not the fact that something was
    // touched, so going back to the stored width disables it.
    widthOf(dialog)->setCurrentIndex(0);  // back to what is kept
    EXPECT_FALSE(apply->isEnabled());
    widthOf(dialog)->setCurrentIndex(1);
    apply->click();
    EXPECT_EQ(kGridPixel.Get(), 2);
    EXPECT_FALSE(apply->isEnabled());
    // Both changes are made after Apply and before the dialog is rejected, so neither may reach
    // the settings.
    widthOf(dialog)->setCurrentIndex(2);
    dialog.findChild<QCheckBox*>()->setChecked(true);
    dialog.reject();
  });
  RunCommand("grid.settings");
  EXPECT_EQ(kGridPixel.Get(), 2);  // only what Apply kept
  EXPECT_FALSE(kCaptureWithGrid.Get());

  dialogs.Then([&](QDialog& dialog) {
    EXPECT_EQ(widthOf(dialog)->currentIndex(), 1);
    widthOf(dialog)->setCurrentIndex(2);
    dialog.findChild<QCheckBox*>()->setChecked(true);
    ClickButton(dialog, "OK");
  });
  RunCommand("grid.settings");
  EXPECT_EQ(kGridPixel.Get(), 3);
  EXPECT_TRUE(kCaptureWithGrid.Get());
}

TEST_F(OptionsShellTest, TargetsAreAddedOnceInTheirExactLettersAndMoved) {
  UseAstronomyMode();
  Start();
  // Makes a handler for the dialog that asks for a name. The text is captured by value, because
  // the handler runs later, when the local arguments are gone. It also checks that a name of
  // blanks cannot be confirmed.
  const auto name = [](const QString& typed) {
    return [typed](QDialog& dialog) {
      auto* edit = dialog.findChild<QLineEdit*>();
      edit->setText("   ");
      EXPECT_FALSE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
      edit->setText(typed);
      dialog.accept();
    };
  };
  QStringList shown;
  // This handler drives the sheet, and each click on Add opens a dialog that takes the next answer
  // in line. The first Add uses Moon and the OK for its refusal, the second uses moon.
  dialogs.Then([&](QDialog& dialog) {
    ClickButton(dialog, "Add");
    ClickButton(dialog, "Add");
    NamedListEditor* editor = nullptr;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
      if (auto* found = dynamic_cast<NamedListEditor*>(widget)) editor = found;
    }
    ASSERT_TRUE(editor);
    QTreeWidget* list = editor->List();
    // The list starts with ten targets, so the added one is row 10, and one step up makes it row
    // 9.
    list->setCurrentItem(list->topLevelItem(10));
    ClickButton(dialog, "Up");
    for (int row = 0; row < list->topLevelItemCount(); ++row) shown << list->topLevelItem(row)->text(1);
    dialog.accept();  // OK keeps the copy that the page edited
  });
  dialogs.Then(name("Moon"));
  dialogs.Press("OK");  // "Moon" is in the list already
  dialogs.Then(name("moon"));
  shell->Hooks().showPreferences("target");
  EXPECT_TRUE(dialogs.IsDone());
  ASSERT_EQ(dialogs.Messages().size(), 1);
  EXPECT_EQ(dialogs.Messages()[0], "The target Moon is in the list already.");
  const QStringList& targets = shell->Service<OptionsStore>().Targets();
  ASSERT_EQ(targets.size(), 11);
  // Letter case counts when names are compared, so moon is taken beside Moon, and it is stored as
  // it was typed.
  EXPECT_EQ(targets[9], "moon");  // moved up past Pluto
  EXPECT_EQ(shown, targets);
  Start();
  EXPECT_EQ(shell->Service<OptionsStore>().Targets()[9], "moon");
}

// The store notices that the target file was changed since it was read. It then refuses to save
// over it and takes over the other copy's targets, from which the user goes on.
TEST_F(OptionsShellTest, ATargetChangeRefusedOverWhatAnotherCopySavedGoesOnFromTheirTargets) {
  UseAstronomyMode();
  Start();
  const auto name = [](const QString& typed) {
    return [typed](QDialog& dialog) {
      dialog.findChild<QLineEdit*>()->setText(typed);
      dialog.accept();
    };
  };
  QStringList shown;
  dialogs.Then([&](QDialog& dialog) {
    // A second store on the same files plays the other running copy. It saves Io while the sheet
    // is open, so the Apply that follows meets a changed file.
    OptionsStore other;
    other.SetTargets(other.Targets() + QStringList{"Io"});
    ClickButton(dialog, "Add");
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
    NamedListEditor* editor = nullptr;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
      if (auto* found = dynamic_cast<NamedListEditor*>(widget)) editor = found;
    }
    ASSERT_TRUE(editor);
    // The rows are read after the refusal, when the page should show Io and no longer the Europa
    // that could not be saved.
    const QTreeWidget* list = editor->List();
    for (int row = 0; row < list->topLevelItemCount(); ++row) shown << list->topLevelItem(row)->text(1);
    // By now the store has read the changed file, so the same addition goes through on accept()
    // without a second message.
    ClickButton(dialog, "Add");
    dialog.accept();
  });
  // The answers go in the order of events: the first name, the message on Apply, then the name
  // typed again.
  dialogs.Then(name("Europa"));
  dialogs.Press("OK");  // told
  dialogs.Then(name("Europa"));
  shell->Hooks().showPreferences("target");
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_optionsfilechanged", SettingsFilePath(kTargetFileExtension))});
  EXPECT_EQ(shown, shell->Service<OptionsStore>().Targets().mid(0, shown.size())) << "the page shows theirs";
  EXPECT_TRUE(shown.contains("Io"));
  EXPECT_FALSE(shown.contains("Europa"));
  const QStringList& targets = shell->Service<OptionsStore>().Targets();
  EXPECT_EQ(targets.mid(targets.size() - 2), (QStringList{"Io", "Europa"})) << "theirs stays";
}

TEST_F(OptionsShellTest, AFileAnotherCopyDamagedIsToldOfWithWhereItWent) {
  Start();
  const QString path = SettingsFilePath(kUnitFileExtension);
  // The file is spoilt while the shell runs, so the damage comes to light when the store next
  // wants to save.
  ASSERT_TRUE(WriteFileAtomically(path, "damaged elsewhere"));
  // Two messages are expected, first that the file was set aside and then that the change was not
  // saved over it, so two answers are needed.
  dialogs.Press("OK");
  dialogs.Press("OK");
  shell->Service<OptionsStore>().SetCurrentUnit(2);
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages(),
            (QStringList{Tr("ids_optionsfilesetaside", path, path + ".damaged"), Tr("ids_optionsfilechanged", path)}));
}

TEST_F(OptionsShellTest, ATargetTakenOffTheListIsNoLongerCurrent) {
  UseAstronomyMode();
  // The current target is set before the start, so the box has to find it in the list when it is
  // made.
  settings::kTarget.Set("Mars");
  Start();
  const Command* command = shell->Commands().Find("setup.currenttarget");
  ASSERT_TRUE(command && command->widget);
  // The command makes a new widget, and without a parent nothing else would delete it, so the test
  // owns it.
  const std::unique_ptr<QWidget> widget(command->widget(nullptr));
  auto* combo = qobject_cast<QComboBox*>(widget.get());
  ASSERT_TRUE(combo);
  EXPECT_EQ(combo->currentText(), "Mars");
  OptionsStore& store = shell->Service<OptionsStore>();
  QStringList targets = store.Targets();
  targets.removeAll("Mars");
  store.SetTargets(targets);
  // The last item stands for no target. The stored target has to follow the box, since captures
  // would otherwise still be marked with Mars.
  EXPECT_EQ(combo->currentIndex(), combo->count() - 1);
  EXPECT_EQ(settings::kTarget.Get(), settings::kNotApplicable) << "what captures carry is what the box shows";
  // Putting the name back on the list does not choose it again; that is left to the user.
  store.SetTargets(targets + QStringList{"Mars"});
  EXPECT_EQ(combo->currentIndex(), combo->count() - 1);
}

inline const Setting<bool> kTestSwitch{"Test/Switch", true};
// The numbers are the default, the lowest and the highest value, so this choice starts at 0 and
// runs from -1 to 1.
inline const Setting<int> kTestChoice{"Test/Choice", 0, -1, 1};
inline const Setting<int> kTestCount{"Test/Count", 4, 0, 16};
inline const Setting<QString> kTestProgram{"Test/Program"};

TEST_F(OptionsShellTest, TheSettingsTreeAppliesEachChangeAtOnce) {
  MiscOptions options;
  options.Add(CheckOption("ids_miscgeneral", "ids_miscsplash", kTestSwitch));
  // The last argument is the value of the first button, so the three buttons stand for -1, 0 and 1
  // in that order.
  options.Add(ChoiceOption("ids_interp", "ids_video", kTestChoice, {"ids_auto", "ids_interpnn", "ids_bilinear"}, -1));
  options.Add(NumberOption("ids_miscprivacy", "ids_miscrecent", kTestCount));
  MiscPage page(nullptr, options.Options());
  auto* tree = page.findChild<QTreeWidget*>();
  ASSERT_TRUE(tree);

  QTreeWidgetItem* check = tree->topLevelItem(0)->child(0);
  // The tree hears of the changed item just as it would after a click, and without a sheet the
  // setting is written at once.
  check->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(kTestSwitch.Get());

  QTreeWidgetItem* buttons = tree->topLevelItem(1)->child(0);
  ASSERT_EQ(buttons->childCount(), 3);
  EXPECT_EQ(buttons->child(1)->checkState(0), Qt::Checked);  // the value 0 is the second button
  buttons->child(2)->setCheckState(0, Qt::Checked);
  EXPECT_EQ(kTestChoice.Get(), 1);
  EXPECT_EQ(buttons->child(1)->checkState(0), Qt::Unchecked);  // one button at a time

  // The number is edited in a spin box laid over the second column of its row, and it takes its
  // limits from the setting.
  auto* spin = qobject_cast<QSpinBox*>(tree->itemWidget(tree->topLevelItem(2)->child(0), 1));
  ASSERT_TRUE(spin);
  EXPECT_EQ(spin->maximum(), 16);
  spin->setValue(0);
  EXPECT_EQ(kTestCount.Get(), 0);
}

// On a sheet the page holds its changes until Apply, so what it shows and what is stored may
// differ for a while. The buttons have to follow the held value.
TEST_F(OptionsShellTest, TheSettingsTreeOnASheetShowsItsChoicesAndKeepsThemOnApply) {
  MiscOptions options;
  options.Add(ChoiceOption("ids_interp", "ids_video", kTestChoice, {"ids_auto", "ids_interpnn", "ids_bilinear"}, -1));
  TestSheet sheet;
  auto* page = sheet.Add(new MiscPage(nullptr, options.Options()));
  QTreeWidgetItem* buttons = page->findChild<QTreeWidget*>()->topLevelItem(0)->child(0);
  buttons->child(2)->setCheckState(0, Qt::Checked);
  EXPECT_EQ(kTestChoice.Get(), 0);
  EXPECT_EQ(buttons->child(1)->checkState(0), Qt::Unchecked);  // the page shows the choice that it holds
  buttons->child(2)->setCheckState(0, Qt::Unchecked);          // unchecking the chosen one undoes nothing
  EXPECT_EQ(buttons->child(2)->checkState(0), Qt::Checked);
  ASSERT_TRUE(sheet.pending.Apply());
  EXPECT_EQ(kTestChoice.Get(), 1);
  EXPECT_TRUE(sheet.pending.IsEmpty());
}

TEST_F(OptionsShellTest, AProgramRowIsChosenWithAFileDialogAndClearedToNone) {
  kTestProgram.Set("/usr/bin/old");
  MiscOptions options;
  options.Add(ProgramOption("ids_miscgeneral", "ids_miscsplash", kTestProgram));
  MiscPage page(nullptr, options.Options());
  auto* edit = dynamic_cast<PathEdit*>(
      page.findChild<QTreeWidget*>()->itemWidget(page.findChild<QTreeWidget*>()->topLevelItem(0)->child(0), 1));
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->text(), "/usr/bin/old");
  const QString program = WriteTempFile("viewer", "#!/bin/sh\n");
  // The file dialog's answer is set before the action is triggered, as the action does not return
  // until a file is chosen.
  dialogs.ChooseFile(program);
  edit->actions().front()->trigger();
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(kTestProgram.Get(), program);
  edit->setText("  ");
  // setText() does not emit editingFinished, which is the signal a user's leaving the field would
  // send, so the test sends it.
  emit edit->editingFinished();
  EXPECT_EQ(kTestProgram.Get(), "") << "blanks are no program";
}

TEST_F(OptionsShellTest, OnASheetAProgramIsHeldAsItIsTyped) {
  kTestProgram.Set("/usr/bin/old");
  MiscOptions options;
  options.Add(ProgramOption("ids_miscgeneral", "ids_miscsplash", kTestProgram));
  TestSheet sheet;
  auto* page = sheet.Add(new MiscPage(nullptr, options.Options()));
  auto* tree = page->findChild<QTreeWidget*>();
  auto* edit = dynamic_cast<PathEdit*>(tree->itemWidget(tree->topLevelItem(0)->child(0), 1));
  ASSERT_TRUE(edit);
  // The typed 2 goes behind the text that is there, making old2. The setting keeps the old path
  // until Apply, although the sheet already knows of a change.
  QTest::keyClicks(edit, "2");
  EXPECT_FALSE(sheet.pending.IsEmpty());  // so Apply can be pressed before the field is left
  EXPECT_EQ(kTestProgram.Get(), "/usr/bin/old");
  ASSERT_TRUE(sheet.pending.Apply());
  EXPECT_EQ(kTestProgram.Get(), "/usr/bin/old2");
}

// Finds a row by the key of its caption. The view compares characters and not addresses, so the
// key need not be the same literal. The result refers into options, which must outlive it.
const MiscOption& ShellRow(const MiscOptions& options, const char* caption) {
  const auto row = std::ranges::find_if(
      options.Options(), [caption](const MiscOption& option) { return QByteArrayView(option.caption) == caption; });
  EXPECT_NE(row, options.Options().end()) << caption;
  return *row;
}

// Once BMP is not allowed, a stored BMP format could no longer be chosen, so turning the switch
// off also moves the format to TIFF. Another format stays as it is, down to its letter case.
TEST_F(OptionsShellTest, SwitchingBmpOffMovesTheCaptureFormatToTiff) {
  MiscOptions options;
  AddShellOptions(options);
  // Captures read the stored format in any case, so every spelling of BMP goes.
  for (const char* stored : {"bmp", "BMP", "Bmp"}) {
    settings::kAllowBmp.Set(true);
    settings::kCaptureFormat.Set(stored);
    ShellRow(options, "ids_miscbmp").set(0);
    EXPECT_FALSE(settings::kAllowBmp.Get());
    EXPECT_EQ(settings::kCaptureFormat.Get(), "tif") << stored;
  }
  settings::kCaptureFormat.Set("PNG");
  ShellRow(options, "ids_miscbmp").set(0);
  EXPECT_EQ(settings::kCaptureFormat.Get(), "PNG");
}

// Choice 0 is the default, and the languages follow from choice 1, so choice n is entry n - 1 of
// the list. A code that is not in the list reads as 0, and choosing 0 writes auto.
TEST_F(OptionsShellTest, AnUnknownLanguageShowsAsTheDefaultAndIsStoredAsAutomatic) {
  MiscOptions options;
  AddShellOptions(options);
  const MiscOption& language = ShellRow(options, "ids_misclang");
  EXPECT_EQ(language.choiceTexts.first(), "Default");
  settings::kLanguageName.Set("tlh");
  EXPECT_EQ(language.get(), 0);
  language.set(1);  // the first language of the list
  EXPECT_EQ(settings::kLanguageName.Get(), langpak::Languages().first().code);
  EXPECT_EQ(language.get(), 1);
  language.set(0);
  EXPECT_EQ(settings::kLanguageName.Get(), "auto");

  const MiscOption& style = ShellRow(options, "ids_miscuistyle");
  style.set(2);
  EXPECT_EQ(settings::UiStyle(), 2);
  EXPECT_EQ(style.get(), 2);
}

TEST_F(OptionsShellTest, ShellRowsListTheirButtonsInTheirOwnOrder) {
  MiscOptions options;
  AddShellOptions(options);
  const MiscOption& video = ShellRow(options, "ids_video");
  EXPECT_EQ(video.choiceTexts, QStringList({"Auto (Default)", "Nearest neighbour (lowest processor load)",
                                            "Bilinear (high processor load)", "Bicubic (higher processor load)", "Area",
                                            "Lanczos (highest processor load)"}));
  EXPECT_EQ(ShellRow(options, "ids_imag").choiceTexts[1], "Nearest neighbour");
  // The buttons do not carry their index as value. The automatic choice comes first and is stored
  // as -1, which shifts the others: the stored 2 is button 3, bicubic.
  settings::kVideoInterpolation.Set(2);
  EXPECT_EQ(video.get(), 3);
  video.set(0);
  EXPECT_EQ(settings::kVideoInterpolation.Get(), -1);

  const MiscOption& temperature = ShellRow(options, "ids_tempunit");
  EXPECT_EQ(temperature.choiceTexts, QStringList({"Celsius (°C)", "Fahrenheit (°F)"}));
  EXPECT_EQ(temperature.get(), 0);
  // The setting asks whether Celsius is used, so the second button, Fahrenheit, stores false.
  temperature.set(1);
  EXPECT_FALSE(settings::kCentigrade.Get());
}

TEST_F(OptionsShellTest, TheRecentFilesRowOffersNoMoreThanEight) {
  MiscOptions options;
  AddShellOptions(options);
  const MiscOption& recent = ShellRow(options, "ids_miscrecent");
  EXPECT_EQ(recent.minimum, 0);
  EXPECT_EQ(recent.maximum, 8);
  // The limit of eight holds for what the row offers, not for what is read, so a stored 12 is
  // neither cut nor written back.
  settings::kMaxRecentFiles.Set(12);
  EXPECT_EQ(recent.get(), 12) << "a larger count kept before is read as it is";
}

// Kept in hundredths, so 180 to 400 stand for a gamma of 1.80 to 4.00.
inline const Setting<int> kTestGamma{"Test/Gamma", 180, 180, 400};

TEST_F(OptionsShellTest, TheSettingsTreeShowsScaledNumbersAndFixedRows) {
  MiscOptions options;
  MiscOption fixed = CheckOption(
      "ids_shsidebar", "ids_cool", [] { return true; }, [](bool) {});
  // A row that is not enabled still shows its state, but its box cannot be clicked. Its setter is
  // empty, as there is nothing to store.
  fixed.enabled = false;
  // Groups are ordered by rank before the order of adding, so this one comes after the group whose
  // rows keep the default rank.
  fixed.rank = 1;
  options.Add(std::move(fixed));  // added first, shown last
  MiscOption gamma = NumberOption("ids_coloradjust", "ids_maxgamma", kTestGamma, "ids_miscte");
  // The stored whole number is divided by this for display: 180 shows as 1.80. The caption's range
  // and default are scaled in the same way.
  gamma.scale = 100;
  gamma.shownDefault = 180;
  options.Add(std::move(gamma));
  options.Add(NumberOption("ids_coloradjust", "ids_miscrecent", kTestCount));
  MiscPage page(nullptr, options.Options());
  auto* tree = page.findChild<QTreeWidget*>();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0),
            "Highest gamma (Range:[1.80, 4.00], Default:1.80) (takes effect at the next start)");
  EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), "Number of recent files") << "a number that tells no default";
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "Groups of the camera sidebar");
  QTreeWidgetItem* row = tree->topLevelItem(1)->child(0);
  EXPECT_EQ(row->checkState(0), Qt::Checked);
  EXPECT_FALSE(row->flags() & Qt::ItemIsUserCheckable);

  auto* spin = qobject_cast<QDoubleSpinBox*>(tree->itemWidget(tree->topLevelItem(0)->child(0), 1));
  ASSERT_TRUE(spin);
  EXPECT_EQ(spin->value(), 1.8);
  for (const auto& [typed, stored] : {std::pair{2.2, 220}, {4.0, 400}, {1.8, 180}}) {
    // The box works in shown units and the setting in hundredths, so 2.2 has to arrive as exactly
    // 220.
    spin->setValue(typed);
    EXPECT_EQ(kTestGamma.Get(), stored) << typed;
  }
  EXPECT_EQ(spin->maximum(), 4.0);  // 4.01 is refused when the sheet applies
}

/// A gamma kept as a hundredth, in the first group, and a count in the second.
MiscOptions GammaAndCount() {
  MiscOptions options;
  MiscOption gamma = NumberOption("ids_coloradjust", "ids_maxgamma", kTestGamma);
  gamma.scale = 100;
  options.Add(std::move(gamma));
  options.Add(NumberOption("ids_miscprivacy", "ids_miscrecent", kTestCount));
  return options;
}

TEST_F(OptionsShellTest, OnASheetTheSettingsTreeRefusesANumberBelowItsRange) {
  const MiscOptions options = GammaAndCount();
  TestSheet sheet;
  auto* page = sheet.Add(new MiscPage(nullptr, options.Options()));
  auto* tree = page->findChild<QTreeWidget*>();
  auto* gammaBox = qobject_cast<QDoubleSpinBox*>(tree->itemWidget(tree->topLevelItem(0)->child(0), 1));
  auto* countBox = qobject_cast<QSpinBox*>(tree->itemWidget(tree->topLevelItem(1)->child(0), 1));
  ASSERT_TRUE(gammaBox && countBox);
  gammaBox->selectAll();
  QTest::keyClicks(gammaBox, "1.7");
  countBox->selectAll();
  QTest::keyClick(countBox, Qt::Key_Backspace);
  dialogs.Press("OK");
  // Both rows are wrong, but Apply stops at the first of them and gives one message. The empty
  // count is told of at the next try, once the gamma is in order.
  EXPECT_FALSE(sheet.pending.Apply());
  EXPECT_EQ(dialogs.Messages(), QStringList{"The value is out of range."});
  gammaBox->selectAll();
  QTest::keyClicks(gammaBox, "2.5");
  dialogs.Press("OK");
  EXPECT_FALSE(sheet.pending.Apply());  // the count is still empty
  EXPECT_EQ(dialogs.Messages().value(1), "Enter a whole number.");
  // The box is still empty after the refusal, so the 7 is its whole text.
  QTest::keyClicks(countBox, "7");
  ASSERT_TRUE(sheet.pending.Apply());
  EXPECT_EQ(kTestGamma.Get(), 250);
  EXPECT_EQ(kTestCount.Get(), 7);
}

// A plain spin box drops the keystroke that leaves its range, which would keep 4.0 for 4.01 and 2 for 20 unsaid.
TEST_F(OptionsShellTest, OnASheetTheSettingsTreeRefusesANumberTypedBeyondItsRange) {
  const MiscOptions options = GammaAndCount();
  struct Case {
    int row;
    const char* typed;
  };
  // The messages add up over the rounds, so this counter lives outside the loop and points at the
  // one that belongs to the current round.
  qsizetype told = 0;
  for (const Case& c : {Case{0, "4.01"}, Case{0, "4.5"}, Case{1, "20"}}) {
    SCOPED_TRACE(c.typed);
    // A new sheet and page for each round start again from the stored values, without the refused
    // text of the round before.
    TestSheet sheet;
    auto* page = sheet.Add(new MiscPage(nullptr, options.Options()));
    auto* tree = page->findChild<QTreeWidget*>();
    // The gamma has a box for decimals and the count one for whole numbers; the test needs just
    // what their common base offers.
    auto* box = qobject_cast<QAbstractSpinBox*>(tree->itemWidget(tree->topLevelItem(c.row)->child(0), 1));
    ASSERT_TRUE(box);
    box->selectAll();
    QTest::keyClicks(box, c.typed);
    EXPECT_EQ(box->text(), c.typed);
    dialogs.Press("OK");
    EXPECT_FALSE(sheet.pending.Apply());
    EXPECT_EQ(dialogs.Messages().value(told++), "The value is out of range.");
    EXPECT_FALSE(kTestGamma.IsStored() || kTestCount.IsStored()) << "nothing kept";
  }
}

}  // namespace
}  // namespace skylarq
