/*
 * Works the measurement options dialog and the definition editors through their widgets, then
 * compares the stored settings, the results list and what the pages show. Modal dialogs are
 * answered by steps queued in `dialogs` beforehand, nested where one opens another. A second store
 * over the same files plays another copy of the program that saves while a dialog is open. Much
 * turns on three states: what a page showed first, what the user changed, and what is stored now.
 * Files are spoilt by a folder in their place or by unreadable content, and the two are told and
 * recovered from differently.
 */
#include "viewer/measure/measure_options.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <optional>

#include "tests/viewer/measure/results_fixture.h"
#include "tests/viewer/support/dialog_script.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/base/oem_config.h"
#include "viewer/base/paths.h"
#include "viewer/base/settings_store.h"
#include "viewer/calibration/digest_file.h"
#include "viewer/calibration/measure_defaults.h"
#include "viewer/calibration/options_store.h"
#include "viewer/calibration/units.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/current_results.h"
#include "viewer/measure/defaults_page.h"
#include "viewer/measure/definition_dialogs.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/model/definition_names.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/model/values.h"
#include "viewer/measure/script_definition_dialog.h"
#include "viewer/measure/settings_transfer.h"
#include "viewer/options/option_dialogs.h"
#include "viewer/widgets/path_edit.h"

namespace skylarq {
namespace {

/// The measurement options over the lines of the results' fixture, whose list shows what each page keeps.
using MeasureOptionsTest = ResultsPaneTest;

// Finds the editor in the second column of the row with this caption, in the group of the type
// with this prefix. The prefix must be one that MeasureTypes lists. The result is null if no row
// has the caption or its editor is of another class. Captions with an addition, such as the scale
// bar's "(%)", do not match. The grid may be rebuilt when definitions change or are read again, so
// tests then ask for the editor anew instead of keeping the pointer.
template <typename Editor>
Editor* DefaultsEditor(const MeasureOptionsDialog& options, const char* prefix, const char* caption) {
  const QTreeWidget& grid = dynamic_cast<DefaultsPage&>(options.PageAt(MeasureOptionsDialog::Page::Defaults)).Grid();
  const auto types = MeasureTypes();
  // Making a QString of one side compares the characters; two plain char pointers would be
  // compared by address.
  const auto type = std::ranges::find_if(types, [prefix](const auto& t) { return QString(t.prefix) == prefix; });
  // The grid's groups stand in the order of MeasureTypes, so the position there is the group's
  // row.
  QTreeWidgetItem* group = grid.topLevelItem(static_cast<int>(type - types.begin()));
  for (int row = 0; group && row < group->childCount(); ++row) {
    if (group->child(row)->text(0) == PlainText(Tr(caption))) {
      return dynamic_cast<Editor*>(grid.itemWidget(group->child(row), 1));
    }
  }
  return nullptr;
}

/// Saves a column that a script of lines fills, which the defaults page offers to tick.
void SaveALineScript(DefinitionStore& store) {
  Definitions definitions = store.Get();
  definitions.columns = {{.id = "c1", .name = "Twice"}};
  // The script is tied to the column by the id c1, and the label boxes list it under that column's
  // name, "Twice".
  definitions.scripts = {
      {.id = "s1", .script = "function main(o,u) return 2 end", .objectType = MeaType::Line, .columnId = "c1"}};
  // A failed ASSERT leaves only this helper; a test that has to stop with it wraps the call in
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_TRUE(store.Replace(definitions));
}

/// Opens the custom types editor and its dialog that composes a new type, hands the latter to `step`, then leaves both.
void ComposeInTheTypesEditor(DialogScript& dialogs, QWidget* parent, DefinitionStore& store,
                             const std::function<void(QDialog&)>& step) {
  // Each step is queued before the call or click that opens its dialog, since that call returns
  // only when the dialog closes. The captures by reference hold because both steps run before this
  // function ends. Leaving the editor by reject is why EditCustomTypes answers false.
  dialogs.Then([&](QDialog& editor) {
    dialogs.Then([&](QDialog& compose) {
      step(compose);
      compose.reject();
    });
    ClickButton(editor, PlainText(Tr("ids_addbutton")));
    editor.reject();
  });
  EXPECT_FALSE(EditCustomTypes(parent, store));
  EXPECT_TRUE(dialogs.IsDone());
}

/// A tick of that script that the labels' settings file cannot keep: the box of the lines' labels on the defaults
/// page, the script's entry in it, and the folder that stands where the file belongs.
struct UnwritableTick {
  // Null, -1 and an empty path stand for what could not be prepared. Callers check the box and the
  // path before they use the entry.
  CheckComboBox* line = nullptr;
  int script = -1;
  QString labels;
};

/// Ticks that script, the last entry of the box, and puts a folder where the labels' settings file belongs, which
/// cannot be written over; the box is null without it, the folder's path empty on failure.
UnwritableTick TickTheLineScriptOverAnUnwritableFile(const MeasureOptionsDialog& options) {
  UnwritableTick tick;
  tick.line = DefaultsEditor<CheckComboBox>(options, "LINE", "ids_labeltype");
  if (tick.line) {
    tick.script = tick.line->count() - 1;
    tick.line->SetCheck(tick.script, true);
  }
  const QString labels = SettingsFilePath(".jdw");
  // mkpath fails where a file of that name already exists, so this works only while the labels
  // have not been saved yet.
  if (QDir().mkpath(labels)) tick.labels = labels;
  return tick;
}

// Good entries on two pages are applied together with one bad prefix. The first Apply must keep
// none of them; the second, with that prefix put right, keeps them without their being entered
// again.
TEST_F(MeasureOptionsTest, OptionsApplyWholeOrNotAtAllAndTheResultsFollowAtOnce) {
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Defaults);
  const int lineSlot = NamePrefixSlot(MeaType::Line);
  const QString before = NamePrefix(lineSlot);
  auto* linePrefix = DefaultsEditor<QLineEdit>(options, "LINE", "ids_namepre");
  auto* pointPrefix = DefaultsEditor<QLineEdit>(options, "POINT", "ids_namepre");
  auto* lineWidth = DefaultsEditor<QSpinBox>(options, "LINE", "ids_linewidth");
  ASSERT_TRUE(linePrefix && pointPrefix && lineWidth);
  // The spaces around the prefix are dropped on Apply: " Ln " is kept as "Ln", and the first line
  // is then named "Ln1".
  linePrefix->setText(" Ln ");
  pointPrefix->setText("ABCDEFGHI");
  lineWidth->setValue(12);
  auto* rotation = DefaultsEditor<QComboBox>(options, "SCALEBAR", "ids_rotate");
  ASSERT_TRUE(rotation);
  rotation->setCurrentIndex(3);
  // The choice at index 4 gives four decimals, seen below in "30.0000". Until an Apply succeeds
  // the setting stays at 2.
  options.PageAt(MeasureOptionsDialog::Page::General).findChild<QComboBox*>()->setCurrentIndex(4);
  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  EXPECT_FALSE(options.Apply()) << "nine characters are one too many";
  EXPECT_EQ(dialogs.Messages().value(0), Tr("ids_nametolong"));
  EXPECT_EQ(NamePrefix(lineSlot), before) << "nothing is kept";
  EXPECT_EQ(kDecimals.Get(), 2) << "nor on the other pages";

  // Only the refused entry is mended; the other edits still stand in their editors.
  pointPrefix->setText(NamePrefix(NamePrefixSlot(MeaType::Point)));
  EXPECT_TRUE(options.Apply());
  EXPECT_EQ(NamePrefix(lineSlot), "Ln");
  EXPECT_EQ(Cell(0, kNameColumn), "Ln1");
  EXPECT_EQ(Statistics(kLengthColumn)[1], "30.0000");
  EXPECT_EQ(shell->Service<ToolDefaults>().Value("LINE", DefaultProperty::Width), 8);
  // The box held 12 until Apply, and then shows the 8 that was kept.
  EXPECT_EQ(lineWidth->value(), 8);
  EXPECT_EQ(shell->Service<ToolDefaults>().Value("SCALEBAR", DefaultProperty::Rotation), 3) << "270 degrees";
}

// The numbers are typed, not set, and Apply brings each into its range: 12 becomes 8, 1 becomes 2
// and 500 becomes 400, while 6 lies within its range and stays. Nothing is refused, and the same
// boxes must then show the kept numbers.
TEST_F(MeasureOptionsTest, NumbersTypedBeyondTheirRangeOnTheDefaultsPageAreKeptAtTheNearerLimit) {
  struct Case {
    const char* prefix;
    const char* caption;
    DefaultProperty property;
    const char* typed;
    int kept;
  };
  const Case kCases[] = {
      {"LINE", "ids_linewidth", DefaultProperty::Width, "12", 8},
      {"POINT", "ids_lsize", DefaultProperty::PointSize, "1", 2},
      {"PARALLEL", "ids_mlinewidth", DefaultProperty::AuxiliaryWidth, "6", 6},
  };
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Defaults);
  std::vector<QSpinBox*> spins;
  for (const Case& c : kCases) {
    spins.push_back(DefaultsEditor<QSpinBox>(options, c.prefix, c.caption));
    ASSERT_TRUE(spins.back()) << c.prefix << " " << c.caption;
    // Emptied first, or the digits would be added to the number already there.
    spins.back()->clear();
    QTest::keyClicks(spins.back(), c.typed);
  }
  // The scale bar's percentages are captioned with the sign, which the lookup does not know.
  const QTreeWidget& grid = dynamic_cast<DefaultsPage&>(options.PageAt(MeasureOptionsDialog::Page::Defaults)).Grid();
  const auto types = MeasureTypes();
  const auto bar = std::ranges::find_if(types, [](const auto& t) { return QString(t.prefix) == "SCALEBAR"; });
  // As in DefaultsEditor, the position among the types gives the group; the row wanted is the
  // group's first.
  QTreeWidgetItem* barGroup = grid.topLevelItem(static_cast<int>(bar - types.begin()));
  ASSERT_TRUE(barGroup);
  auto* percent = dynamic_cast<QSpinBox*>(grid.itemWidget(barGroup->child(0), 1));
  ASSERT_TRUE(percent);
  EXPECT_EQ(barGroup->child(0)->text(0), PlainText(Tr("ids_linewidth")) + "(%)");
  percent->clear();
  QTest::keyClicks(percent, "500");

  ASSERT_TRUE(options.Apply());
  const ToolDefaults& defaults = shell->Service<ToolDefaults>();
  for (size_t i = 0; i < std::size(kCases); ++i) {
    EXPECT_EQ(defaults.Value(kCases[i].prefix, kCases[i].property), kCases[i].kept) << kCases[i].typed;
    EXPECT_EQ(spins[i]->value(), kCases[i].kept) << "the grid shows what was kept";
  }
  EXPECT_EQ(defaults.Value("SCALEBAR", DefaultProperty::WidthPercent), 400);
  EXPECT_EQ(percent->value(), 400);
}

// Without a flag for proportional or fixed-pitch fonts the font dialog leaves neither out, so of
// these four filters only the one for scalable fonts may be set.
TEST_F(MeasureOptionsTest, TheTextFontOfTheDefaultsIsChosenAmongEveryFontThatScales) {
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Defaults);
  auto* font = DefaultsEditor<QPushButton>(options, "TEXT", "ids_font");
  ASSERT_TRUE(font);
  // Checks in a step that never ran could not fail; the flag shows that the font dialog did open.
  // It is set after the ASSERT, which leaves only the lambda.
  bool asked = false;
  dialogs.Then([&asked](QDialog& dialog) {
    auto* fonts = dynamic_cast<QFontDialog*>(&dialog);
    ASSERT_TRUE(fonts);
    asked = true;
    EXPECT_EQ(fonts->options() & (QFontDialog::ScalableFonts | QFontDialog::NonScalableFonts |
                                  QFontDialog::ProportionalFonts | QFontDialog::MonospacedFonts),
              QFontDialog::ScalableFonts)
        << "fixed-pitch fonts too";
    dialog.reject();
  });
  font->click();
  EXPECT_TRUE(asked);
}

