/*
 * Runs the property pane inside a started shell and checks both directions: what its rows show of
 * the selected object, and what an edit in a row does to the document. Tests change the picture by
 * taking an editable layer set, altering it and handing it to SetAnnotation, after which the
 * pane's rows follow. Edits go either straight through the model's setData or through the editor
 * that the tree opens for a row, and the outcome is read back from the document's layer set.
 * Closed editors linger until their deferred deletion is delivered, so tests that open a second
 * one deliver it first.
 */
#include "viewer/measure/property_pane.h"

#include <QClipboard>
#include <QComboBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/creation_tools.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/scale_bar.h"
#include "viewer/measure/model/text.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/results_pane.h"
#include "viewer/options/option_dialogs.h"
#include "viewer/options/scale_bar_dialogs.h"
#include "viewer/view/image_commands.h"
#include "viewer/widgets/check_combo_box.h"
#include "viewer/widgets/color_button.h"

namespace skylarq {
namespace {

/// Two lines on a picture of 200 x 100, the first selected, and the property pane shown.
class PropertyPaneTest : public ShellTest {
 protected:
  // The order matters: the pane can be found only once the shell has built it, and it holds rows
  // only while shown, as the last test proves by hiding it. The picture comes last, so each test
  // starts with the first line's rows.
  PropertyPaneTest() {
    StartShell({RegisterImageView, RegisterMeasureLayers, RegisterMeasureCanvas});
    shell->ShowPane("properties");
    pane = shell->MainWindow()->findChild<PropertyPane*>();
    lines = OpenLines();
  }

  /// A new picture with the two lines, the first selected.
  std::vector<ObjectHandle> OpenLines() const {
    // The size is the bound the coordinate tests run into: an x of 500 is stored as 200.
    shell->OpenImageWindow({.image = Share(NoiseImage(200, 100, {8}))});
    auto set = EditableLayers(*shell->ActiveDocument());
    set->AddLayer();
    std::vector<ObjectHandle> added;
    for (const int y : {10, 50}) {
      std::unique_ptr<Mobj> line = std::make_unique<RectMobj>(RectSubtype::Line, QPoint(10, y));
      // Both lines run level from x = 10 to x = 60, so each is 50 long. The script tests rest on
      // that: twice one line, or the sum of the two, reads 100.00.
      line->box = {10, y, 60, y};
      line->finished = true;
      added.push_back(set->AddToCurrentLayer(line));
    }
    // The selection is made before the set is handed over, because the move below leaves nothing
    // here to select in.
    set->Select(added[0], false);
    Document().SetAnnotation(kMeasureLayers, std::move(set), "add");
    return added;
  }

  // Asks the shell afresh on each call, so once a test opens another picture this means the new
  // one.
  ImageDocument& Document() const { return *shell->ActiveDocument(); }
  // Looks the line up by its handle in the set the document holds now, so call it again after an
  // edit instead of keeping the reference. The result of Find is dereferenced unchecked: the
  // handle must exist in the active document.
  const Mobj& Line(int n) const { return *Document().AnnotationAs<LayerSet>(kMeasureLayers)->Find(lines[n]); }
  PropertyModel& Model() const { return pane->Model(); }
  /// The value cell of the row with this caption.
  QModelIndex Row(PropertyGroup group, const QString& caption) const {
    // Column 0 holds the captions; RowIndex without a column gives the value cell beside it.
    for (int row = 0; row < Model().rowCount(Model().index(static_cast<int>(group), 0)); ++row) {
      if (Model().RowIndex(group, row, 0).data().toString() == caption) return Model().RowIndex(group, row);
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the test runs on with an invalid index, whose data is empty.
    ADD_FAILURE() << "no row " << caption;
    return {};
  }
  // The groups are the top rows of the model, in the order of the enum, so a group's number is its
  // row.
  int Rows(PropertyGroup group) const { return Model().rowCount(Model().index(static_cast<int>(group), 0)); }

  /// Adds a finished polyline through `points` and selects it: the row of its segments' lengths (their angles follow).
  QModelIndex SelectPolyline(const std::vector<QPoint>& points) const {
    auto set = EditableLayers(Document());
    auto typed = std::make_unique<PolyMobj>(MobjKind::Polyline, points.front());
    typed->points = points;
    typed->finished = true;
    // The points are set through the derived type first; the layer set is then given the object by
    // a pointer to its base.
    std::unique_ptr<Mobj> made = std::move(typed);
    set->Select(set->AddToCurrentLayer(made), false);
    Document().SetAnnotation(kMeasureLayers, std::move(set), "add");
    for (int row = 0; row < Rows(PropertyGroup::Geometry); ++row) {
      const QModelIndex at = Model().RowIndex(PropertyGroup::Geometry, row);
      // Found by its row class and not by its caption. The first match is returned, which is the
      // lengths' row because the angles come after it.
      if (at.data(kRowClassRole).toInt() == int(PropertyRowClass::Segments)) return at;
    }
    // Without a segments row the index is invalid, so callers check isValid() before they use it.
    return {};
  }

  PropertyPane* pane = nullptr;
  // Handles from the picture the constructor opened. A later OpenLines() returns its own and
  // leaves these as they are.
  std::vector<ObjectHandle> lines;
};

using G = PropertyGroup;

TEST_F(PropertyPaneTest, AWidthOutOfRangeIsKeptAsItsBound) {
  ASSERT_TRUE(pane);
  const QModelIndex width = Row(G::Appearance, Tr("ids_linewidth"));
  // 20 lies above the upper bound of 8, so 8 is what reaches both the row and the pen.
  Model().setData(width, 20);
  EXPECT_EQ(width.data().toInt(), 8);
  EXPECT_EQ(Line(0).pen.width, 8);
  // Counted after the first edit, so that only a step added by the second one would show.
  const size_t steps = Document().History().size();
  Model().setData(width, 8);
  EXPECT_EQ(Document().History().size(), steps) << "the same width again changes nothing";
}

// An editor is left open with a new value typed, and its object is then taken away in three ways.
// Finishing the edit afterwards must not write the value to whatever object the pane shows by
// then.
TEST_F(PropertyPaneTest, AnEditLeftOpenIsDroppedWhenTheRowsAreOfAnotherObject) {
  ImageDocument& first = Document();
  // Reads both lines, since a stray write could land on either. The handles in `lines` are also
  // looked up in the second picture, which works because both pictures are filled the same way and
  // give their lines the same handles.
  const auto widths = [this](const ImageDocument& document) {
    const auto& set = *document.AnnotationAs<LayerSet>(kMeasureLayers);
    return std::array{set.Find(lines[0])->pen.width, set.Find(lines[1])->pen.width};
  };
  // Works on the first picture by reference, whichever document is active.
  const auto select = [&first](ObjectHandle line) {
    auto set = EditableLayers(first);
    set->Select(line, false);
    first.SetAnnotation(kMeasureLayers, std::move(set), "select");
  };
  // The rows of the other object come in the groups as the user left them: a group closed stays closed.
  const QModelIndex appearance = Model().index(static_cast<int>(G::Appearance), 0);
  const QModelIndex geometry = Model().index(static_cast<int>(G::Geometry), 0);
  pane->Tree().collapse(appearance);
  select(lines[1]);
  ASSERT_GT(Rows(G::Appearance), 0);
  EXPECT_FALSE(pane->Tree().isExpanded(appearance));
  EXPECT_TRUE(pane->Tree().isExpanded(geometry));
  pane->Tree().expand(appearance);
  select(lines[0]);
  EXPECT_TRUE(pane->Tree().isExpanded(appearance));

  enum class Then { SelectAnother, OpenAnother, Close };
  // Closing has to be the last round: it destroys the picture that `first` refers to, and the
  // other rounds begin by selecting in it.
  for (const Then then : {Then::SelectAnother, Then::OpenAnother, Then::Close}) {
    // Filled only when another picture is opened: the widths of its lines before the old editor is
    // finished.
    std::array<int32_t, 2> opened{};
    SCOPED_TRACE(static_cast<int>(then));
    select(lines[0]);
    const auto before = widths(first);
    pane->Tree().edit(Row(G::Appearance, Tr("ids_linewidth")));
    // A guarded pointer, because the editor may be deleted by what follows; it then reads as null
    // instead of dangling.
    const QPointer<QSpinBox> spin = pane->Tree().viewport()->findChild<QSpinBox*>();
    ASSERT_TRUE(spin);
    // Another value than the line has, so a write that goes astray changes something that can be
    // compared.
    spin->setValue(before[0] + 5);
    switch (then) {
      case Then::SelectAnother: select(lines[1]); break;
      case Then::OpenAnother:
        // The new picture becomes the active document, so Document() and `first` differ from here
        // until it is closed again.
        OpenLines();
        opened = widths(Document());
        break;
      case Then::Close: ASSERT_TRUE(shell->CloseWindow(*shell->ActiveWindow(), SavePrompt::Skip)); break;
    }
    // If the editor is still there, Return finishes it now, the moment at which the typed value
    // could reach the wrong line.
    if (spin) QTest::keyClick(spin, Qt::Key_Return);
    QCoreApplication::processEvents();
    // processEvents() does not deliver deferred deletions when called outside an event loop, so
    // they are sent explicitly. Without this the editor could still exist when it is checked
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (then == Then::Close) {
      EXPECT_FALSE(spin) << "the editor goes with the picture";
      // Leaves the round before anything touches `first`, which no longer exists.
      continue;
    }
    if (then == Then::SelectAnother) {
      EXPECT_EQ(widths(first), before) << "the width typed for the first line reaches no line";
    } else {
      // Leaving for the other picture may have kept it, for the first line.
      EXPECT_EQ(widths(Document()), opened) << "the width typed reaches no line of the other picture";
      // Closes the second picture so that the first is active again and the next round finds its
      // rows.
      ASSERT_TRUE(shell->CloseWindow(*shell->ActiveWindow(), SavePrompt::Skip));
    }
  }
}

TEST_F(PropertyPaneTest, ALineStyleIsChosenByItsSample) {
  const QModelIndex style = Row(G::Appearance, Tr("ids_linestyle"));
  // Five styles numbered 0 to 4, which is why 9 ends as 4 below while 2 is stored unchanged.
  ASSERT_EQ(style.data(kOptionsRole).toStringList().size(), 5);
  EXPECT_EQ(style.data(Qt::DecorationRole).value<QPixmap>().size(), kSampleSize);
  Model().setData(style, 2);
  EXPECT_EQ(Line(0).pen.style, 2u);
  Model().setData(style, 9);
  EXPECT_EQ(Line(0).pen.style, 4u) << "past the last style is the last";
}

TEST_F(PropertyPaneTest, AChoiceOfYesOrNoShowsItsWordsWithoutTheirMnemonics) {
  auto set = EditableLayers(Document());
  std::unique_ptr<Mobj> bar = std::make_unique<ScaleBarMobj>(QPoint(100, 50));
  bar->finished = true;
  const ObjectHandle handle = set->AddToCurrentLayer(bar);
  set->Select(handle, false);
  Document().SetAnnotation(kMeasureLayers, std::move(set), "add");
  // The row has three choices although the two outer ones read as yes and no; they are compared in
  // the order in which a choice's number would pick them.
  const QModelIndex ends = Row(G::Appearance, Tr("ids_hsty"));
  EXPECT_EQ(ends.data(kOptionsRole).toStringList(), QStringList({"No", "Yes", "Half"}));
  // The text of the cell is checked apart from the list of options, because it is asked for under
  // another role and could keep a mnemonic mark that the list has lost.
  EXPECT_FALSE(ends.data().toString().contains('&')) << ends.data().toString().toStdString();
}

TEST_F(PropertyPaneTest, NameAndColourReachTheObjectAndTheResults) {
  // The blanks around the name are dropped before it is stored: "  Edge  " becomes "Edge".
  Model().setData(Row(G::Appearance, Tr("ids_name")), "  Edge  ");
  EXPECT_EQ(Line(0).name, "Edge");
  auto* results = shell->MainWindow()->findChild<ResultsPane*>();
  ASSERT_TRUE(results);
  EXPECT_EQ(results->Model().index(0, 1).data().toString(), "Edge");
  const QModelIndex label = Row(G::Appearance, Tr("ids_llcolor"));
  // Read before the edit, so that it can be compared with what the row offers once the label has a
  // colour of its own.
  const QColor automatic = label.data(kAutomaticColourRole).value<QColor>();
  Model().setData(label, QColor(Qt::green));
  EXPECT_EQ(Line(0).labelColour, ToColorRef(QColor(Qt::green)));
  EXPECT_EQ(Row(G::Appearance, Tr("ids_llcolor")).data(kAutomaticColourRole).value<QColor>(), automatic)
      << "the automatic colour is the user's label colour, not the one chosen";
  Model().setData(Row(G::Appearance, Tr("ids_linecolor")), QColor(Qt::red));
  EXPECT_EQ(Line(0).pen.colour, ToColorRef(QColor(Qt::red)));
  // Takes back the last step, the red line colour. The row is compared with the object and not
  // with a fixed colour, so the check holds whatever colour the line had before.
  Document().Undo();
  EXPECT_EQ(Row(G::Appearance, Tr("ids_linecolor")).data(Qt::EditRole).value<QColor>(),
            FromColorRef(Line(0).pen.colour))
      << "the rows follow undo";
}

TEST_F(PropertyPaneTest, TheDefaultOfAColourIsTheOneOfTheObjectsFamily) {
  const QColor blue(0, 0, 255);
  shell->Service<ToolDefaults>().SetValue("LINE", DefaultProperty::Colour, static_cast<int>(ToColorRef(blue)));
  // Green differs from the family's blue, so a row that offered the line's present colour as its
  // default would be caught.
  Model().setData(Row(G::Appearance, Tr("ids_linecolor")), QColor(Qt::green));
  ASSERT_EQ(Line(0).pen.colour, ToColorRef(QColor(Qt::green)));
  const QModelIndex colour = Row(G::Appearance, Tr("ids_linecolor"));
  EXPECT_EQ(colour.data(kAutomaticColourRole).value<QColor>(), blue) << "not the colour the line has now";
  pane->Tree().edit(colour);
  auto* button = pane->Tree().findChild<ColorButton*>();
  ASSERT_TRUE(button);
  button->SetColor(colour.data(kAutomaticColourRole).value<QColor>());
  // The signal is emitted by hand in place of a user's choice; it is what the pane acts on to
  // write the colour.
  emit button->ColorChosen(button->Color());
  EXPECT_EQ(Line(0).pen.colour, ToColorRef(blue)) << "Default gives the line its family's colour";
}

TEST_F(PropertyPaneTest, TheOpenListOfLabelValuesSaysWhatTheRowSays) {
  const QModelIndex labels = Row(G::Appearance, Tr("ids_labeltype"));
  pane->Tree().edit(labels);
  auto* list = pane->Tree().findChild<CheckComboBox*>();
  ASSERT_TRUE(list);
  ASSERT_GE(list->count(), 2);
  // Both entries ticked, then both cleared. The second pass leaves the list empty, which the check
  // after the loop needs.
  for (const bool name : {true, false}) {
    list->SetCheck(0, name);
    list->SetCheck(1, name);
    // One signal is sent for two changed entries, so the row has to take over the state of the
    // whole list and not just entry 1.
    emit list->Toggled(1, name);
    EXPECT_EQ(list->Summary(), labels.data().toString());
  }
  EXPECT_EQ(list->Summary(), Tr("ids_none"));
  list->SetCheck(0, true);
  list->SetCheck(1, true);
  emit list->Toggled(1, true);
  // Ticked entries are joined by "; " in the order of the list.
  EXPECT_EQ(list->Summary(), list->itemText(0) + "; " + list->itemText(1));
}

TEST_F(PropertyPaneTest, AWhiteColourShowsOnTheWhiteList) {
  Model().setData(Row(G::Appearance, Tr("ids_linecolor")), QColor(Qt::white));
  const QIcon swatch = Row(G::Appearance, Tr("ids_linecolor")).data(Qt::DecorationRole).value<QIcon>();
  ASSERT_FALSE(swatch.isNull());
  // At 14 x 14 the pixel (0, 0) lies on the frame and (7, 7) well inside it, so one shows the
  // border and the other the colour itself.
  const QImage patch = swatch.pixmap(QSize(14, 14)).toImage();
  EXPECT_NE(patch.pixelColor(0, 0), QColor(Qt::white)) << "framed";
  EXPECT_EQ(patch.pixelColor(7, 7), QColor(Qt::white));
}

TEST_F(PropertyPaneTest, AnotherAngleUnitBuildsTheRowsAgainWhereOtherOptionsOnlyUpdateThem) {
  const int appearance = Rows(G::Appearance);
  // Rows being removed is the sign of a rebuild; an update in place changes values without
  // removing any.
  QSignalSpy removed(&Model(), &QAbstractItemModel::rowsRemoved);
  // Chosen to differ from the present value, 2 becoming 3 and anything else 2, since setting the
  // same value would prove nothing.
  kDecimals.Set(kDecimals.Get() == 2 ? 3 : 2);
  EXPECT_EQ(removed.count(), 0);
  kShowAllAngles.Set(!kShowAllAngles.Get());
  EXPECT_GT(removed.count(), 0) << "nothing that was shown is compared with";
  // The rebuild must bring back as many rows as it removed.
  EXPECT_EQ(Rows(G::Appearance), appearance);
}

TEST_F(PropertyPaneTest, AScriptAddedForTheShownKindShowsItsValueAndLabelChoiceAtOnce) {
  const int geometry = Rows(G::Geometry);
  Definitions definitions = shell->Service<DefinitionStore>().Get();
  // The script names this column by its id, while the row and the label choice are captioned with
  // the column's name.
  definitions.columns = {{.id = "c1", .name = "Twice"}};
  definitions.scripts = {{.id = "s1",
                          .script = "function main(o,u) return o[1].length * 2 end",
                          .objectType = MeaType::Line,
                          .columnId = "c1"}};
  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(definitions));
  EXPECT_EQ(Rows(G::Geometry), geometry + 1);
  EXPECT_EQ(Row(G::Geometry, "Twice").data().toString(), "100.00");
  EXPECT_TRUE(Row(G::Appearance, Tr("ids_labeltype")).data(kOptionsRole).toStringList().contains("Twice"));
}

TEST_F(PropertyPaneTest, ATextIsChangedInItsOwnDialogFromItsRow) {
  auto set = EditableLayers(Document());
  auto typed = std::make_unique<TextMobj>(QPoint(20, 20));
  typed->SetText("old");
  typed->box = {20, 20, 80, 40};
  typed->finished = true;
  std::unique_ptr<Mobj> made = std::move(typed);
  const ObjectHandle text = set->AddToCurrentLayer(made);
  set->Select(text, false);
  Document().SetAnnotation(kMeasureLayers, std::move(set), "add");
  const QModelIndex row = Row(G::Appearance, Tr("ids_edittext"));
  EXPECT_EQ(row.data().toString(), "old");
  // Editing the row brings up a button and not a text field; the dialog opens from the button.
  pane->Tree().edit(row);
  auto* button = pane->Tree().findChild<QToolButton*>();
  ASSERT_TRUE(button);
  // The answer is prepared before the click that opens the dialog. An ASSERT that fails in here
  // leaves the lambda only, not the test.
  dialogs.Then([](QDialog& dialog) {
    ASSERT_TRUE(dynamic_cast<TextDialog*>(&dialog));
    dialog.findChild<QPlainTextEdit*>()->setPlainText("new");
    dialog.accept();
  });
  button->click();
  QCoreApplication::processEvents();
  const auto* shown = static_cast<const TextMobj*>(Document().AnnotationAs<LayerSet>(kMeasureLayers)->Find(text));
  EXPECT_EQ(shown->Text(), "new");
  EXPECT_EQ(Row(G::Appearance, Tr("ids_edittext")).data().toString(), "new");

  // The font shows by its face and size, and is chosen in the font dialog.
  const LogFont before = shown->logFont;
  const QModelIndex font = Row(G::Appearance, Tr("ids_font"));
  // The stored height may be negative; the row shows it without its sign, so -12 would read as 12.
  EXPECT_EQ(font.data().toString(), QString("%1, %2").arg(before.face).arg(std::abs(before.height)));
  pane->Tree().edit(font);
  // The button of the text row awaits deletion. Unless it goes first, findChild could return it in
  // place of the font row's button.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* fontButton = pane->Tree().findChild<QToolButton*>();
  ASSERT_TRUE(fontButton);
  QString face;
  dialogs.Then([&face](QDialog& dialog) {
    auto* fonts = dynamic_cast<QFontDialog*>(&dialog);
    ASSERT_TRUE(fonts);
    // The mask leaves just the four filter options, so other options of the dialog do not affect
    // the comparison.
    EXPECT_EQ(fonts->options() & (QFontDialog::ScalableFonts | QFontDialog::NonScalableFonts |
                                  QFontDialog::ProportionalFonts | QFontDialog::MonospacedFonts),
              QFontDialog::ScalableFonts)
        << "every font that scales, fixed-pitch ones too";
    // Starts from the font the dialog came up with, so the face stays and only size and slant are
    // new.
    QFont chosen = fonts->currentFont();
    face = chosen.family();
    chosen.setPointSize(20);
    chosen.setItalic(true);
    fonts->setCurrentFont(chosen);
    dialog.accept();
  });
  fontButton->click();
  QCoreApplication::processEvents();
  // A reference into the current set, so it is read only before the Undo below.
  const LogFont& after =
      static_cast<const TextMobj*>(Document().AnnotationAs<LayerSet>(kMeasureLayers)->Find(text))->logFont;
  EXPECT_EQ(after.height, before.height < 0 ? -20 : 20) << "the height keeps its sign";
  EXPECT_EQ(after.italic, 1);
  EXPECT_EQ(after.face, face);
  EXPECT_EQ(after.charSet, before.charSet) << "what the dialog does not offer stays";
  EXPECT_EQ(Row(G::Appearance, Tr("ids_font")).data().toString(), QString("%1, 20").arg(face));
  // One undo restores size, slant and face together: the dialog's result is a single step.
  Document().Undo();
  EXPECT_EQ(static_cast<const TextMobj*>(Document().AnnotationAs<LayerSet>(kMeasureLayers)->Find(text))->logFont,
            before);
}

TEST_F(PropertyPaneTest, TheNameIsChangedInTheNameDialogFromItsRow) {
  pane->Tree().edit(Row(G::Appearance, Tr("ids_name")));
  auto* button = pane->Tree().findChild<QToolButton*>();
  ASSERT_TRUE(button) << "the name is not typed in place";
  // The history is the measure of a change here: a cancelled dialog must not add even a step that
  // alters nothing.
  const size_t steps = Document().History().size();
  dialogs.Then([](QDialog& dialog) { dialog.reject(); });
  button->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(Document().History().size(), steps) << "cancelled, nothing changes";
  dialogs.Then([](QDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->maxLength(), 63) << "as long as an object's name may be";
    name->setText("Edge");
    dialog.accept();
  });
  // The same button serves again, since cancelling the dialog left the row's editor open.
  button->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(Line(0).name, "Edge");
  EXPECT_EQ(Row(G::Appearance, Tr("ids_name")).data().toString(), "Edge");