// Each case makes one edit on its page and watches the button: grey at first, enabled by the edit,
// grey again after the click. The cases share the stored settings, so a later dialog opens with
// what the earlier ones kept.
TEST_F(MeasureOptionsTest, ApplyWaitsForAChangeOnAnyPageAndGreysAgainOnceTheValuesAreKept) {
  using Page = MeasureOptionsDialog::Page;
  struct Case {
    Page page;
    const char* what;
    std::function<void(QWidget&)> edit;
  };
  // Wraps round at the end, so that the choice changes from the last entry too: index 2 of 3 goes
  // to (2 + 1) % 3 = 0.
  const auto nextChoice = [](QComboBox* box) { box->setCurrentIndex((box->currentIndex() + 1) % box->count()); };
  const Case cases[] = {
      {Page::General, "decimals", [&](QWidget& page) { nextChoice(page.findChild<QComboBox*>()); }},
      {Page::LengthUnit, "another current unit",
       [](QWidget& page) { page.findChild<QTreeWidget*>()->topLevelItem(2)->setCheckState(1, Qt::Checked); }},
      {Page::AngleUnit, "the angle unit", [&](QWidget& page) { nextChoice(page.findChild<QComboBox*>()); }},
      {Page::Results, "a statistic row", [](QWidget& page) { page.findChild<QCheckBox*>()->toggle(); }},
      {Page::Defaults, "a number",
       [](QWidget& page) {
         // Goes to whichever end of the range the box is not at, so that the value surely differs
         // from the one shown.
         auto* spin = page.findChild<QTreeWidget*>()->findChild<QSpinBox*>();
         spin->setValue(spin->value() == spin->minimum() ? spin->maximum() : spin->minimum());
       }},
      {Page::Defaults, "Defaults", [](QWidget& page) { page.findChild<QPushButton*>("builtIn")->click(); }},
  };
  for (const Case& c : cases) {
    MeasureOptionsDialog options(*shell, shell->MainWindow(), c.page);
    auto* apply = options.findChild<QPushButton*>("apply");
    ASSERT_TRUE(apply);
    EXPECT_FALSE(apply->isEnabled()) << "nothing changed yet: " << c.what;
    c.edit(options.PageAt(c.page));
    EXPECT_TRUE(apply->isEnabled()) << c.what;
    apply->click();
    EXPECT_FALSE(apply->isEnabled()) << "kept: " << c.what;
  }

  // A page that refuses keeps its changes, and Apply stays enabled for another try.
  MeasureOptionsDialog options(*shell, shell->MainWindow(), Page::Defaults);
  auto* apply = options.findChild<QPushButton*>("apply");
  // An empty name prefix is refused, which makes the click below fail without touching a file.
  DefaultsEditor<QLineEdit>(options, "LINE", "ids_namepre")->clear();
  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  apply->click();
  EXPECT_EQ(dialogs.Messages().value(0), Tr("ids_errnullname"));
  EXPECT_TRUE(apply->isEnabled());
}

// One switch is on at a time, so a caption, stored name or statistic row that belonged to another
// switch would show up as a mismatch in that round.
TEST_F(MeasureOptionsTest, EachStatisticSwitchIsKeptUnderItsNameAndBringsTheRowItsCaptionNames) {
  // The page's order of the switches, their captions, and the names stored settings already carry.
  const std::pair<const char*, const char*> kSwitches[] = {
      {"ids_count", "StaCount"}, {"ids_mean", "StaMean"}, {"ids_starddev", "StaPopulation"},
      {"ids_max", "StaMax"},     {"ids_min", "StaMin"},   {"ids_samstarddev", "StaSample"}};
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Results);
  const QList<QCheckBox*> boxes = options.PageAt(MeasureOptionsDialog::Page::Results).findChildren<QCheckBox*>();
  // At least six, as the page has a further tick box behind the statistic switches.
  ASSERT_GE(boxes.size(), std::ssize(kSwitches));
  for (int on = 0; on < std::ssize(kSwitches); ++on) {
    for (int i = 0; i < std::ssize(kSwitches); ++i) {
      EXPECT_EQ(boxes[i]->text(), Tr(kSwitches[i].first)) << i;
      boxes[i]->setChecked(i == on);
    }
    ASSERT_TRUE(options.Apply());
    for (int i = 0; i < std::ssize(kSwitches); ++i) {
      // The setting is read by its full key with false as the fallback, so a switch never stored
      // counts as off.
      EXPECT_EQ(Setting<bool>(QString("layerdll/") + kSwitches[i].second, false).Get(), i == on) << kSwitches[i].second;
    }
    // Three lines and one statistic make four rows, which puts the statistic at row 3.
    ASSERT_EQ(Model().rowCount(), 4) << "three lines and the one statistic row";
    EXPECT_EQ(Cell(3, kNameColumn), Tr(kSwitches[on].first));
  }
}

// Follows one column through a move, Apply, the reset and a second Apply, then opens the three
// definition editors over a move that has not been applied.
TEST_F(MeasureOptionsTest, TheResultsPageMovesColumnsBehindTheNameAndSetsTheirOrderBack) {
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Results);
  QWidget& page = options.PageAt(MeasureOptionsDialog::Page::Results);
  auto& list = *page.findChild<QListWidget*>();
  auto& up = *page.findChild<QPushButton*>("columnUp");
  auto& down = *page.findChild<QPushButton*>("columnDown");
  // Four rows are enough, since the moves here stay within them.
  const auto titles = [&list] {
    QStringList texts;
    for (int row = 0; row < 4; ++row) texts << list.item(row)->text();
    return texts;
  };
  const QStringList before = titles();
  struct Case {
    int row;
    bool up, down;
  };
  // The first two rows cannot be moved. Row 2 can only go down, as going up would put it before
  // them, while row 3 can go both ways.
  for (const Case c :
       {Case{0, false, false}, {1, false, false}, {2, false, true}, {3, true, true}, {list.count() - 1, true, true}}) {
    list.setCurrentRow(c.row);
    EXPECT_EQ(up.isEnabled(), c.up) << c.row;
    EXPECT_EQ(down.isEnabled(), c.down) << c.row;
  }
  list.setCurrentRow(3);
  list.item(3)->setCheckState(Qt::Unchecked);
  up.click();
  // From [0, 1, 2, 3] the column at 3 goes up one place, which gives [0, 1, 3, 2].
  EXPECT_EQ(titles(), (QStringList{before[0], before[1], before[3], before[2]}));
  EXPECT_EQ(list.currentRow(), 2) << "the moved column stays selected";
  EXPECT_EQ(list.item(2)->checkState(), Qt::Unchecked) << "its check mark moves with it";
  EXPECT_TRUE(options.findChild<QPushButton*>("apply")->isEnabled());
  ASSERT_TRUE(options.Apply());
  const ColumnLayout kept = CurrentColumnLayout(shell->Service<DefinitionStore>().Get());
  // Order and visibility are both indexed by place: the column that was fourth now stands at index
  // 2, and its cleared tick is found at index 2 as well.
  EXPECT_EQ(kept.order[2], BuiltInColumnLayout().order[3]);
  EXPECT_FALSE(kept.visible[2]);

  page.findChild<QPushButton*>("columnDefault")->click();
  EXPECT_EQ(titles(), before);
  EXPECT_EQ(list.item(3)->checkState(), Qt::Checked);
  ASSERT_TRUE(options.Apply());
  // The reset covers order and ticks but not widths, so the widths are compared with those of the
  // layout applied before it.
  const ColumnLayout reset = CurrentColumnLayout(shell->Service<DefinitionStore>().Get());
  EXPECT_EQ(reset.order, BuiltInColumnLayout().order);
  EXPECT_EQ(reset.width, kept.width) << "each place keeps its width";

  // The user's own types, columns and rows are edited from the same page, which keeps what it has not applied yet.
  list.setCurrentRow(3);
  // Moved again and left unapplied: were the page to reload its list when an editor closes, the
  // titles below would be back in their stored order.
  up.click();
  const QStringList moved = titles();
  for (const auto& [button, title] : {std::pair{"customTypes", "ids_customtypes"},
                                      {"customColumns", "ids_columntypes"},
                                      {"customRows", "ids_rowtypes"}}) {
    QString opened;
    // The window title tells which editor the button opened; accepting it without a change must
    // leave the list as it is.
    dialogs.Then([&opened](QDialog& dialog) {
      opened = dialog.windowTitle();
      dialog.accept();
    });
    page.findChild<QPushButton*>(button)->click();
    EXPECT_EQ(opened, Tr(title)) << button;
    EXPECT_EQ(titles(), moved) << button;
  }
}

// The setting holds the side in pixels while the tools use its square: 7 is stored as 7, and
// FreehandSpacingSquared gives 49.
TEST_F(MeasureOptionsTest, TheGeneralPageShowsAndKeepsTheFreehandSpacingAsItIsStored) {
  kFreehandSpacing.Set(5);
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::General);
  auto* spacing = options.PageAt(MeasureOptionsDialog::Page::General).findChild<QSpinBox*>("freehandSpacing");
  ASSERT_TRUE(spacing);
  EXPECT_EQ(spacing->value(), 5);
  QStringList labels;
  for (const QLabel* label : spacing->parentWidget()->findChildren<QLabel*>()) labels << label->text();
  EXPECT_TRUE(labels.contains("(Default: 4 px)")) << "the built-in spacing is told beside the box";
  spacing->setValue(7);
  ASSERT_TRUE(options.Apply());
  EXPECT_EQ(kFreehandSpacing.Get(), 7) << "the side, not its square brought down to the largest side";
  EXPECT_EQ(shell->Service<ToolDefaults>().FreehandSpacingSquared(), 49);
}

// A box puts back its last number when it loses the focus: what the user typed out of range is refused and shown
// again instead of being forgotten while the dialog closes.
TEST_F(MeasureOptionsTest, TheGeneralPageRefusesANumberTypedOutOfRangeAndKeepsNothing) {
  // Each round types one bad entry, moves the focus away and applies. The refusal must name the
  // range, show the typed text again and store nothing. The last entry, at the upper limit, is
  // then accepted.
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::General);
  const MeasureOptionsPage& page = options.PageAt(MeasureOptionsDialog::Page::General);
  auto* spacing = page.findChild<QSpinBox*>("freehandSpacing");
  auto* font = page.findChild<QSpinBox*>("labelFontSize");
  ASSERT_TRUE(spacing && font);
  // The boxes can take and lose the keyboard focus only in a window that is shown.
  options.show();
  // A valid change beside the bad number, so that a page which kept part of its entries would be
  // found out by the IsStored checks.
  page.findChild<QCheckBox*>()->setChecked(!page.findChild<QCheckBox*>()->isChecked());
  struct Case {
    QSpinBox* box;
    const char* typed;
    QString message;
  };
  // Counts the messages read so far: each refusal adds one, so the index always points to the one
  // of this round.
  qsizetype told = 0;
  // Beyond the top as below the bottom: a plain box would drop the last digit and keep 20 for 200. The message names
  // the range, as the user cannot tell it from the box.
  const QString spacingRange = Tr("ids_intminmax", 3, 10);
  const QString fontRange = Tr("ids_intminmax", 4, 144);
  for (const Case& c : {Case{spacing, "2", spacingRange}, Case{font, "3", fontRange}, Case{font, "200", fontRange},
                        Case{spacing, "12", spacingRange}, Case{spacing, "", Tr("ids_integerinvalid")}}) {
    SCOPED_TRACE(c.typed);
    c.box->setFocus();
    c.box->selectAll();
    // With nothing to type no key would be sent, so Backspace over the selected text empties the
    // box instead.
    if (*c.typed) {
      QTest::keyClicks(c.box, c.typed);
    } else {
      QTest::keyClick(c.box, Qt::Key_Backspace);
    }
    options.findChild<QPushButton*>("apply")->setFocus();  // the box puts its last number back
    dialogs.Press("OK");
    EXPECT_FALSE(options.Apply());
    EXPECT_EQ(dialogs.Messages().value(told++), c.message);
    // Read from the line edit inside the box, as value() would give a number and not the text that
    // was typed.
    EXPECT_EQ(c.box->findChild<QLineEdit*>()->text(), c.typed) << "shown again";
    EXPECT_FALSE(kFreehandSpacing.IsStored() || kLabelFontSize.IsStored() || kUnitInLabel.IsStored()) << "nothing kept";
    c.box->selectAll();
    // Puts a valid number back, so that the next round has one bad box only and its message cannot
    // come from this one.
    QTest::keyClicks(c.box, c.box == spacing ? "4" : "11");  // as it was
  }
  spacing->setFocus();
  spacing->selectAll();
  // Ten is the highest spacing allowed, which shows that the limit itself is accepted; its square
  // is 100.
  QTest::keyClicks(spacing, "10");
  ASSERT_TRUE(options.Apply());
  EXPECT_EQ(kFreehandSpacing.Get(), 10);
  EXPECT_EQ(shell->Service<ToolDefaults>().FreehandSpacingSquared(), 100);
}

// The size is derived in three steps: the menu font is cut to whole points, a quarter is added,
// and the sum is cut again, with 4 as the least. So 14.5 becomes 14, then 17.5, then 17; 10
// becomes 12.5, then 12; and 2 would give 2 but is raised to 4.
TEST_F(MeasureOptionsTest, TheLabelsFontSizeFollowsTheMenuFontUntilOneIsStored) {
  // Sets the application's font for one scope and puts the former one back at its end, even when a
  // check leaves the test early. Otherwise later tests would run with this font.
  struct MenuFontOf {
    explicit MenuFontOf(double points) {
      QFont font = before;
      font.setPointSizeF(points);
      QApplication::setFont(font);
    }
    ~MenuFontOf() { QApplication::setFont(before); }
    // Member initialisers run before the constructor's body, so this is the font from before the
    // change.
    const QFont before = QApplication::font();
  };
  // Opens a new dialog each time, as the box is filled from the menu font in force then. A missing
  // box gives -1, which matches none of the sizes expected.
  const auto shown = [this] {
    MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::General);
    const auto* box = options.PageAt(MeasureOptionsDialog::Page::General).findChild<QSpinBox*>("labelFontSize");
    const int drawn = CurrentMeasureDisplay(shell->Service<OptionsStore>()).labelFont.pointSize();
    return std::pair{box ? box->value() : -1, drawn};
  };
  struct Case {
    double menuPoints;
    int labelPoints;
  };
  // Whole points of the menu font first, then a quarter more in whole points.
  for (const Case& c : {Case{9, 11}, Case{10, 12}, Case{14.5, 17}, Case{2, 4}}) {
    SCOPED_TRACE(c.menuPoints);
    const MenuFontOf menu(c.menuPoints);
    EXPECT_EQ(shown(), std::pair(c.labelPoints, c.labelPoints)) << "the options' box and the labels";
  }

  const MenuFontOf menu(14.5);
  // With 14.5 points in the menu the derived size would be 17, so 20 can only come from the
  // setting.
  kLabelFontSize.Set(20);
  EXPECT_EQ(shown(), std::pair(20, 20)) << "a stored size wins";
}

// The dialog opens first, the other copy saves next, and then one tick is changed here. Apply may
// write that one setting only; writing every value the pages show would undo the five saved
// meanwhile.
TEST_F(MeasureOptionsTest, WhatTheUserLeftAsTheSheetShowedItKeepsWhatAnotherCopySavedMeanwhile) {
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::General);
  // The line width is reached by its stored key, without going through the tool defaults, so that
  // this copy knows nothing of the change.
  const Setting<int64_t> lineWidth("layerdll/LINE_logpen.lopnWidth.x");
  {
    // Another copy of the program keeps options that this one never stored, on every page.
    const SettingsStore other(SettingsStorePath());
    // These go to `other`, which is the current store while it lives; the end of the block gives
    // the place back to the fixture's own.
    kSpaceBeforeUnit.Set(true);
    kLabelFontSize.Set(20);
    kShowAllAngles.Set(true);
    kShowGroupMembers.Set(false);
    lineWidth.Set(5);
    ASSERT_TRUE(SettingsStore::Current().Save());
  }
  const QList<QCheckBox*> boxes = options.PageAt(MeasureOptionsDialog::Page::General).findChildren<QCheckBox*>();
  // The box is looked up by its caption, so the test does not depend on its place on the page.
  const auto hide = std::ranges::find(boxes, Tr("ids_hidemoving"), &QCheckBox::text);
  ASSERT_NE(hide, boxes.end());
  (*hide)->setChecked(true);
  ASSERT_TRUE(options.Apply());
  ASSERT_TRUE(SettingsStore::Current().Save());

  // The file is read without a settings store, so the values seen are those on disk and not any
  // that a store holds in memory.
  const QSettings file(SettingsStorePath(), QSettings::IniFormat);
  EXPECT_EQ(file.value(kHideLabelsWhileMoving.Key()).toString(), QString("1")) << "the change made here";
  EXPECT_EQ(file.value(kSpaceBeforeUnit.Key()).toString(), QString("1")) << "theirs, which the page showed unticked";
  EXPECT_EQ(file.value(kLabelFontSize.Key()).toString(), QString("20"));
  EXPECT_EQ(file.value(kShowAllAngles.Key()).toString(), QString("1"));
  EXPECT_EQ(file.value(kShowGroupMembers.Key()).toString(), QString("0"));
  EXPECT_EQ(file.value(lineWidth.Key()).toString(), QString("5")) << "the defaults page wrote none of its values";
}

// The removal changes the list of columns on the page without the user having moved or ticked one.
// Apply must not take that for a change of the layout and write it over the order the other copy
// saved.
TEST_F(MeasureOptionsTest, AColumnTypeRemovedInItsEditorLeavesTheLayoutThatAnotherCopySavedMeanwhile) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  Definitions definitions = store.Get();
  definitions.columns = {{.id = "c1", .name = "Twice"}};
  ASSERT_TRUE(store.Replace(definitions));
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Results);
  // Two places changed round make a layout that differs from the built-in one, so it can be
  // recognised in the file.
  ColumnLayout theirs = BuiltInColumnLayout();
  std::swap(theirs.order[2], theirs.order[3]);
  {
    const SettingsStore other(SettingsStorePath());
    SaveColumnLayout(theirs);
    ASSERT_TRUE(SettingsStore::Current().Save());
  }
  dialogs.Then([](QDialog& editor) {
    auto& list = *editor.findChild<QTreeWidget*>();
    list.setCurrentItem(list.topLevelItem(0));
    ClickButton(editor, PlainText(Tr("ids_delete")));
    editor.accept();
  });
  // The editor writes the definitions itself when it is accepted, so the column is gone before
  // Apply.
  options.PageAt(MeasureOptionsDialog::Page::Results).findChild<QPushButton*>("customColumns")->click();
  ASSERT_TRUE(store.Get().columns.empty());
  ASSERT_TRUE(options.Apply());
  ASSERT_TRUE(SettingsStore::Current().Save());

  // A new store reads the file afresh and is the one StoredColumnLayout asks while it lives. The
  // result is an optional, so a layout that was never stored would differ as well.
  const SettingsStore file(SettingsStorePath());
  EXPECT_EQ(StoredColumnLayout({}), std::optional(theirs)) << "the column that went is no change of the layout";
}

// Three changes meet here: a move and two ticks left unapplied on the page, a column added by
// another copy, and a script deleted in the manager. Saving the deletion reads the definitions
// again, which brings the new column in and must not cost the page its own changes.
TEST_F(MeasureOptionsTest, TheScriptManagerLeavesTheResultsPagesChangesNotAppliedAndAddsTheColumnsAnotherCopyAdded) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  SaveALineScript(store);
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Results);
  QWidget& page = options.PageAt(MeasureOptionsDialog::Page::Results);
  // Built by hand as the Up click below should leave it: the column at place 3 trades places with
  // the one at 2, with its tick.
  ColumnLayout mine = CurrentColumnLayout(store.Get());
  std::swap(mine.order[2], mine.order[3]);
  std::swap(mine.visible[2], mine.visible[3]);
  std::swap(mine.width[2], mine.width[3]);
  page.findChild<QListWidget*>()->setCurrentRow(3);
  page.findChild<QPushButton*>("columnUp")->click();
  // The six statistic switches, then the members' rows.
  const QList<QCheckBox*> boxes = page.findChildren<QCheckBox*>();
  ASSERT_EQ(boxes.size(), 7);
  // The first six boxes follow the order of StatisticsSwitch, so box 1 belongs to switch 1. The
  // two boxes are set against the stored values to be real changes.
  boxes[1]->setChecked(!StatisticsSwitch(1).Get());
  boxes[6]->setChecked(!kShowGroupMembers.Get());
  {
    DefinitionStore other;
    // Loading first matters: Replace takes the whole set of definitions, so starting from an empty
    // one would remove the script and its column.
    other.Load();
    Definitions theirs = other.Get();
    theirs.columns.push_back({.id = "c2", .name = "Theirs"});
    ASSERT_TRUE(other.Replace(theirs));
  }
  dialogs.Then([this](QDialog& manager) {
    auto& list = *manager.findChild<QTreeWidget*>();
    list.setCurrentItem(list.topLevelItem(0));
    // The Yes button itself is clicked, as accepting a message box does not tell which of its
    // buttons was chosen.
    dialogs.Then([](QDialog& question) { dynamic_cast<QMessageBox&>(question).button(QMessageBox::Yes)->click(); });
    ClickButton(manager, PlainText(Tr("ids_delete")));
    manager.accept();
  });
  page.findChild<QPushButton*>("scripts")->click();
  ASSERT_TRUE(store.Get().scripts.empty());
  ASSERT_EQ(UserColumnIds(store.Get()), (std::vector<std::string>{"c1", "c2"})) << "read with the scripts";
  // Box and setting must still differ, which means that the tick is neither lost nor applied yet.
  EXPECT_TRUE(boxes[1]->isChecked() != StatisticsSwitch(1).Get()) << "the switch ticked here stays";
  EXPECT_TRUE(boxes[6]->isChecked() != kShowGroupMembers.Get());

  // Noted before Apply, after which box and setting agree and could no longer show which value
  // won.
  const bool statistic = boxes[1]->isChecked();
  const bool members = boxes[6]->isChecked();
  ASSERT_TRUE(options.Apply());
  const ColumnLayout kept = CurrentColumnLayout(store.Get());
  // The move made here with the present user columns fitted in, c2 among them: neither side's
  // change is lost.
  const ColumnLayout expected = FitUserColumns(mine, UserColumnIds(store.Get()), true);
  EXPECT_EQ(kept.order, expected.order) << "the column moved here, and theirs behind";
  EXPECT_EQ(kept.visible, expected.visible);
  EXPECT_EQ(StatisticsSwitch(1).Get(), statistic);
  EXPECT_EQ(kShowGroupMembers.Get(), members);
}