  // The longest name an object keeps comes through the dialog whole: OK on it changes nothing.
  const QString longest(63, u'n');
  Model().setData(Row(G::Appearance, Tr("ids_name")), longest);
  ASSERT_EQ(Line(0).name, longest);
  const QModelIndex shown = Row(G::Appearance, Tr("ids_name"));
  EXPECT_EQ(shown.data().toString(), longest.left(47)) << "the row shows 47 units of it";
  EXPECT_EQ(shown.data(Qt::ToolTipRole).toString(), longest) << "the tip all of it";
  pane->Tree().edit(Row(G::Appearance, Tr("ids_name")));
  // Clears away the editor used above, so that the button found next belongs to this edit.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  button = pane->Tree().findChild<QToolButton*>();
  ASSERT_TRUE(button);
  const size_t named = Document().History().size();
  // Accepts the dialog untouched. Had it been filled from the shortened text of the row, the name
  // would come back with 47 characters.
  dialogs.Then([](QDialog& dialog) { dialog.accept(); });
  button->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(Line(0).name, longest);
  EXPECT_EQ(Document().History().size(), named);
}

TEST_F(PropertyPaneTest, ASegmentRowListsItsValuesAndExportsThemAll) {
  std::vector<QPoint> points;
  // Thirteen points, 10 apart on one level, make twelve segments of length 10: two more than the
  // row lists.
  for (int i = 0; i <= 12; ++i) points.push_back(QPoint(10 * i, 90));
  const QModelIndex segments = SelectPolyline(points);
  ASSERT_TRUE(segments.isValid());
  const QStringList options = segments.data(kOptionsRole).toStringList();
  ASSERT_EQ(options.size(), 10 + 1 + 3) << "ten values, \"...\" for the other two, then the exports";
  EXPECT_EQ(options[0], "10.00");
  EXPECT_EQ(options[10], "...");
  EXPECT_EQ(segments.data().toString(), "10.00");
  // Options 0 to 9 are values and 10 is the "...", so 11 is the first export. It runs as an action
  // and is not kept as the row's value, which is why the row reads "10.00" afterwards.
  Model().setData(segments, 11);
  EXPECT_EQ(QGuiApplication::clipboard()->text().split(',').size(), 12) << "every value, not only those listed";
  EXPECT_EQ(segments.data().toString(), "10.00");
}

TEST_F(PropertyPaneTest, AChoiceTakesEffectAsItIsPickedFromItsList) {
  // The list of a choice row is the editor the user opens; picking from it is the whole edit.
  const auto pick = [this](const QModelIndex& row, int choice) {
    // An editor left from an earlier pick must be gone before the next opens, or findChild could
    // return the old list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pane->Tree().edit(row);
    QComboBox* list = pane->Tree().viewport()->findChild<QComboBox*>();
    EXPECT_TRUE(list);
    if (!list) return;
    list->setCurrentIndex(choice);
    // Setting the index from code does not emit activated(), which Qt keeps for a user's choice,
    // so it is emitted here.
    emit list->activated(choice);
    QCoreApplication::processEvents();
  };
  pick(Row(G::Appearance, Tr("ids_linestyle")), 3);
  EXPECT_EQ(Line(0).pen.style, 3u) << "the style picked, while its list is still open";

  // Two segments, 10 and 20 long. All values fit, so there is no "..." and the exports begin at
  // option 2.
  const QModelIndex segments = SelectPolyline({QPoint(0, 90), QPoint(10, 90), QPoint(30, 90)});
  ASSERT_TRUE(segments.isValid());
  // Emptied first, so that text left by an earlier copy cannot pass for this one.
  QGuiApplication::clipboard()->clear();
  pick(segments, 2);  // the first export, after the two values
  EXPECT_EQ(QGuiApplication::clipboard()->text().split(',').size(), 2) << "copied as it is picked";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(pane->Tree().viewport()->findChild<QComboBox*>()) << "the list closes, on the first value again";
  EXPECT_EQ(segments.data().toString(), "10.00");
}

TEST_F(PropertyPaneTest, APolygonShowsOnePointAtATimeByItsNumber) {
  auto set = EditableLayers(Document());
  auto typed = std::make_unique<PolyMobj>(MobjKind::Polygon, QPoint(10, 10));
  typed->points = {{10, 10}, {90, 10}, {50, 80}};
  typed->finished = true;
  std::unique_ptr<Mobj> made = std::move(typed);
  const ObjectHandle polygon = set->AddToCurrentLayer(made);
  set->Select(polygon, false);
  Document().SetAnnotation(kMeasureLayers, std::move(set), "add");
  // The rows are the point's number, its x and its y; reading them together shows which point is
  // on display.
  const auto shown = [this] {
    return std::array{Model().RowIndex(G::Coordinates, 0).data().toInt(),
                      Model().RowIndex(G::Coordinates, 1).data().toInt(),
                      Model().RowIndex(G::Coordinates, 2).data().toInt()};
  };
  ASSERT_EQ(Rows(G::Coordinates), 3);
  EXPECT_EQ(Model().RowIndex(G::Coordinates, 0, 0).data().toString(), Tr("ids_lnum"));
  EXPECT_EQ(shown(), (std::array{1, 10, 10}));
  // Choosing a number only moves the display; 9 is held to the last of the three points.
  Model().setData(Model().RowIndex(G::Coordinates, 0), 9);
  EXPECT_EQ(shown(), (std::array{3, 50, 80})) << "a number past the last point shows the last";
  Model().setData(Model().RowIndex(G::Coordinates, 1), 500);
  const auto* edited = static_cast<const PolyMobj*>(Document().AnnotationAs<LayerSet>(kMeasureLayers)->Find(polygon));
  // The row counts points from 1 and the vector from 0, so number 3 is points[2].
  EXPECT_EQ(edited->points[2], QPoint(200, 80)) << "the third point, at the picture's edge";
  EXPECT_EQ(shown(), (std::array{3, 200, 80})) << "the same point stays shown after the change";
  // The earlier set was moved into the document, so a new editable one is fetched before another
  // change.
  set = EditableLayers(Document());
  static_cast<PolyMobj*>(set->Find(polygon))->points.emplace_back(20, 60);
  Document().SetAnnotation(kMeasureLayers, std::move(set), "add a point");
  // The bound follows the present number of points: the same 9 that gave 3 before now gives 4.
  Model().setData(Model().RowIndex(G::Coordinates, 0), 9);
  EXPECT_EQ(shown(), (std::array{4, 20, 60})) << "a point added is one more to choose";
}

TEST_F(PropertyPaneTest, APointPastTheEdgeIsStoredAtTheEdge) {
  // A line has a row for each coordinate of its two ends; row 2 writes box.x2.
  ASSERT_EQ(Rows(G::Coordinates), 4);
  QSignalSpy removed(&Model(), &QAbstractItemModel::rowsRemoved);
  const QModelIndex x = Model().RowIndex(G::Coordinates, 2);
  Model().setData(x, 500);
  EXPECT_EQ(Line(0).box.x2, 200);
  EXPECT_EQ(x.data().toInt(), 200);
  EXPECT_EQ(removed.count(), 0) << "the same object's rows are updated, not rebuilt";
}

TEST_F(PropertyPaneTest, ACustomMeasurementShowsItsOwnRowsAndItsLabelsChoices) {
  Definitions definitions = shell->Service<DefinitionStore>().Get();
  definitions.columns = {{.id = "c-total", .name = "Total"}};
  // A type of two steps, both lines, which the two lines of the fixture fulfil.
  definitions.customTypes = {{.id = "t-lc", .name = "LC", .steps = {MeaType::Line, MeaType::Line}}};
  definitions.scripts = {{.id = "s1",
                          .script = "function main(o,u) return o[1].length + o[2].length end",
                          .objectType = MeaType::MeaObj,
                          .columnId = "c-total",
                          .customTypeId = "t-lc"}};
  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(definitions));
  auto set = EditableLayers(Document());
  // The group refers to its type by the id "t-lc", not by the name "LC".
  ASSERT_TRUE(set->CurrentLayer()->AddGroup({.typeName = "t-lc", .members = lines}));
  // With all members of the group selected, the pane shows the group itself and not two separate
  // lines.
  set->SelectObjects(lines, true);
  Document().SetAnnotation(kMeasureLayers, std::move(set), "group");
  // Returns a copy of the group as the document holds it at the call, so each check sees the
  // latest state.
  const auto group = [this] { return Document().AnnotationAs<LayerSet>(kMeasureLayers)->CurrentLayer()->Groups()[0]; };