// A bundle carries a column layout, so importing it replaces the order and ticks on the page, even
// a move not applied yet. The statistic and group switches are no part of that layout and keep
// what the user ticked.
TEST_F(MeasureOptionsTest, AnImportedBundleBringsItsColumnsToTheResultsPageAndLeavesTheSwitchesNotApplied) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  ColumnLayout bundled = CurrentColumnLayout(store.Get());
  // Turned round so that the bundle's layout differs from the one in force and its arrival can be
  // seen.
  bundled.visible[2] = !bundled.visible[2];
  const QString bundle = TempPath("bundle.jmt");
  ASSERT_TRUE(ExportMeasureSettings(store, bundle, bundled));
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Results);
  QWidget& page = options.PageAt(MeasureOptionsDialog::Page::Results);
  auto& list = *page.findChild<QListWidget*>();
  list.setCurrentRow(3);
  // This move is to be overridden by the import, so row 2 must show its former column again below.
  page.findChild<QPushButton*>("columnUp")->click();
  // The six statistic switches, then the members' rows.
  const QList<QCheckBox*> boxes = page.findChildren<QCheckBox*>();
  ASSERT_EQ(boxes.size(), 7);
  const bool statistic = !StatisticsSwitch(4).Get();
  const bool members = !kShowGroupMembers.Get();
  boxes[4]->setChecked(statistic);
  boxes[6]->setChecked(members);

  // Queued before the click, which opens the file dialog and waits for it.
  dialogs.ChooseFile(bundle);
  page.findChild<QPushButton*>("importBundle")->click();
  EXPECT_EQ(list.item(2)->text(), PlainText(Tr("ids_sheet2"))) << "the bundle's order, over the column moved here";
  EXPECT_EQ(list.item(2)->checkState() == Qt::Checked, bundled.visible[2]);
  EXPECT_EQ(boxes[4]->isChecked(), statistic) << "the switch ticked here stays";
  EXPECT_EQ(boxes[6]->isChecked(), members);
  ASSERT_TRUE(options.Apply());
  EXPECT_EQ(CurrentColumnLayout(store.Get()).visible, bundled.visible);
  EXPECT_EQ(StatisticsSwitch(4).Get(), statistic);
  EXPECT_EQ(kShowGroupMembers.Get(), members);
}

// A change of the defaults page takes in the user columns another copy saved meanwhile, or is refused over the labels'
// file that copy left unreadable here, and the definitions are read again: either way the results page lists the
// user columns as they are now.
TEST_F(MeasureOptionsTest, TheResultsPageListsTheUserColumnsThatCameOrWentWithAnApplyOrAfterItsRefusal) {
  // Two rounds run over one open dialog. In each, another copy replaces a user column and then the
  // defaults page applies a tick. The first Apply succeeds, the second is refused, and after both
  // the list must show the new column and not the one that went.
  DefinitionStore& store = shell->Service<DefinitionStore>();
  ASSERT_NO_FATAL_FAILURE(SaveALineScript(store));
  Definitions definitions = store.Get();
  // The columns are now c1 and c0. The script needs c1, so the rounds below exchange the second
  // one only.
  definitions.columns.push_back({.id = "c0", .name = "Spare"});
  ASSERT_TRUE(store.Replace(definitions));
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Results);
  const auto& list = *options.PageAt(MeasureOptionsDialog::Page::Results).findChild<QListWidget*>();
  const auto listed = [&list] {
    QStringList names;
    for (int row = 0; row < list.count(); ++row) names << list.item(row)->text();
    return names;
  };
  struct Step {
    const char* what;
    const char* went;
    ColumnType came;
    bool refused;
  };
  // The columns go from c1, c0 to c1, c2 and then to c1, c3: what came in the first round is what
  // goes in the second.
  const Step steps[] = {{"taken in", "Spare", {.id = "c2", .name = "Theirs"}, false},
                        {"read again after a refusal", "Theirs", {.id = "c3", .name = "Later"}, true}};
  bool tick = true;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(listed().contains(step.went));
    {
      DefinitionStore other;
      other.Load();
      Definitions theirs = other.Get();
      theirs.columns = {theirs.columns[0], step.came};
      ASSERT_TRUE(other.Replace(theirs));
    }
    if (step.refused) {
      // Emptying the labels' file makes it unreadable here, so the Apply below is refused; the
      // message about it needs its answer queued now.
      QFile labels(SettingsFilePath(".jdw"));
      ASSERT_TRUE(labels.open(QIODevice::WriteOnly | QIODevice::Truncate));
      dialogs.Then([](QDialog& message) { message.accept(); });
    }
    auto* line = DefaultsEditor<CheckComboBox>(options, "LINE", "ids_labeltype");
    ASSERT_TRUE(line);
    // Setting the tick in the first round and clearing it in the second makes a change both times,
    // without which Apply would have nothing of this page to write.
    line->SetCheck(line->count() - 1, tick);
    tick = !tick;

    EXPECT_EQ(options.Apply(), !step.refused);
    // Holds after the refusal too, since the definitions are read again before the user goes on.
    ASSERT_EQ(UserColumnIds(store.Get()), (std::vector<std::string>{"c1", step.came.id}));
    EXPECT_FALSE(listed().contains(step.went)) << "the column that went";
    EXPECT_EQ(listed().count(step.came.name), 1) << "the column that came";
    EXPECT_FALSE(options.findChild<QPushButton*>("apply")->isEnabled()) << "that they came or went is no change";
  }
}

// A user column moved up the list goes, while a column below it is selected: the one selected stays so, for Up and
// Down to move it and no other.
TEST_F(MeasureOptionsTest, TheColumnSelectedOnTheResultsPageStaysSelectedWhenAColumnBeforeItGoes) {
  // The list has to follow its selected column and not its row number when the store drops a
  // column above it.
  DefinitionStore& store = shell->Service<DefinitionStore>();
  ASSERT_NO_FATAL_FAILURE(SaveALineScript(store));
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Results);
  QWidget& page = options.PageAt(MeasureOptionsDialog::Page::Results);
  auto& list = *page.findChild<QListWidget*>();
  list.setCurrentRow(list.count() - 1);
  ASSERT_EQ(list.currentItem()->text(), "Twice");
  while (list.currentRow() > 3) page.findChild<QPushButton*>("columnUp")->click();
  // "Twice" now stands at row 3, above this one. When it goes, the rows below move up by one, so
  // the same column is found at row 5 - 1 = 4.
  list.setCurrentRow(5);
  const QString selected = list.currentItem()->text();

  Definitions definitions = store.Get();
  definitions.columns.clear();
  // The open page follows the store by itself: the column leaves the list without an Apply.
  ASSERT_TRUE(store.Replace(definitions));
  ASSERT_TRUE(list.findItems("Twice", Qt::MatchExactly).isEmpty()) << "the column went";
  ASSERT_TRUE(list.currentItem());
  EXPECT_EQ(list.currentItem()->text(), selected);
  EXPECT_EQ(list.currentRow(), 4);
}

// The definitions read again over a results page that the user left as it showed them keep the column selected there,
// for Up and Down to move it and no other.
TEST_F(MeasureOptionsTest, TheColumnSelectedOnTheResultsPageStaysSelectedWhenTheDefinitionsAreReadAgain) {
  // Two ways of reading the definitions again are tried, closing the script manager and importing
  // a bundle. Neither changes the layout, so the list must come back with the same column
  // selected.
  DefinitionStore& store = shell->Service<DefinitionStore>();
  ASSERT_NO_FATAL_FAILURE(SaveALineScript(store));
  const QString bundle = TempPath("bundle.jmt");
  // Exported with the layout in force, so that the import refreshes the list without moving
  // anything.
  ASSERT_TRUE(ExportMeasureSettings(store, bundle, CurrentColumnLayout(store.Get())));
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Results);
  QWidget& page = options.PageAt(MeasureOptionsDialog::Page::Results);
  auto& list = *page.findChild<QListWidget*>();
  const struct {
    const char* what;
    std::function<void()> reread;
  } cases[] = {
      {"the scripts manager closed",
       [&] {
         dialogs.Then([](QDialog& manager) { manager.accept(); });
         page.findChild<QPushButton*>("scripts")->click();
       }},
      {"a bundle imported",
       [&] {
         dialogs.ChooseFile(bundle);
         page.findChild<QPushButton*>("importBundle")->click();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Chosen anew in each round, away from row 0, so that a list whose selection was reset to the
    // top would be noticed.
    list.setCurrentRow(4);
    const QString selected = list.currentItem()->text();
    c.reread();
    ASSERT_TRUE(dialogs.IsDone());
    ASSERT_TRUE(list.currentItem());
    EXPECT_EQ(list.currentItem()->text(), selected);
    EXPECT_EQ(list.currentRow(), 4);
    // The buttons depend on the selected row, so they must have been brought up to date with it.
    EXPECT_TRUE(page.findChild<QPushButton*>("columnUp")->isEnabled());
  }
}

// Covers a rebuild of the defaults grid while it holds edits. New scripts must appear at once,
// edited rows must keep their entries and the others show what is stored. A second part repeats
// this after Apply, when the values to compare an edit with have moved on.
TEST_F(MeasureOptionsTest, AScriptAddedInTheManagerIsOfferedByTheDefaultsAtOnceAndItsTickIsKept) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  Definitions definitions = store.Get();
  definitions.columns = {{.id = "c1", .name = "Twice"}};
  definitions.customTypes = {NewCustomType("LC", {MeaType::Line, MeaType::Circle1})};
  ASSERT_TRUE(store.Replace(definitions));
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Results);
  auto* label = DefaultsEditor<CheckComboBox>(options, "LINE", "ids_labeltype");
  ASSERT_TRUE(label);
  // The number of entries before the script exists is also the index at which the script's entry
  // will stand.
  const int builtIn = label->count();
  const int builtWidth = DefaultsEditor<QSpinBox>(options, "LINE", "ids_linewidth")->value();
  // The edit to 5 below is a change only if the width is not 5 already.
  ASSERT_NE(builtWidth, 5);
  DefaultsEditor<QSpinBox>(options, "LINE", "ids_linewidth")->setValue(5);
  const bool firstTicked = label->IsChecked(0);
  label->SetCheck(0, !firstTicked);

  Definitions added = store.Get();
  added.scripts.push_back({.id = "s1",
                           .script = "function main(o,u) return o[1].length * 2 end",
                           .objectType = MeaType::Line,
                           .columnId = "c1"});
  // The second script belongs to the custom type and not to lines, so the lines' box below grows
  // by one entry and not by two.
  added.scripts.push_back({.id = "s2",
                           .script = "function main(o,u) return 1 end",
                           .objectType = MeaType::MeaObj,
                           .columnId = "c1",
                           .customTypeId = added.customTypes.front().id});
  ASSERT_TRUE(store.Replace(added)) << "as the manager's OK keeps them";

  // Asked for anew, because the replaced definitions had the grid make its editors again.
  label = DefaultsEditor<CheckComboBox>(options, "LINE", "ids_labeltype");
  ASSERT_EQ(label->count(), builtIn + 1);
  EXPECT_EQ(label->itemText(builtIn), "Twice");
  EXPECT_FALSE(label->IsChecked(builtIn));
  EXPECT_EQ(DefaultsEditor<QSpinBox>(options, "LINE", "ids_linewidth")->value(), 5) << "edits not applied stay";
  EXPECT_EQ(label->IsChecked(0), !firstTicked);
  EXPECT_EQ(DefaultsEditor<QSpinBox>(options, "ARC", "ids_linewidth")->value(),
            shell->Service<ToolDefaults>().Value("ARC", DefaultProperty::Width))
      << "rows not edited show what is kept";
  const QTreeWidget& grid = dynamic_cast<DefaultsPage&>(options.PageAt(MeasureOptionsDialog::Page::Defaults)).Grid();
  // Groups of custom types come after the built-in ones, so the only one is last.
  QTreeWidgetItem* custom = grid.topLevelItem(grid.topLevelItemCount() - 1);
  ASSERT_EQ(custom->text(0), "LC");
  auto* typeLabel = dynamic_cast<CheckComboBox*>(grid.itemWidget(custom->child(0), 1));
  ASSERT_EQ(typeLabel->count(), 2) << "its name, then its script";

  label->SetCheck(builtIn, true);
  typeLabel->SetCheck(0, false);
  typeLabel->SetCheck(1, true);
  ASSERT_TRUE(options.Apply());
  EXPECT_EQ(DefaultScriptKeys(MeaType::Line, store.Get()), std::vector<std::string>{"s1"});
  // A horizontal line is a type of its own, so the tick in the lines' box must not reach it.
  EXPECT_EQ(DefaultScriptKeys(MeaType::HLine, store.Get()), std::vector<std::string>{}) << "s1 is for lines only";
  const std::vector<LabelItem> typeLabels = store.Get().customTypes.front().labels;
  // A custom type keeps an entry for each label with its state, so the cleared name stays in the
  // list as false.
  EXPECT_EQ(typeLabels, (std::vector<LabelItem>{{kNameLabelKey, false}, {"s2", true}}));
  EXPECT_TRUE(QFile::exists(SettingsFilePath(".jdw")));

  // After Apply, what was applied is what a later edit is told from: one that goes back to an earlier value is kept.
  DefaultsEditor<QSpinBox>(options, "LINE", "ids_linewidth")->setValue(builtWidth);
  // Width and ticks go back to what they were when the dialog opened. Compared with those first
  // values they would not count as edits, and the rebuild below would put the applied 5 and the
  // ticks back.
  DefaultsEditor<CheckComboBox>(options, "LINE", "ids_labeltype")->SetCheck(builtIn, false);
  dynamic_cast<CheckComboBox*>(grid.itemWidget(grid.topLevelItem(grid.topLevelItemCount() - 1)->child(0), 1))
      ->SetCheck(1, false);
  // Another column is enough to replace the definitions and so to rebuild the grid over the
  // pending edits.
  Definitions more = store.Get();
  more.columns.push_back({.id = "c2", .name = "Thrice"});
  ASSERT_TRUE(store.Replace(more));
  EXPECT_EQ(DefaultsEditor<QSpinBox>(options, "LINE", "ids_linewidth")->value(), builtWidth);
  EXPECT_FALSE(DefaultsEditor<CheckComboBox>(options, "LINE", "ids_labeltype")->IsChecked(builtIn));
  // The group's item is fetched again too, as the rebuild replaces the items along with their
  // editors.
  QTreeWidgetItem* again = grid.topLevelItem(grid.topLevelItemCount() - 1);
  EXPECT_FALSE(dynamic_cast<CheckComboBox*>(grid.itemWidget(again->child(0), 1))->IsChecked(1));
}

// Two copies change labels of different types in the same definitions. Apply has to join its own
// change with the other copy's instead of refusing or overwriting it, and the page then shows
// both.
TEST_F(MeasureOptionsTest, AChangeOverWhatAnotherCopySavedKeepsBothAndShowsTheirs) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  Definitions definitions = store.Get();
  definitions.columns = {{.id = "c1", .name = "Twice"}};
  // Both scripts fill the column c1, one for lines and one for points, so each box ends with an
  // entry of the same name.
  for (const auto& [id, type] : {std::pair{"s1", MeaType::Line}, std::pair{"s2", MeaType::Point}}) {
    definitions.scripts.push_back(
        {.id = id, .script = "function main(o,u) return 2 end", .objectType = type, .columnId = "c1"});
  }
  ASSERT_TRUE(store.Replace(definitions));
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Defaults);

  DefinitionStore other;
  other.Load();
  Definitions theirs = other.Get();
  // Labels are kept per group of types, so the other copy's tick goes into whichever group holds
  // lines.
  for (LabelGroupSetting& group : theirs.labelGroups) {
    if (std::ranges::find(group.types, MeaType::Line) != group.types.end()) group.labels = {{"s1", true}};
  }
  ASSERT_TRUE(other.Replace(theirs));

  auto* point = DefaultsEditor<CheckComboBox>(options, "POINT", "ids_labeltype");
  ASSERT_TRUE(point);
  point->SetCheck(point->count() - 1, true);
  ASSERT_TRUE(options.Apply());
  // Joining the two changes is no refusal, so the user is told nothing.
  EXPECT_TRUE(dialogs.Messages().isEmpty());
  auto* line = DefaultsEditor<CheckComboBox>(options, "LINE", "ids_labeltype");
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->IsChecked(line->count() - 1)) << "the page shows what the other copy saved";

  // A later change of the page's does not take theirs back, and shows their names.
  {
    DefinitionStore renamer;
    renamer.Load();
    Definitions renamed = renamer.Get();
    // Only the name changes while the id stays, so the scripts still find their column and the
    // boxes must show the new name.
    renamed.columns[0].name = "Thrice";
    ASSERT_TRUE(renamer.Replace(renamed));
  }
  point = DefaultsEditor<CheckComboBox>(options, "POINT", "ids_labeltype");
  ASSERT_TRUE(point);
  // Again a change that has nothing to do with lines; the other copy's tick there must come
  // through it a second time.
  point->SetCheck(point->count() - 1, false);
  ASSERT_TRUE(options.Apply());
  line = DefaultsEditor<CheckComboBox>(options, "LINE", "ids_labeltype");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->itemText(line->count() - 1), QString("Thrice"))
      << "the scripts by their columns' names as saved there";
  // Loaded from the files, so this is what the next start of the program would see.
  DefinitionStore next;
  next.Load();
  EXPECT_EQ(DefaultScriptKeys(MeaType::Line, next.Get()), std::vector<std::string>{"s1"}) << "theirs stays";
  EXPECT_TRUE(DefaultScriptKeys(MeaType::Point, next.Get()).empty());
}

// Tells two failures apart. If the file cannot be written, the entries stay in the page and a
// second Apply keeps them. If it cannot be read, the page goes back to what is stored and the
// change has to be made again.
TEST_F(MeasureOptionsTest, ADefinitionsFileThatCannotBeWrittenKeepsTheDialogOpenWithTheEntriesForAnotherTry) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  ASSERT_NO_FATAL_FAILURE(SaveALineScript(store));
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Defaults);
  options.show();
  auto [line, script, labels] = TickTheLineScriptOverAnUnwritableFile(options);
  ASSERT_TRUE(line);
  ASSERT_FALSE(labels.isEmpty());

  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  // OK is used and not Apply because it would close the dialog on success, so that staying open
  // can be seen.
  options.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialogs.Messages().value(0), Tr("ids_optionsfilenotsaved", labels)) << "the user is told";
  EXPECT_TRUE(options.isVisible()) << "the dialog stays open";
  EXPECT_TRUE(line->IsChecked(script)) << "with what the user entered";
  EXPECT_TRUE(options.findChild<QPushButton*>("apply")->isEnabled());
  EXPECT_TRUE(DefaultScriptKeys(MeaType::Line, store.Get()).empty()) << "nothing of it was kept";

  // With the folder gone the file can be created, and the tick still in the box is applied without
  // being made again.
  ASSERT_TRUE(QDir().rmdir(labels));
  ASSERT_TRUE(options.Apply()) << "tried again once the file can be written";
  EXPECT_EQ(DefaultScriptKeys(MeaType::Line, store.Get()), std::vector<std::string>{"s1"});
  DefinitionStore next;
  next.Load();
  EXPECT_EQ(DefaultScriptKeys(MeaType::Line, next.Get()), std::vector<std::string>{"s1"});

  // Unlike a change refused over a file that another copy left unreadable here: the page shows what was read again.
  QFile emptied(labels);
  // Emptied and not replaced by a folder: the file exists and can be written, but its content is
  // no longer readable as labels.
  ASSERT_TRUE(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
  emptied.close();
  line->SetCheck(script, false);
  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  EXPECT_FALSE(options.Apply());
  EXPECT_EQ(dialogs.Messages().value(1), Tr("ids_definitionsunreadable", labels));
  // The box was cleared above, yet the editor asked for anew is ticked, as that is the state that
  // had been kept.
  line = DefaultsEditor<CheckComboBox>(options, "LINE", "ids_labeltype");
  EXPECT_TRUE(line->IsChecked(script)) << "the refused tick is to be made anew";
}

// One Apply meets both failures: units that another copy changed, which are read again, and a
// labels' file that cannot be written. Reading the units again must not make the defaults page
// drop its tick.
TEST_F(MeasureOptionsTest, EntriesThatCouldNotBeWrittenStayThoughTheUnitsOfTheSameApplyWereRefused) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  ASSERT_NO_FATAL_FAILURE(SaveALineScript(store));
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Defaults);
  OptionsStore other;
  UnitTable theirs = other.Units();
  ASSERT_TRUE(theirs.AddUserUnit("League", "lea", 2e-4));
  other.SetUnits(theirs);
  // Ticking the third row chooses that unit as the current one, a change that collides with the
  // table saved above.
  options.PageAt(MeasureOptionsDialog::Page::LengthUnit)
      .findChild<QTreeWidget*>()
      ->topLevelItem(2)
      ->setCheckState(1, Qt::Checked);
  auto [line, script, labels] = TickTheLineScriptOverAnUnwritableFile(options);
  ASSERT_TRUE(line);
  ASSERT_FALSE(labels.isEmpty());

  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  EXPECT_FALSE(options.Apply());
  // Compared as a whole list, so a second message would fail here too.
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_optionsfilenotsaved", labels)});
  EXPECT_EQ(shell->Service<OptionsStore>().Units(), theirs) << "their units were read again";
  line = DefaultsEditor<CheckComboBox>(options, "LINE", "ids_labeltype");
  EXPECT_TRUE(line->IsChecked(script)) << "the tick was refused by no other copy: it stays for another try";

  ASSERT_TRUE(QDir().rmdir(labels));
  // The units on the page are now the other copy's, so only the tick is left to keep, and this
  // Apply goes through.
  ASSERT_TRUE(options.Apply());
  EXPECT_EQ(DefaultScriptKeys(MeaType::Line, store.Get()), std::vector<std::string>{"s1"});
}