  EXPECT_EQ(Row(G::Geometry, "Total").data().toString(), "100.00") << "its type's script over its members";
  const QModelIndex labels = Row(G::Appearance, Tr("ids_labeltype"));
  EXPECT_EQ(labels.data(kOptionsRole).toStringList(), (QStringList{Tr("ids_name"), "Total"}));
  EXPECT_EQ(labels.data().toString(), Tr("ids_none"));
  // Bit n stands for option n of the row: 0b11 ticks the name and "Total". The group stores keys
  // instead of bits, and for a script that key is its id, "s1".
  Model().setData(labels, qulonglong{0b11});
  EXPECT_EQ(group().labelKeys, (std::vector<std::string>{"name", "s1"}));
  EXPECT_EQ(labels.data().toString(), Tr("ids_name") + "; Total");
  Model().setData(Row(G::Appearance, Tr("ids_name")), "Pair");
  EXPECT_EQ(group().name, "Pair");
  // A yes-or-no row is written through the check state role, unlike the rows above, which take a
  // plain value.
  Model().setData(Row(G::Appearance, Tr("ids_showsublabel")), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_FALSE(group().memberLabels);
  Document().Undo();
  EXPECT_TRUE(group().memberLabels) << "each change is a step of its own";

  // One line again: its label offers the values of its kind, by their bits.
  set = EditableLayers(Document());
  set->Select(lines[1], false);
  Document().SetAnnotation(kMeasureLayers, std::move(set), {}, AnnotationChange::Presentation);
  const QModelIndex own = Row(G::Appearance, Tr("ids_labeltype"));
  ASSERT_EQ(own.data(kOptionsRole).toStringList(), (QStringList{Tr("ids_name"), Tr("ids_sheet5")}));
  Model().setData(own, qulonglong{0b10});
  // The row's bits count its own options, while labelMix has fixed bits for its values. Option 1,
  // the length, therefore arrives as bit 2, and storing the row's 0b10 unchanged would pick
  // another value.
  EXPECT_EQ(Line(1).labelMix, uint64_t{1} << 2) << "the length's bit";
}

TEST_F(PropertyPaneTest, ALabelChoiceTheRowHasNoRoomForIsKept) {
  Definitions definitions = shell->Service<DefinitionStore>().Get();
  definitions.customTypes = {{.id = "t-lc", .name = "LC", .steps = {MeaType::Line, MeaType::Line}}};
  // With the name, 64 scripts make 65 choices, one more than the 64 bits of the row's value can
  // hold. The last script, "s63", is the one left out.
  for (int n = 0; n < 64; ++n) {
    definitions.scripts.push_back({.id = "s" + std::to_string(n),
                                   .script = "function main(o,u) return 1 end",
                                   .column = 5,
                                   .objectType = MeaType::MeaObj,
                                   .customTypeId = "t-lc"});
  }
  ASSERT_TRUE(shell->Service<DefinitionStore>().Replace(definitions));
  auto set = EditableLayers(Document());
  // One key the row can show, "s1", and one it cannot, "s63".
  ASSERT_TRUE(set->CurrentLayer()->AddGroup({.typeName = "t-lc", .members = lines, .labelKeys = {"s1", "s63"}}));
  set->SelectObjects(lines, true);
  Document().SetAnnotation(kMeasureLayers, std::move(set), "group");
  const QModelIndex labels = Row(G::Appearance, Tr("ids_labeltype"));
  ASSERT_EQ(labels.data(kOptionsRole).toStringList().size(), 64) << "the name and the first 63 scripts";
  // Ticks the name alone. That clears "s1", whose bit is 0, but says nothing about "s63", so that
  // key must survive the edit.
  Model().setData(labels, qulonglong{0b1});
  EXPECT_EQ(Document().AnnotationAs<LayerSet>(kMeasureLayers)->CurrentLayer()->Groups()[0].labelKeys,
            (std::vector<std::string>{"name", "s63"}))
      << "the second script unticked, the last one not shown";
}

TEST_F(PropertyPaneTest, CaptionsAndValuesShowWholeAtTheUsualWidth) {
  QTreeView& tree = pane->Tree();
  pane->resize(270, 600);
  // Lets the new size reach the tree's layout before any cell is measured.
  QCoreApplication::processEvents();
  QStyleOptionViewItem option;
  // Takes font and style from the tree, so that the size hint is worked out as the tree would draw
  // the cell.
  option.initFrom(&tree);
  // A cell shows whole when it is at least as wide as its delegate asks for.
  const auto whole = [&](const QModelIndex& cell) {
    return tree.visualRect(cell).width() >= tree.itemDelegate()->sizeHint(option, cell).width();
  };
  for (const G group : {G::Appearance, G::Geometry, G::Coordinates}) {
    for (int row = 0; row < Rows(group); ++row) {
      const QModelIndex caption = Model().RowIndex(group, row, 0);
      EXPECT_TRUE(whole(caption)) << caption.data().toString().toStdString();
      const QModelIndex value = Model().RowIndex(group, row);
      EXPECT_TRUE(whole(value)) << caption.data().toString().toStdString() << ": "
                                << value.data().toString().toStdString();
    }
  }
  EXPECT_GT(tree.columnWidth(0), tree.viewport()->width() / 2) << "\"" << Tr("ids_showmp").toStdString() << "\"";

  // Where the pane is too narrow, the tips hold what the cells cut short.
  pane->resize(120, 600);
  QCoreApplication::processEvents();
  // Column 0 is the caption and column 1 the value; the tip of either repeats its full text.
  for (int row = 0; row < Rows(G::Geometry); ++row) {
    for (const int column : {0, 1}) {
      const QModelIndex cell = Model().RowIndex(G::Geometry, row, column);
      EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), cell.data().toString());
    }
  }
}

TEST_F(PropertyPaneTest, TwoObjectsShowWhatIsMeasuredBetweenThemAndAHiddenPaneForgets) {
  auto set = EditableLayers(Document());
  set->SelectObjects(lines, true);
  Document().SetAnnotation(kMeasureLayers, std::move(set), {}, AnnotationChange::Presentation);
  EXPECT_GT(Rows(G::Geometry), 0);
  // Two lines that form no group share no appearance or coordinates to edit, so just the measured
  // rows remain, and these are read-only.
  EXPECT_EQ(Rows(G::Appearance), 0);
  EXPECT_EQ(Rows(G::Coordinates), 0);
  EXPECT_FALSE(Model().flags(Model().RowIndex(G::Geometry, 0)) & Qt::ItemIsEditable);

  pane->hide();
  // Hiding empties the model; showing the pane again fills it from the selection, which has not
  // changed meanwhile.
  EXPECT_EQ(Rows(G::Geometry), 0);
  pane->show();
  EXPECT_GT(Rows(G::Geometry), 0);
}

}  // namespace
}  // namespace skylarq