// Runs six editors through two failures each, twelve rounds in all. In each round the first OK is
// refused with the entries left in place, the file is mended while the editor is open, and the
// second OK keeps them. In the unreadable rounds, what another copy added elsewhere must survive
// as well.
TEST_F(MeasureOptionsTest, AnEditorWhoseFileCannotBeWrittenOrReadStaysOpenWithTheEntriesForAnotherTry) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  Definitions definitions = store.Get();
  definitions.customTypes = {NewCustomType("LC", {MeaType::Line, MeaType::Circle1})};
  definitions.columns = {{.id = "c1", .name = "Twice"}};
  definitions.rows.push_back({.id = "r1", .name = "Sum"});
  definitions.scripts = {
      {.id = "s1", .script = "function main(o,u) return 2 end", .objectType = MeaType::Line, .columnId = "c1"}};
  definitions.presets = {{.name = "Short", .items = {{0, 40, 1, ""}}}};
  const QString script = TempPath("twice.lua");
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("function main(o,u) return 2 end") > 0);
  file.close();

  // Chooses the first row and presses Delete. Where the editor asks back, the answer is queued
  // first, as the question opens during the click.
  const auto removeFirst = [this](QDialog& editor, bool confirmed) {
    auto& list = *editor.findChild<QTreeWidget*>();
    list.setCurrentItem(list.topLevelItem(0));
    if (confirmed) {
      dialogs.Then([](QDialog& question) { dynamic_cast<QMessageBox&>(question).button(QMessageBox::Yes)->click(); });
    }
    for (QPushButton* button : editor.findChildren<QPushButton*>()) {
      if (button->text() == Tr("ids_delete")) button->click();
    }
  };
  const auto listEmptied = [](QDialog& editor) { return editor.findChild<QTreeWidget*>()->topLevelItemCount() == 0; };
  struct Case {
    const char* what;
    // The file this editor writes, and so the one that is spoilt.
    DefinitionFile file;
    std::function<bool()> open;
    std::function<void(QDialog&)> edit;
    // Tells whether the edit is still to be seen in the open editor; `kept` asks the same of a
    // store's definitions. The two must differ after a refusal.
    std::function<bool(QDialog&)> entered;
    std::function<bool(const Definitions&)> kept;
  };
  const Case cases[] = {
      {"custom types", DefinitionFile::CustomTypes, [&] { return EditCustomTypes(shell->MainWindow(), store); },
       [&](QDialog& editor) { removeFirst(editor, false); }, listEmptied,
       [](const Definitions& kept) { return kept.customTypes.empty(); }},
      {"columns", DefinitionFile::Columns, [&] { return EditColumnTypes(shell->MainWindow(), store); },
       [&](QDialog& editor) { removeFirst(editor, false); }, listEmptied,
       [](const Definitions& kept) { return kept.columns.empty(); }},
      {"rows", DefinitionFile::Rows, [&] { return EditRowTypes(shell->MainWindow(), store); },
       [&](QDialog& editor) { removeFirst(editor, false); }, listEmptied,
       [](const Definitions& kept) { return std::ranges::find(kept.rows, "r1", &RowType::id) == kept.rows.end(); }},
      {"scripts", DefinitionFile::Scripts, [&] { return EditScriptDefinitions(shell->MainWindow(), store); },
       [&](QDialog& editor) { removeFirst(editor, true); }, listEmptied,
       [](const Definitions& kept) { return kept.scripts.empty(); }},
      {"a script column", DefinitionFile::Scripts, [&] { return AddScriptColumn(shell->MainWindow(), store); },
       [&](QDialog& editor) {
         // A built-in column, which the script already there does not fill.
         editor.findChildren<QComboBox*>().at(0)->setCurrentIndex(0);
         editor.findChild<PathEdit*>()->setText(script);
       },
       [&](QDialog& editor) { return editor.findChild<PathEdit*>()->text() == script; },
       [](const Definitions& kept) { return kept.scripts.size() == 2; }},
      {"column presets", DefinitionFile::Presets,
       [&] {
         // The call gives no result to pass on, so the outcome of this case rests on what `kept`
         // finds in the stores.
         pane->ManagePresets();
         return true;
       },
       [](QDialog& editor) {
         auto& list = *editor.findChild<QTreeWidget*>();
         list.setCurrentItem(list.topLevelItem(0));
         ClickButton(editor, PlainText(Tr("ids_remove")));
       },
       listEmptied, [](const Definitions& kept) { return kept.presets.empty(); }},
  };
  const auto path = [](DefinitionFile kind) { return SettingsFilePath(DefinitionFileExtension(kind)); };
  // Looks in both lists, because which one receives the other copy's record depends on the editor
  // under test.
  const auto theirsKept = [](const Definitions& kept) {
    return std::ranges::find(kept.customTypes, "Theirs", &CustomMeaType::name) != kept.customTypes.end() ||
           std::ranges::find(kept.rows, "Theirs", &RowType::name) != kept.rows.end();
  };
  for (const Case& c : cases) {
    for (const bool unreadable : {false, true}) {
      SCOPED_TRACE(unreadable ? "left unreadable by another copy" : "a folder in its place");
      // Starts the round from the full definitions, which also takes away the record that the
      // other copy added in an earlier one.
      ASSERT_TRUE(store.Replace(definitions)) << c.what;
      QFile kept(path(c.file));
      ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << c.what;
      // Kept to write the file back exactly as it was, as if the obstacle had gone by itself.
      const QByteArray bytes = kept.readAll();
      kept.close();
      QString message = Tr("ids_optionsfilenotsaved", path(c.file));
      if (unreadable) {
        // Another copy adds a record to a file that the editor leaves alone, and leaves the editor's file unreadable
        // here, as a later version might.
        const bool addsRow = c.file == DefinitionFile::CustomTypes;
        // It has to be another file than the editor's: rows when custom types are edited, custom
        // types otherwise.
        const DefinitionFile theirFile = addsRow ? DefinitionFile::Rows : DefinitionFile::CustomTypes;
        DefinitionStore other;
        other.Load();
        Definitions theirs = other.Get();
        if (addsRow) {
          theirs.rows.push_back({.id = "theirs", .name = "Theirs"});
        } else {
          theirs.customTypes.push_back(NewCustomType("Theirs", {MeaType::Point, MeaType::Line}));
        }
        ASSERT_TRUE(other.Replace(theirs)) << c.what;
        // Overwritten only after the other copy has saved; before that, the copy would have met
        // the unreadable file itself.
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly | QIODevice::Truncate) && kept.write("later") > 0) << c.what;
        kept.close();
        QStringList paths;
        // The message names both the unreadable file and the one the other copy changed, in the
        // order of kDefinitionFiles and not in the order they were touched.
        for (const DefinitionFile each : kDefinitionFiles) {
          if (each == c.file || each == theirFile) paths << path(each);
        }
        message = Tr("ids_definitionsunreadable", paths.join("\n"));
      } else {
        // A folder where the file was cannot be written over, nor read as what another copy saved there.
        ASSERT_TRUE(kept.remove() && QDir().mkpath(path(c.file))) << c.what;
      }
      dialogs.Then([&](QDialog& editor) {
        c.edit(editor);
        // The notice opens inside the click on OK, so its answer must be queued before it.
        dialogs.Then([](QDialog& told) { told.accept(); });
        QPushButton* ok = editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        ok->click();
        EXPECT_TRUE(editor.isVisible()) << "the editor stays open: " << c.what;
        EXPECT_TRUE(c.entered(editor)) << "with what the user entered: " << c.what;
        EXPECT_FALSE(c.kept(store.Get())) << "nothing of it was kept: " << c.what;
        // Only the first kind of round has a folder to remove; the test for it comes first, so
        // rmdir is not tried on a file.
        EXPECT_TRUE((unreadable || QDir().rmdir(path(c.file))) && kept.open(QIODevice::WriteOnly) &&
                    kept.write(bytes) == bytes.size());
        kept.close();
        ok->click();
        EXPECT_FALSE(editor.isVisible()) << "kept once the file can be written and read: " << c.what;
        // A check has failed if this runs, and leaving the editor lets the modal call return
        // instead of waiting for ever.
        if (editor.isVisible()) editor.reject();
      });
      EXPECT_TRUE(c.open()) << c.what;
      ASSERT_TRUE(dialogs.IsDone()) << "the user was told while the editor was open: " << c.what;
      EXPECT_EQ(dialogs.Messages().last(), message) << c.what;
      DefinitionStore next;
      next.Load();
      // Looks at the store in memory and at one loaded from the files, which must agree after the
      // second OK.
      for (const Definitions* now : {&store.Get(), &next.Get()}) {
        EXPECT_TRUE(c.kept(*now)) << c.what;
        // A record of the other copy exists only in the unreadable rounds, so it must be missing
        // in the others.
        EXPECT_EQ(theirsKept(*now), unreadable) << "what the other copy added, read again, stays: " << c.what;
      }
    }
  }
}

// The script refers by id to a column and perhaps to a custom type or row. When the other copy's
// removal of one of these is read again during a refusal, the open dialog still names it. The
// second OK must bring it back with the script, or the script would refer to nothing.
TEST_F(MeasureOptionsTest, AScriptColumnAddedAgainAfterARefusalKeepsWhatItIsForThoughAnotherCopyRemovedIt) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  Definitions definitions = store.Get();
  definitions.customTypes = {NewCustomType("LC", {MeaType::Line, MeaType::Circle1})};
  definitions.columns = {{.id = "c1", .name = "Twice"}};
  // The definitions hold no script, so the one found at the end can only be the one added here.
  definitions.rows = {{.id = "r1", .name = "Sum"}};
  const QString script = TempPath("twice.lua");
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("function main(o,u) return 2 end") > 0);
  file.close();
  const QString scripts = SettingsFilePath(DefinitionFileExtension(DefinitionFile::Scripts));
  struct Case {
    const char* what;
    DefinitionFile file;
    QString target;  ///< what the script runs over
    std::function<void(Definitions&)> removeThere;
    std::function<bool(const Definitions&)> there;
  };
  const Case cases[] = {
      {"its column", DefinitionFile::Columns, FormatTypeName(MeaType::Line),
       [](Definitions& theirs) { theirs.columns.clear(); },
       [](const Definitions& kept) { return kept.FindColumn("c1") != nullptr; }},
      {"its custom type", DefinitionFile::CustomTypes, "LC", [](Definitions& theirs) { theirs.customTypes.clear(); },
       [](const Definitions& kept) { return kept.customTypes.size() == 1; }},
      {"its row", DefinitionFile::Rows, "Sum", [](Definitions& theirs) { theirs.rows.clear(); },
       [](const Definitions& kept) { return kept.FindRow("r1") != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(store.Replace(definitions));
    dialogs.Then([&](QDialog& editor) {
      const QList<QComboBox*> boxes = editor.findChildren<QComboBox*>();
      // The first box chooses the column to fill, the second what the script runs over; both are
      // chosen by text, before the other copy removes anything.
      boxes.at(0)->setCurrentIndex(boxes.at(0)->findText("Twice"));
      boxes.at(1)->setCurrentIndex(boxes.at(1)->findText(c.target));
      editor.findChild<PathEdit*>()->setText(script);
      // Meanwhile another copy removes what the script is for, and leaves the scripts file unreadable here.
      DefinitionStore other;
      other.Load();
      Definitions theirs = other.Get();
      c.removeThere(theirs);
      EXPECT_TRUE(other.Replace(theirs));
      // Spoilt after the other copy has saved, so that its removal reaches the files and the
      // refusal comes from the scripts alone.
      QFile later(scripts);
      EXPECT_TRUE(later.open(QIODevice::WriteOnly) && later.write("later") > 0);
      later.close();
      dialogs.Then([](QDialog& told) { told.accept(); });
      QPushButton* ok = editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
      ok->click();
      EXPECT_TRUE(editor.isVisible()) << "refused";
      // The refusal has already brought the removal into this store, so the second OK starts from
      // definitions without the target.
      EXPECT_FALSE(c.there(store.Get())) << "the other copy's removal was read again";
      // A scripts file that does not exist counts as having no scripts, so removing it is enough
      // to clear the obstacle.
      EXPECT_TRUE(QFile::remove(scripts));
      ok->click();
      EXPECT_FALSE(editor.isVisible());
      if (editor.isVisible()) editor.reject();
    });
    EXPECT_TRUE(AddScriptColumn(shell->MainWindow(), store));
    ASSERT_TRUE(dialogs.IsDone());
    // The changed file is named first and the scripts' file after it.
    EXPECT_EQ(dialogs.Messages().last(),
              Tr("ids_definitionsunreadable",
                 QStringList{SettingsFilePath(DefinitionFileExtension(c.file)), scripts}.join("\n")));
    DefinitionStore next;
    next.Load();
    for (const Definitions* now : {&store.Get(), &next.Get()}) {
      EXPECT_EQ(now->scripts.size(), 1u);
      EXPECT_NE(std::ranges::find(now->scripts, "c1", &ScriptDefinition::columnId), now->scripts.end())
          << "the script said to be kept is kept";
      EXPECT_TRUE(c.there(*now)) << "with what it is for, as when no refusal came between";
    }
  }
}

// A new name is held against two lists: the one in the editor, and the one still saved while the
// editor is open. So in the second case LC is refused although its row has been deleted, while MN
// is accepted, which leaves XY and MN.
TEST_F(MeasureOptionsTest, TheCustomTypesEditorRefusesTheNamesItListsAndThoseStillSaved) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  // Deletes the first row, or composes a type of two lines under the name.
  struct Step {
    // Null stands for deleting the first row; otherwise this is the name to give the new type.
    const char* compose;
    bool refused = false;
  };
  struct Case {
    const char* what;
    std::vector<QString> kept;
    std::vector<Step> steps;
    std::vector<std::pair<QString, bool>> listed;  // the names kept, each with whether it is one composed here
  };
  const Case cases[] = {
      {"one name added twice", {}, {{"AB"}, {"AB", true}}, {{"AB", true}}},
      {"a name deleted here but still saved",
       {"LC", "XY"},
       {{nullptr}, {"LC", true}, {"MN"}},
       {{"XY", false}, {"MN", true}}},
      {"a name still listed", {"LC"}, {{"LC", true}}, {{"LC", false}}},
  };
  for (const Case& c : cases) {
    Definitions definitions = store.Get();
    definitions.customTypes.clear();
    for (const QString& name : c.kept)
      definitions.customTypes.push_back(NewCustomType(name, {MeaType::Point, MeaType::Point}));
    ASSERT_TRUE(store.Replace(definitions)) << c.what;
    // Each refusal shows one message, so their number is known from the steps.
    const qsizetype refusals = std::ranges::count_if(c.steps, &Step::refused);
    const qsizetype told = dialogs.Messages().size();
    dialogs.Then([&](QDialog& editor) {
      for (const Step& step : c.steps) {
        if (!step.compose) {
          auto& list = *editor.findChild<QTreeWidget*>();
          list.setCurrentItem(list.topLevelItem(0));
          ClickButton(editor, PlainText(Tr("ids_delete")));
          continue;
        }
        dialogs.Then([&](QDialog& compose) {
          compose.findChild<QLineEdit*>()->setText(step.compose);
          for (int i = 0; i < 2; ++i) {
            // Accepting the picker as it opens takes the type it has chosen by itself, which is a
            // line. Two such steps make up the type.
            dialogs.Then([](QDialog& pick) { pick.accept(); });
            ClickButton(compose, PlainText(Tr("ids_addbutton")));
          }
          // Queued only if a message will come; an answer left over would go to the next dialog.
          if (step.refused) dialogs.Then([](QDialog& message) { message.accept(); });
          compose.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
          // The composing dialog closes when the name is accepted and stays open when it is
          // refused.
          EXPECT_EQ(compose.isVisible(), step.refused) << c.what << ": " << step.compose;
          if (compose.isVisible()) compose.reject();
        });
        ClickButton(editor, PlainText(Tr("ids_addbutton")));
      }
      editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(EditCustomTypes(shell->MainWindow(), store)) << c.what;
    ASSERT_TRUE(dialogs.IsDone()) << c.what;
    EXPECT_EQ(dialogs.Messages().size() - told, refusals) << c.what;
    std::vector<std::pair<QString, bool>> listed;
    for (const CustomMeaType& type : store.Get().customTypes)
      listed.emplace_back(type.name, type.steps[0] != MeaType::Point);
    // The types saved at the start begin with a point and those composed here with a line, so the
    // first step tells them apart even where the names are equal.
    EXPECT_EQ(listed, c.listed) << c.what;
  }
}

// Each editor starts with two rows. After one is deleted the other remains, but it must not be
// selected by itself, or a second click on Delete would take it too.
TEST_F(MeasureOptionsTest, DeleteInTheDefinitionsEditorsTakesOneRowAndWaitsForTheNextChoice) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  Definitions definitions = store.Get();
  definitions.customTypes = {NewCustomType("AB", {MeaType::Point, MeaType::Point}),
                             NewCustomType("CD", {MeaType::Point, MeaType::Point})};
  definitions.columns = {{.id = "c1", .name = "One"}, {.id = "c2", .name = "Two"}};
  definitions.rows = {{.id = "r1", .name = "One"}, {.id = "r2", .name = "Two"}};
  ASSERT_TRUE(store.Replace(definitions));
  const QString remove = PlainText(Tr("ids_delete"));
  // Hidden buttons are passed over, so the one found is the one the user sees; null means that
  // there is none.
  const auto deleteButton = [](const QDialog& dialog) {
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    const auto found = std::ranges::find_if(
        buttons, [](const QPushButton* button) { return button->isVisible() && button->text() == Tr("ids_delete"); });
    return found == buttons.end() ? nullptr : *found;
  };
  using Edit = bool (*)(QWidget*, DefinitionStore&);
  // The three editors share one signature, so one step can serve them through a function pointer.
  for (const Edit edit : {Edit{EditCustomTypes}, Edit{EditColumnTypes}, Edit{EditRowTypes}}) {
    dialogs.Then([&](QDialog& editor) {
      auto& list = *editor.findChild<QTreeWidget*>();
      list.setCurrentItem(list.topLevelItem(0));
      ClickButton(editor, remove);
      EXPECT_EQ(list.topLevelItemCount(), 1);
      EXPECT_FALSE(deleteButton(editor)->isEnabled()) << "Delete waits for a row to be chosen again";
      editor.reject();
    });
    // Each editor is left by reject, so the definitions stay as they were saved and the next one
    // finds its two rows.
    EXPECT_FALSE(edit(shell->MainWindow(), store));
    ASSERT_TRUE(dialogs.IsDone());
  }
  // The steps of a new custom type.
  ComposeInTheTypesEditor(dialogs, shell->MainWindow(), store, [&](QDialog& compose) {
    // Two steps are added for the same reason as two rows above: one has to remain after the
    // deletion.
    for (int i = 0; i < 2; ++i) {
      dialogs.Then([](QDialog& pick) { pick.accept(); });
      ClickButton(compose, PlainText(Tr("ids_addbutton")));
    }
    auto& steps = *compose.findChild<QListWidget*>();
    steps.setCurrentRow(0);
    ClickButton(compose, remove);
    EXPECT_EQ(steps.count(), 1);
    EXPECT_FALSE(deleteButton(compose)->isEnabled()) << "Delete waits for a step to be chosen again";
  });
}

// The picker opens from within the composing dialog, itself opened from the editor, so its step is
// queued inside the other's.
TEST_F(MeasureOptionsTest, TheStepPickerShowsEveryObjectTypeWhole) {
  ComposeInTheTypesEditor(dialogs, shell->MainWindow(), shell->Service<DefinitionStore>(), [&](QDialog& compose) {
    dialogs.Then([](QDialog& pick) {
      auto& list = *pick.findChild<QListWidget*>();
      EXPECT_EQ(list.count(), std::ssize(LuaObjectTypes()));
      // A scroll bar whose range ends at 0 has nothing to scroll, which means that the widest name
      // fits.
      EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0) << "no name runs past the list";
      pick.reject();
    });
    ClickButton(compose, PlainText(Tr("ids_addbutton")));
  });
}

// Two names that are taken are tried in the same open dialog and refused. Then a name of 200
// letters is accepted and cut to its first 127.
TEST_F(MeasureOptionsTest, AColumnOrRowNameThatIsTakenIsRefusedWithANoticeAndALongOneIsCut) {
  DefinitionStore& store = shell->Service<DefinitionStore>();
  Definitions definitions = store.Get();
  definitions.columns = {{.id = "c1", .name = "Area2"}};
  definitions.rows = {{.id = "r1", .name = "Area2"}};
  ASSERT_TRUE(store.Replace(definitions));
  const QString typed(200, u'x');
  using Edit = bool (*)(QWidget*, DefinitionStore&);
  for (const Edit edit : {Edit{EditColumnTypes}, Edit{EditRowTypes}}) {
    dialogs.Then([&](QDialog& editor) {
      dialogs.Then([&](QDialog& name) {
        // The first is a caption of the program's own and the second a name saved above, so both
        // kinds are covered.
        for (const QString& taken : {Tr("ids_width"), QString("Area2")}) {
          name.findChild<QLineEdit*>()->setText(taken);
          dialogs.Then([](QDialog& message) {
            EXPECT_EQ(dynamic_cast<QMessageBox&>(message).icon(), QMessageBox::Information);
            message.accept();
          });
          name.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
          // The dialog must stay open after a refusal, as the next name is typed into the same
          // field.
          EXPECT_TRUE(name.isVisible()) << taken;
        }
        name.findChild<QLineEdit*>()->setText(typed);
        name.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      });
      ClickButton(editor, PlainText(Tr("ids_addbutton")));
      editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    // The messages of both editors add up in one list, so the count taken here lets each round
    // look at its own two.
    const qsizetype told = dialogs.Messages().size();
    EXPECT_TRUE(edit(shell->MainWindow(), store));
    ASSERT_TRUE(dialogs.IsDone());
    EXPECT_EQ(dialogs.Messages().mid(told), QStringList(2, Tr("ids_errsamename")));
  }
  ASSERT_EQ(store.Get().columns.size(), 2U);
  EXPECT_EQ(store.Get().columns[1].name, typed.left(127));
  ASSERT_EQ(store.Get().rows.size(), 2U);
  EXPECT_EQ(store.Get().rows[1].name, typed.left(127));
}

// The change made here was chosen from a table that is out of date. Apply refuses it, reads the
// units again and shows them; the same choice made over the new table is then kept together with
// the other copy's unit.
TEST_F(MeasureOptionsTest, AUnitChangeRefusedOverWhatAnotherCopySavedShowsTheirUnitsAndKeepsItWhenMadeAgain) {
  OptionsStore& store = shell->Service<OptionsStore>();
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::LengthUnit);
  OptionsStore other;
  UnitTable theirs = other.Units();
  ASSERT_TRUE(theirs.AddUserUnit("League", "lea", 2e-4));
  other.SetUnits(theirs);

  auto* list = options.PageAt(MeasureOptionsDialog::Page::LengthUnit).findChild<QTreeWidget*>();
  // Looks the row up at each call, because the list is filled anew between the two uses.
  const auto chooseThird = [list] { list->topLevelItem(2)->setCheckState(1, Qt::Checked); };
  chooseThird();
  EXPECT_FALSE(options.Apply()) << "the dialog stays open";
  EXPECT_EQ(store.Units(), theirs) << "read again";
  // The page has a row for each unit in use, the added one included.
  EXPECT_EQ(list->topLevelItemCount(), theirs.UsedCount()) << "the page shows what the other copy saved";

  chooseThird();
  ASSERT_TRUE(options.Apply());
  // A new store reads the file, so this is what was written and not what `store` holds in memory.
  // Row 2 of the list is unit 2.
  const OptionsStore next;
  EXPECT_EQ(next.Units().UsedCount(), theirs.UsedCount()) << "theirs stays";
  EXPECT_EQ(next.Units().currentUnit, 2);
}

// Runs through both directions of a collision: first the other copy changes the angle while this
// one changes the length, then the reverse. Each refusal shows the units read again, and only a
// change made after it is written.
TEST_F(MeasureOptionsTest, TheAngleUnitLeftAloneKeepsTheOtherCopysAndAChangedOneIsShownAgainAfterARefusal) {
  using Page = MeasureOptionsDialog::Page;
  OptionsStore& store = shell->Service<OptionsStore>();
  const int ours = store.Units().angleUnit;
  MeasureOptionsDialog options(*shell, shell->MainWindow(), Page::LengthUnit);
  auto* angle = options.PageAt(Page::AngleUnit).findChild<QComboBox*>();
  auto* list = options.PageAt(Page::LengthUnit).findChild<QTreeWidget*>();
  ASSERT_TRUE(angle && list);
  // Counted on from the present unit and wrapped round, so neither choice runs past the end of the
  // box.
  const int theirAngle = (ours + 1) % angle->count();
  const int ourNewAngle = (ours + 2) % angle->count();
  {
    // Another copy chooses another angle unit; this one changes only the length unit, which is refused over theirs.
    OptionsStore other;
    UnitTable theirs = other.Units();
    theirs.angleUnit = theirAngle;
    other.SetUnits(theirs);
  }
  list->topLevelItem(2)->setCheckState(1, Qt::Checked);
  EXPECT_FALSE(options.Apply());
  EXPECT_EQ(OptionsStore().Units().angleUnit, theirAngle) << "the angle unit left alone is not written over theirs";
  EXPECT_EQ(angle->currentIndex(), theirAngle) << "the page shows the unit read again";
  // Nothing was changed after the refusal, so this Apply has no unit to write and must leave the
  // file's angle alone.
  ASSERT_TRUE(options.Apply());
  EXPECT_EQ(OptionsStore().Units().angleUnit, theirAngle);

  {
    // Now theirs is another length unit, while this one changes the angle unit: refused, shown as read again.
    OptionsStore other;
    UnitTable theirs = other.Units();
    // The added unit alters the table, and that is enough to refuse an angle chosen over the old
    // one.
    ASSERT_TRUE(theirs.AddUserUnit("League", "lea", 2e-4));
    other.SetUnits(theirs);
  }
  angle->setCurrentIndex(ourNewAngle);
  EXPECT_FALSE(options.Apply());
  EXPECT_EQ(angle->currentIndex(), theirAngle) << "the change is to be made again over what was read";
  angle->setCurrentIndex(ourNewAngle);
  ASSERT_TRUE(options.Apply());
  EXPECT_EQ(OptionsStore().Units().angleUnit, ourNewAngle) << "the change made again is kept";
}

// The length and angle units share one file: a change of both that another copy's change or a damaged file refuses
// keeps neither, as the user is told.
TEST_F(MeasureOptionsTest, AChangeOfTheLengthAndAngleUnitsThatIsRefusedKeepsNeither) {
  using Page = MeasureOptionsDialog::Page;
  OptionsStore& store = shell->Service<OptionsStore>();
  const QString path = SettingsFilePath(kUnitFileExtension);
  UnitTable theirs = store.Units();
  ASSERT_TRUE(theirs.AddUserUnit("League", "lea", 2e-4));
  struct Case {
    const char* what;
    // Spoils the unit file and tells whether that worked, so that a failed preparation stops the
    // test.
    std::function<bool()> spoil;
    bool fileStays;  // else it was set aside
  };
  const Case cases[] = {
      {"another copy's change",
       [&] {
         OptionsStore other;
         other.SetUnits(theirs);
         return QFile::exists(path);
       },
       true},
      {"a damaged file", [&] { return WriteFileAtomically(path, "damaged"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken in each round, because the first one leaves the store with the other copy's table.
    const UnitTable before = store.Units();
    MeasureOptionsDialog options(*shell, shell->MainWindow(), Page::LengthUnit);
    auto* angle = options.PageAt(Page::AngleUnit).findChild<QComboBox*>();
    auto* list = options.PageAt(Page::LengthUnit).findChild<QTreeWidget*>();
    ASSERT_TRUE(angle && list);
    ASSERT_TRUE(c.spoil());
    // Read before Apply, to compare the file with afterwards.
    const std::optional<QByteArray> spoilt = ReadWholeFile(path);
    list->topLevelItem(2)->setCheckState(1, Qt::Checked);
    angle->setCurrentIndex((before.angleUnit + 1) % angle->count());
    // ChangedElsewhere is the store's word of the refusal. One signal is expected although two
    // pages had changes, as they are written together.
    QSignalSpy refused(&store, &OptionsStore::ChangedElsewhere);
    EXPECT_FALSE(options.Apply());
    EXPECT_EQ(refused.size(), 1) << "the user is told";
    EXPECT_EQ(store.Units().angleUnit, before.angleUnit) << "the angle unit is refused with the length units";
    EXPECT_EQ(angle->currentIndex(), before.angleUnit) << "the page shows the unit read again";
    // After the other copy's change the file must hold the same bytes. A damaged one is no longer
    // at its path, so reading it gives nothing.
    EXPECT_EQ(ReadWholeFile(path), c.fileStays ? spoilt : std::nullopt) << "nothing is written";
    QFile::remove(path);
    // The damaged file was set aside under this name; removed with the unit file, it leaves
    // nothing for later tests to find.
    QFile::remove(path + ".damaged");
  }
}

// The dialog is made without definitions or a parent, since only the file dialog behind its path
// field matters here.
TEST_F(MeasureOptionsTest, AScriptFileIsChosenAmongLuaFilesOrAllFiles) {
  const Definitions none;
  ScriptDefinitionDialog dialog(nullptr, none);
  QStringList filters;
  dialogs.Then([&](QDialog& files) {
    filters = dynamic_cast<QFileDialog&>(files).nameFilters();
    files.reject();
  });
  // The first action of the path field opens the file dialog, which the queued step leaves again
  // after noting its filters.
  dialog.findChild<PathEdit*>()->actions().at(0)->trigger();
  EXPECT_EQ(filters, (QStringList{"Lua Files (*.lua)", Tr("ids_allfiles") + " (*)"}));
}

// The list is compared whole, so the order of the pages counts as well as their captions.
TEST_F(MeasureOptionsTest, ThePagesAreListedByTheirCaptions) {
  const MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::General);
  const auto* list = options.findChild<QListWidget*>();
  ASSERT_TRUE(list);
  QStringList captions;
  for (int row = 0; row < list->count(); ++row) captions.append(list->item(row)->text());
  EXPECT_EQ(captions,
            (QStringList{PlainText(Tr("ids_general")), PlainText(Tr("ids_lengthunit")), PlainText(Tr("ids_angleunit")),
                         PlainText(Tr("ids_measurelist")), PlainText(Tr("ids_cobject"))}));
}

// The step reads the proposed name and the filter, then leaves the dialog, so no file is written.
TEST_F(MeasureOptionsTest, TheSetUpIsExportedUnderTheProgramsNameUnlessTheUserGivesAnother) {
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Results);
  QString proposed;
  QStringList filters;
  dialogs.Then([&proposed, &filters](QDialog& files) {
    // The name field of the dialog, which the user may type over.
    if (const auto* name = files.findChild<QLineEdit*>("fileNameEdit")) proposed = name->text();
    if (const auto* dialog = qobject_cast<QFileDialog*>(&files)) filters = dialog->nameFilters();
    files.reject();
  });
  options.findChild<QPushButton*>("exportBundle")->click();
  // Without a name here, the comparison below would hold even if the name field had not been
  // found.
  ASSERT_FALSE(Oem().app.isEmpty());
  EXPECT_EQ(proposed, Oem().app);
  EXPECT_EQ(filters, QStringList("Measure Table File (*.jmt)"));
}

// Goes through the kinds of editor the grid has, namely numbers, pen styles, switches, label
// ticks, a font and percentages. It applies them, then resets the page and shows that the reset
// itself stores nothing until the next Apply.
TEST_F(MeasureOptionsTest, TheDefaultsOfEveryTypeAreKeptOnApplyAndDefaultsShowsTheBuiltInOnes) {
  MeasureOptionsDialog options(*shell, shell->MainWindow(), MeasureOptionsDialog::Page::Defaults);
  auto& page = dynamic_cast<DefaultsPage&>(options.PageAt(MeasureOptionsDialog::Page::Defaults));
  const QTreeWidget& grid = page.Grid();
  // The editor of a row of the first family that has it.
  const auto editor = [&grid](const QString& family, const QString& caption) -> QWidget* {
    for (int f = 0; f < grid.topLevelItemCount(); ++f) {
      const QTreeWidgetItem* group = grid.topLevelItem(f);
      if (!family.isEmpty() && group->text(0) != family) continue;
      for (int i = 0; i < group->childCount(); ++i) {
        if (group->child(i)->text(0) == caption) return grid.itemWidget(group->child(i), 1);
      }
    }
    return nullptr;
  };
  const QString line = Tr("ids_line");
  auto* width = qobject_cast<QSpinBox*>(editor(line, Tr(PropertyRow(DefaultProperty::Width).caption)));
  auto* style = qobject_cast<QComboBox*>(editor(line, Tr(PropertyRow(DefaultProperty::Style).caption)));
  auto* labels = qobject_cast<CheckComboBox*>(editor(line, Tr("ids_labeltype")));
  auto* font = qobject_cast<QPushButton*>(editor({}, Tr(PropertyRow(DefaultProperty::Font).caption)));
  auto* midpoint = qobject_cast<QComboBox*>(editor(line, Tr(PropertyRow(DefaultProperty::Midpoint).caption)));
  ASSERT_TRUE(width && style && labels && font && midpoint);
  width->setValue(12);
  EXPECT_FALSE(style->itemIcon(1).isNull()) << "pen styles are offered as drawn samples";
  style->setCurrentIndex(style->count() - 1);
  ASSERT_EQ(midpoint->count(), 2) << "a switch is No or Yes";
  midpoint->setCurrentIndex(1);
  // Lines offer their name and their length only, so ticking all entries gives exactly the two
  // bits expected below.
  for (int i = 0; i < labels->count(); ++i) labels->SetCheck(i, true);
  ASSERT_TRUE(options.Apply());
  const ToolDefaults& defaults = shell->Service<ToolDefaults>();
  EXPECT_EQ(defaults.Value("LINE", DefaultProperty::Width), 8) << "twelve is past the widest pen";
  // The last style in the box is also the highest value the property may take.
  EXPECT_EQ(defaults.Value("LINE", DefaultProperty::Style), PropertyRow(DefaultProperty::Style).maximum);
  EXPECT_EQ(defaults.LabelMask("LINE"), LabelBit(LabelValueId::Name) | LabelBit(LabelValueId::Length));
  EXPECT_EQ(defaults.Value("LINE", DefaultProperty::Midpoint), 1) << "Yes is kept as 1";

  // The text's font through the font dialog.
  dialogs.Then([](QDialog& dialog) {
    QFont chosen = static_cast<QFontDialog&>(dialog).currentFont();
    // A point is 1/72 inch, so 24 points at 96 dpi are 24 * 96 / 72 = 32 pixels. The height is
    // kept with a minus sign.
    chosen.setPointSize(24);
    static_cast<QFontDialog&>(dialog).setCurrentFont(chosen);
    dialog.accept();
  });
  font->click();
  ASSERT_TRUE(options.Apply());
  EXPECT_EQ(defaults.TextFont().height, -32) << "24 points are 32 pixels at 96 dpi";

  // The scale bar's sizes are percentages, and their rows say so.
  const QString bar = Tr("ids_scalebar");
  auto* barWidth = qobject_cast<QSpinBox*>(editor(bar, Tr("ids_linewidth") + "(%)"));
  auto* barFont = qobject_cast<QSpinBox*>(editor(bar, Tr("ids_fontsize") + "(%)"));
  ASSERT_TRUE(barWidth && barFont);
  // The plain caption must not be found in this group, as it would suggest a width in pixels.
  EXPECT_EQ(editor(bar, Tr("ids_linewidth")), nullptr);
  EXPECT_EQ(barWidth->value(), 100);
  EXPECT_EQ(barWidth->maximum(), 400);

  // The reset fills the editors that are already there, so `width` and `midpoint` can be read
  // again without another lookup.
  page.ResetToBuiltIn();
  EXPECT_EQ(width->value(), BuiltInValue(*FindMeasureType("LINE"), DefaultProperty::Width));
  EXPECT_EQ(midpoint->currentText(), Tr("ids_false")) << "the built-in switch is off";
  EXPECT_EQ(defaults.Value("LINE", DefaultProperty::Width), 8) << "nothing is kept before Apply";
  ASSERT_TRUE(options.Apply());
  EXPECT_EQ(defaults.LabelMask("LINE"), FindMeasureType("LINE")->labelDefault);
  EXPECT_EQ(defaults.Value("LINE", DefaultProperty::Style),
            BuiltInValue(*FindMeasureType("LINE"), DefaultProperty::Style));
  // The font was -32 since the second Apply, so any other height shows that the reset reached it
  // too.
  EXPECT_NE(defaults.TextFont().height, -32);
}

}  // namespace
}  // namespace skylarq
