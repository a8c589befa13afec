/*
 * Builds the dialogs for length units, magnifications, resolution, grid division, density and
 * angle unit, with the helpers they share. UnitDialog and MagnificationDialog edit their own copy
 * of a table and rebuild the list from it, so a row of the list is also an index into the table.
 * The dialogs with typed input check it in accept(): a value that fails gets the focus and a
 * message, and returning without QDialog::accept() keeps the dialog open. Resolutions are held in
 * pixels per metre and physical spacings in metres; a unit's ratio, its units per metre, converts
 * them to and from what is shown.
 */
#include "viewer/options/option_dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <limits>

#include "viewer/base/fixed_number.h"
#include "viewer/base/oem_config.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixora/samples.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/range_spin_box.h"
#include "viewer/widgets/row_copy.h"

namespace skylarq {

namespace {

// Bounds for resolutions and spacings, about 3.4e38 and 1.18e-38. The float min() is the smallest
// positive normal value, not the most negative one, so whatever lies above it is also above zero.
constexpr double kFloatMax = std::numeric_limits<float>::max();
constexpr double kFloatMin = std::numeric_limits<float>::min();
/// A unit's ratio is listed to six significant digits, as "%g" writes it.
constexpr int kRatioDigits = 6;

// The order must match the header labels in the UnitDialog constructor and the texts that its Fill
// gives an item, as both go by position.
enum UnitColumn { kUnitName, kUnitCurrent, kUnitSymbol, kUnitType, kUnitRatio };

QTreeWidget* MakeList(QWidget* parent, const QStringList& headers) {
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setHeaderLabels(headers);
  // The header would stretch its last column by default; here the first takes the spare width. Its
  // mode is set after the labels, which create the column, and after the call for all columns,
  // which would overwrite it.
  list->header()->setStretchLastSection(false);
  list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list->setMinimumWidth(420);
  EnableRowCopy(*list);
  return list;
}

// The button has no parent yet. It becomes the dialog's when LayOutListDialog puts this column
// into the dialog's layout.
QPushButton* AddButton(QVBoxLayout* column, const char* key) {
  auto* button = new QPushButton(Tr(key));
  column->addWidget(button);
  return button;
}

/// The list with its column of buttons at its right, over OK and Cancel.
void LayOutListDialog(QDialog& dialog, QTreeWidget* list, QVBoxLayout* buttons) {
  auto* row = new QHBoxLayout;
  row->addWidget(list);
  row->addLayout(buttons);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(row);
  layout->addWidget(MakeDialogButtons(dialog));
}

FileFilter MagnificationFilter() { return {Tr("ids_magnfiles"), {"*.magn"}}; }

}  // namespace

QStringList CommonMagnifications() { return {"4X", "10X", "20X", "40X", "100X"}; }

QComboBox* MakeMagnificationNameBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName("magnification");
  box->setEditable(true);
  // An editable box completes what is typed, so a 1 could grow into 10X. The completer belongs to
  // the line edit, which exists only once the box is editable, so this call has to come after
  // setEditable(true).
  box->setCompleter(nullptr);
  box->addItems(CommonMagnifications());
  return box;
}

// Lists the units from row 1 up to the first unused row, leaving out the pixel in row 0. Each item
// carries its table row as data, because the two numbers differ: item 0 is row 1. Callers must
// look a unit up by that data, not by the item's index.
void FillUnitCombo(QComboBox& combo, const UnitTable& units) {
  combo.clear();
  for (int row = 1; row < kUnitCount && units.rows[row].used; ++row) {
    combo.addItem(QString("%1 (%2)").arg(units.rows[row].name, units.rows[row].symbol), row);
  }
}

UnitDialog::UnitDialog(QWidget* parent, const UnitTable& units) : QDialog(parent), units_(units) {
  setWindowTitle(PlainText(Tr("ids_lengthunit")));
  list_ = MakeList(this, {Tr("ids_lunit0"), Tr("ids_current"), Tr("ids_lunit2"), Tr("ids_type"), Tr("ids_lunit4")});
  auto* buttons = new QVBoxLayout;
  connect(AddButton(buttons, "ids_addunitbutton"), &QPushButton::clicked, this, &UnitDialog::AddUnit);
  delete_ = AddButton(buttons, "ids_delete");
  connect(delete_, &QPushButton::clicked, this, &UnitDialog::DeleteUnit);
  buttons->addStretch();
  LayOutListDialog(*this, list_, buttons);
  resize(640, 460);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
    QTreeWidgetItem* item = list_->currentItem();
    // Only units that the user added can be deleted. Without a current item the index is -1 and
    // the test ends before it reads the table.
    const int index = item ? list_->indexOfTopLevelItem(item) : -1;
    delete_->setEnabled(index >= 0 && units_.rows[index].used && !units_.rows[index].builtIn);
  });
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // With unit 2 current, a tick on row 4 makes currentUnit 4, and ShowCurrentUnit then clears
    // the box of row 2.
    if (column != kUnitCurrent) return;
    // One unit is always current: a click on its own box leaves it checked.
    if (item->checkState(kUnitCurrent) == Qt::Checked) units_.currentUnit = list_->indexOfTopLevelItem(item);
    // Ticked in place: the list is still changing the item it tells of, which a refill would delete under it.
    ShowCurrentUnit();
  });
  Fill();
}

// Replaces the working copy, edits included. The selection is kept by row number, so it can end up
// on a different unit, or on none if the new table is shorter.
void UnitDialog::SetUnits(const UnitTable& units) {
  units_ = units;
  Fill();
}

void UnitDialog::Fill() {
  const QSignalBlocker blocker(list_);
  // Painted whole once it is rebuilt: otherwise the repaint of the row that the clearing deselects lays the new rows
  // out, and the screen keeps the other rows as they were, such as the tick of a unit that is no longer current.
  list_->setUpdatesEnabled(false);
  // Remembered as a number, since clear() deletes the items.
  const int selected = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
  list_->clear();
  // Stops at the first unused row, so the used rows must stand together at the start of the table.
  // The other methods rely on this when they take a list row for a table row.
  for (int row = 0; row < kUnitCount && units_.rows[row].used; ++row) {
    const UnitEntry& unit = units_.rows[row];
    auto* item =
        new QTreeWidgetItem(list_, {unit.name,
                                    {},
                                    unit.symbol,
                                    unit.builtIn ? Tr("ids_sysunit") : Tr("ids_userunit"),
                                    unit.ratio > 0 ? SignificantNumber(unit.ratio, kRatioDigits) : Tr("ids_na")});
    for (const int column : {kUnitSymbol, kUnitType, kUnitRatio}) item->setTextAlignment(column, Qt::AlignCenter);
  }
  if (selected >= 0 && selected < list_->topLevelItemCount()) list_->setCurrentItem(list_->topLevelItem(selected));
  // The selection handler does not run while the signals are blocked, so the button's state is
  // worked out here as well.
  delete_->setEnabled(selected >= 0 && selected < kUnitCount && units_.rows[selected].used &&
                      !units_.rows[selected].builtIn);
  ShowCurrentUnit();
  list_->setUpdatesEnabled(true);
}

void UnitDialog::ShowCurrentUnit() {
  // Setting a check state reports an item change, and the handler of that change calls this
  // method; the blocker keeps the two from calling each other without end.
  const QSignalBlocker blocker(list_);
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    list_->topLevelItem(row)->setCheckState(kUnitCurrent, row == units_.currentUnit ? Qt::Checked : Qt::Unchecked);
  }
}

void UnitDialog::AddUnit() {
  // A full table is told at once, before the user fills in a form for nothing.
  if (units_.FirstFreeRow() < 0) {
    ShowInformation(Tr("ids_toomanyunit"));
    return;
  }
  AddUnitDialog dialog(this, units_);
  if (dialog.exec() != QDialog::Accepted) return;
  units_.AddUserUnit(dialog.Name(), dialog.Symbol(), dialog.Ratio());
  Fill();
}

void UnitDialog::DeleteUnit() {
  QTreeWidgetItem* item = list_->currentItem();
  // A refused removal, like a missing current item, leaves the list and its selection untouched.
  if (!item || !units_.RemoveUserUnit(list_->indexOfTopLevelItem(item))) return;
  // The unit that moves up into the deleted one's row is not up for deletion in its turn by a second click.
  list_->setCurrentItem(nullptr);
  Fill();
}

AddUnitDialog::AddUnitDialog(QWidget* parent, const UnitTable& units) : QDialog(parent), units_(units) {
  setWindowTitle(PlainText(Tr("ids_addunitbutton")));
  name_ = new QLineEdit(this);
  name_->setMaxLength(kUnitNameUnits);
  symbol_ = new QLineEdit(this);
  symbol_->setMaxLength(kUnitSymbolUnits);
  ratio_ = new QLineEdit("1", this);
  auto* form = new QFormLayout(this);
  form->addRow(new QLabel(Tr("ids_addunit")));
  form->addRow(Tr("ids_lunit0"), name_);
  form->addRow(Tr("ids_lunit2"), symbol_);
  form->addRow(Tr("ids_unitspermetre"), ratio_);
  QDialogButtonBox* buttons = MakeDialogButtons(*this);
  form->addRow(buttons);
  // OK waits for a unit that could be taken; the checks on OK then say what is wrong with one that cannot.
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  const auto update = [this, ok] {
    // Lengths are counted without spaces at the ends, so a name of blanks does not enable OK. A
    // length equal to the constant is already too long, and the ratio must lie strictly between
    // its bounds.
    const qsizetype name = name_->text().trimmed().size();
    const qsizetype symbol = symbol_->text().trimmed().size();
    const std::optional<double> ratio = ParseWholeNumber(ratio_->text());
    ok->setEnabled(name >= 1 && name < kUnitNameUnits && symbol >= 1 && symbol < kUnitSymbolUnits && ratio &&
                   *ratio > kMinUnitRatio && *ratio < kMaxUnitRatio);
  };
  for (QLineEdit* edit : {name_, symbol_, ratio_}) connect(edit, &QLineEdit::textChanged, this, update);
  // The handler first runs when a text changes. Until then the name and symbol are empty, so OK
  // has to be switched off by hand.
  ok->setEnabled(false);
}

QString AddUnitDialog::Name() const { return name_->text().trimmed(); }
QString AddUnitDialog::Symbol() const { return symbol_->text().trimmed(); }
double AddUnitDialog::Ratio() const { return ParseWholeNumber(ratio_->text()).value_or(0); }

void AddUnitDialog::accept() {
  // The trimmed texts go back into the fields, so the user sees exactly what is checked.
  name_->setText(name_->text().trimmed());
  symbol_->setText(symbol_->text().trimmed());
  const char* error = CheckNewUnit(units_, name_->text(), symbol_->text(), ratio_->text());
  // The check answers with a text key, and an empty key means that the unit can be taken.
  if (*error == '\0') {
    QDialog::accept();
    return;
  }
  const QString problem = error;
  // The key's own wording chooses the field: "ratio" is looked for first, then "symbol", and any
  // other key leads to the name. A new key for the ratio or the symbol must contain that word.
  QLineEdit* field = problem.contains("ratio") ? ratio_ : problem.contains("symbol") ? symbol_ : name_;
  field->setFocus();
  ShowInformation(Tr(error));
}

MagnificationDialog::MagnificationDialog(QWidget* parent, const MagnificationTable& table, const UnitTable& units)
    : QDialog(parent), table_(table), units_(units) {
  setWindowTitle(PlainText(Tr("ids_cmdmagnification")));
  list_ = MakeList(this, {Tr("ids_name"), Tr("ids_res")});
  list_->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  auto* buttons = new QVBoxLayout;
  auto* edit = AddButton(buttons, "ids_editbutton");
  auto* remove = AddButton(buttons, "ids_delete");
  up_ = AddButton(buttons, "ids_up");
  down_ = AddButton(buttons, "ids_down");
  auto* clear = AddButton(buttons, "ids_clearall");
  buttons->addSpacing(12);
  auto* import = AddButton(buttons, "ids_importbutton");
  auto* exportButton = AddButton(buttons, "ids_exportbutton");
  buttons->addStretch();
  needSelection_ = {edit, remove};
  needEntries_ = {clear, exportButton};
  connect(edit, &QPushButton::clicked, this, &MagnificationDialog::Edit);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &MagnificationDialog::Edit);
  connect(remove, &QPushButton::clicked, this, [this] {
    const int index = Selected();
    // The question comes before the table is touched, so a No changes nothing.
    if (index < 0 || !Confirm(Tr("ids_deleteitem"))) return;
    table_.Remove(index);
    Fill();
  });
  connect(up_, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(down_, &QPushButton::clicked, this, [this] { Move(1); });
  connect(clear, &QPushButton::clicked, this, [this] {
    if (!Confirm(Tr("ids_deleteallitem"))) return;
    table_.entries = {};
    // No entry is left for the current index to point to; -1 stands for none.
    table_.current = -1;
    Fill();
  });
  connect(import, &QPushButton::clicked, this, [this] {
    // An empty list has nothing to lose, so the question is skipped.
    if (table_.Count() > 0 && !Confirm(Tr("ids_magimport"))) return;
    const QString path = ChooseFileToOpen(this, Tr("ids_importbutton"), {MagnificationFilter(), AllFilesFilter()});
    if (!path.isEmpty()) Import(path);
  });
  connect(exportButton, &QPushButton::clicked, this, &MagnificationDialog::Export);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &MagnificationDialog::UpdateButtons);

  LayOutListDialog(*this, list_, buttons);
  Fill();
}

// The old items are deleted, so a caller that wants a selection afterwards passes its row: Edit
// gives the same index, Move the new one. A row outside the list selects nothing.
void MagnificationDialog::Fill(int select) {
  list_->clear();
  for (int i = 0; i < table_.Count(); ++i) {
    auto* item = new QTreeWidgetItem(list_, {table_.entries[i].name, FormatDecimals(table_.entries[i].resolution)});
    item->setTextAlignment(1, Qt::AlignCenter);
  }
  if (select >= 0 && select < list_->topLevelItemCount()) list_->setCurrentItem(list_->topLevelItem(select));
  UpdateButtons();
}

int MagnificationDialog::Selected() const {
  const QList<QTreeWidgetItem*> items = list_->selectedItems();
  return items.size() == 1 ? list_->indexOfTopLevelItem(items[0]) : -1;
}

// With three rows and the last one selected, Up is enabled and Down is not. Clear and Export
// depend on the list having entries, not on a selection.
void MagnificationDialog::UpdateButtons() {
  const int index = Selected();
  const int count = list_->topLevelItemCount();
  for (QPushButton* button : needSelection_) button->setEnabled(index >= 0);
  for (QPushButton* button : needEntries_) button->setEnabled(count > 0);
  up_->setEnabled(index > 0 && count >= 2);
  down_->setEnabled(index >= 0 && index + 1 < count);
}

void MagnificationDialog::Edit() {
  const int index = Selected();
  if (index < 0) return;
  // The editor is given the dialog's table and writes the entry itself on OK, so all that remains
  // here is to show it.
  MagnificationEditor editor(this, table_, index, units_);
  if (editor.exec() == QDialog::Accepted) Fill(index);
}

// Moving row 2 by -1 swaps it with row 1 and selects row 1, so further clicks carry the same entry
// along. A move past either end does nothing.
void MagnificationDialog::Move(int by) {
  const int index = Selected();
  const int other = index + by;
  if (index < 0 || other < 0 || other >= table_.Count()) return;
  table_.Swap(index, other);
  Fill(other);
}

void MagnificationDialog::Import(const QString& path) {
  const std::optional<QByteArray> bytes = ReadWholeFile(path);
  // A file that is not a table leaves the list as it was; the index that a file carries is not the user's choice here.
  const int current = table_.current;
  if (!bytes || ReadMagnificationFile(*bytes, table_) != DigestFileStatus::Loaded) {
    ShowWarning(Tr("ids_errfileformat"));
    return;
  }
  table_.current = current;
  Fill();
}

void MagnificationDialog::Export() {
  const QString path = ChooseFileToSave(this, Tr("ids_exportbutton"), MagnificationFilter());
  if (path.isEmpty()) return;
  if (!WriteFileAtomically(path, WriteMagnificationFile(table_, 0))) ShowError(Tr("ids_optionsfilenotsaved", path));
}

MagnificationEditor::MagnificationEditor(QWidget* parent, MagnificationTable& table, int index, const UnitTable& units)
    : QDialog(parent), table_(table), index_(index), units_(units) {
  setWindowTitle(PlainText(Tr("ids_editbutton")));
  const MagnificationEntry& entry = table.entries[index];
  name_ = MakeMagnificationNameBox(this);
  name_->setCurrentText(entry.name);
  resolution_ = new QLineEdit(FormatDecimals(entry.resolution), this);
  unit_ = new QComboBox(this);
  FillUnitCombo(*unit_, units);
  // A combo box selects its first item by itself when it is filled. That is undone here, so an
  // entry whose unit is not in the table shows no unit instead of a wrong one, and accept() then
  // waits for a choice.
  unit_->setCurrentIndex(-1);
  for (int i = 0; i < unit_->count(); ++i) {
    if (units.rows[unit_->itemData(i).toInt()].symbol == entry.unit) unit_->setCurrentIndex(i);
  }
  auto* form = new QFormLayout(this);
  form->addRow(Tr("ids_magnification"), name_);
  form->addRow(Tr("ids_pixelpermetre"), resolution_);
  form->addRow(Tr("ids_unit"), unit_);
  form->addRow(MakeDialogButtons(*this));
}

// The checks run from the top field down and stop at the first failure. The table is written only
// after the last of them, so a refused OK or a Cancel leaves the entry as it was.
void MagnificationEditor::accept() {
  const QString name = NormalizeMagnificationName(name_->currentText());
  if (name.isEmpty() || name.size() > kMaxMagnificationName) {
    name_->setFocus();
    ShowError(Tr("ids_calibratedlgmagnification"));
    return;
  }
  for (int i = 0; i < table_.Count(); ++i) {
    // Names are compared without regard to case, so "10x" clashes with another entry's "10X". The
    // entry itself is passed over, or it could not keep its own name.
    if (i != index_ && table_.entries[i].name.compare(name, Qt::CaseInsensitive) == 0) {
      name_->setFocus();
      ShowError(Tr("ids_calibratedlgmagnificationexists", name));
      return;
    }
  }
  if (unit_->currentIndex() < 0) {
    unit_->setFocus();
    return;
  }
  const std::optional<double> resolution = ParseWholeNumber(resolution_->text());
  if (!resolution) {
    resolution_->setFocus();
    ShowError(Tr("ids_inputv"));
    return;
  }
  // Written as a negated range test so that a value that is not a number is refused too, as every
  // comparison with it is false.
  if (!(*resolution > kFloatMin && *resolution < kFloatMax)) {
    resolution_->setFocus();
    ShowError(Tr("ids_outofrange"));
    return;
  }
  // The unit is stored by its symbol, not by its row; the constructor finds it again by comparing
  // symbols.
  table_.entries[index_] = {name, *resolution, units_.rows[unit_->currentData().toInt()].symbol};
  QDialog::accept();
}

ResolutionDialog::ResolutionDialog(QWidget* parent, double resolution, const MagnificationTable& table,
                                   const UnitTable& units)
    : QDialog(parent), resolution_(resolution), table_(table), units_(units) {
  setWindowTitle(PlainText(Tr("ids_cmdresolution")));
  value_ = new QLineEdit(this);
  unit_ = new QComboBox(this);
  FillUnitCombo(*unit_, units);
  // Offers the unit last used here. The table may have become shorter since: a stored 7 with five
  // units left gives item 4.
  unit_->setCurrentIndex(std::clamp(kResolutionDialogUnit.Get(), 0, unit_->count() - 1));
  magnifications_ = new QComboBox(this);
  magnifications_->addItem(Tr("ids_custom"));
  // Item 0 is the custom value, so entry i of the table is item i + 1.
  for (int i = 0; i < table.Count(); ++i) magnifications_->addItem(table.entries[i].name);
  auto* row = new QHBoxLayout;
  row->addWidget(value_, 1);
  row->addWidget(new QLabel(Tr("ids_px") + " /"));
  row->addWidget(unit_);
  auto* form = new QFormLayout(this);
  form->addRow(Tr("ids_resolution"), row);
  form->addRow(Tr("ids_magnification"), magnifications_);
  QDialogButtonBox* buttons = MakeDialogButtons(*this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  form->addRow(buttons);
  // ShowValue() switches ok_, so it has to wait until the button exists.
  ShowValue();
  ok_->setEnabled(false);
  // textEdited tells only of typing. With textChanged, the text that ShowValue() sets would count
  // as a value of the user's.
  connect(value_, &QLineEdit::textEdited, this, [this] {
    magnification_ = -1;
    ok_->setEnabled(true);
  });
  connect(unit_, &QComboBox::currentIndexChanged, this, [this] { ShowValue(); });
  connect(magnifications_, &QComboBox::currentIndexChanged, this, [this](int item) {
    // Item 3 takes entry 2, with its stored resolution and not the rounded text. The value field
    // is locked while a magnification is chosen; going back to item 0 unlocks it, and OK then
    // waits for a typed number.
    if (item > 0) {
      resolution_ = table_.entries[item - 1].resolution;
      magnification_ = item - 1;
      ShowValue();
    }
    value_->setEnabled(item <= 0);
    ok_->setEnabled(item > 0);
  });
}

// Shows the resolution that the dialog holds, not a number still being typed. With 5000 pixels per
// metre and a ratio of 1000 units per metre the field reads 5. A unit without a positive ratio
// shows 0 instead of dividing by it.
void ResolutionDialog::ShowValue() {
  if (unit_->currentIndex() < 0) return;
  const double ratio = units_.rows[unit_->currentData().toInt()].ratio;
  value_->setText(FormatDecimals(ratio > 0 ? resolution_ / ratio : 0));
  ok_->setEnabled(magnifications_->currentIndex() > 0);
}

void ResolutionDialog::accept() {
  if (unit_->currentIndex() < 0) {
    ok_->setEnabled(false);
    return;
  }
  // The unit is remembered before the value is checked, so it is kept even if the value is then
  // refused.
  kResolutionDialogUnit.Set(unit_->currentIndex());
  // With a magnification chosen, resolution_ and magnification_ already hold the result, and the
  // text is not read.
  if (magnifications_->currentIndex() <= 0) {
    const std::optional<double> value = ParseWholeNumber(value_->text());
    if (!value) {
      value_->setFocus();
      ShowError(Tr("ids_inputv"));
      return;
    }
    const double resolution = *value * units_.rows[unit_->currentData().toInt()].ratio;
    // Has to come before the range test, which would refuse zero as too small. A typed 5 at a
    // ratio of 1000 gives 5000 and passes on; a typed -3 ends here.
    if (resolution <= std::numeric_limits<double>::min()) {
      resolution_ = 0;  // zero or less takes the calibration away
    } else if (resolution >= kFloatMax || resolution <= kFloatMin) {
      value_->setFocus();
      ShowError(Tr("ids_outofrange"));
      return;
    } else {
      resolution_ = resolution;
    }
    magnification_ = -1;
  }
  QDialog::accept();
}

DivideDialog::DivideDialog(QWidget* parent, const UnitTable& units, bool pixelOnly)
    : QDialog(parent), units_(units), pixelOnly_(pixelOnly) {
  setWindowTitle(PlainText(Tr("ids_cmdgriddivide")));
  value_ = new QLineEdit(this);
  unit_ = new QComboBox(this);
  // Item i is unit i here, the pixel first.
  for (int row = 0; row < (pixelOnly ? 1 : kUnitCount) && units.rows[row].used; ++row) {
    // With pixelOnly the loop stops after row 0, so the box holds the pixel alone.
    unit_->addItem(QString("%1 (%2)").arg(units.rows[row].name, units.rows[row].symbol), row);
  }
  unit_->setCurrentIndex(pixelOnly ? 0 : std::clamp(units.currentUnit, 0, unit_->count() - 1));
  unit_->setVisible(!AstronomyMode());
  // Pixels are whole, but a point or a minus is kept as typed for OK to refuse: dropped, 12.5 would be a grid of 125.
  auto* row = new QHBoxLayout;
  row->addWidget(value_, 1);
  row->addWidget(unit_);
  auto* form = new QFormLayout(this);
  form->addRow(Tr("ids_gridspacing"), row);
  QDialogButtonBox* buttons = MakeDialogButtons(*this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setEnabled(false);
  form->addRow(buttons);
  // Only an empty field holds OK back; whether the text is a usable number is decided in accept().
  connect(value_, &QLineEdit::textChanged, this,
          [this](const QString& text) { ok_->setEnabled(!text.trimmed().isEmpty()); });
}

// Turns the input into one of two kinds of grid: a spacing in whole pixels, or a physical one in
// metres with its pixel count at 0. grid_ is set only after the checks have passed.
void DivideDialog::accept() {
  if (!pixelOnly_ && unit_->currentIndex() < 0) {
    ok_->setEnabled(false);
    return;
  }
  const int unit = pixelOnly_ ? kPixelUnit : unit_->currentData().toInt();
  const std::optional<double> value = ParseWholeNumber(value_->text());
  const auto refuse = [this](const char* message) {
    value_->setFocus();
    ShowError(Tr(message));
  };
  if (!value) return refuse("ids_inputv");
  if (unit == kPixelUnit) {
    bool whole = false;
    // The text is read again as a whole number: 12.5 has passed the first reading but fails here
    // and is told as out of range.
    const int pixels = value_->text().trimmed().toInt(&whole, 10);
    if (!whole || pixels < kMinDividedSpacing || pixels > kMaxDividedSpacing) return refuse("ids_outofrange");
    grid_ = {GuideLine::kGrid, pixels, 0};
  } else {
    // The ratio is units per metre, so 5 of a unit with ratio 1000 are 0.005 metres. Zero and
    // negative spacings fail the test below, and so does a result that is not a number.
    const double metres = *value / units_.rows[unit].ratio;
    if (!(metres > kFloatMin && metres < kFloatMax)) return refuse("ids_outofrange");
    grid_ = {GuideLine::kGrid | GuideLine::kPhysical, 0, metres};
  }
  QDialog::accept();
}

// Only the width counts, as DensityOfDpi gives both directions the same density. 3780 dots per
// metre times 0.0254 is 96.012, which rounds to 96.
int DotsPerInch(QSize density) { return static_cast<int>(std::lround(density.width() * pixora::kMetresPerInch)); }

QSize DensityOfDpi(int dpi) {
  // 96 dpi is 3779.53 dots per metre, stored as 3780. This rounding moves the density by at most
  // half a dot per metre, about 0.013 dpi, so DotsPerInch gives the same whole number back. Values
  // outside 0 to kMaxDpi are brought to the nearer end first.
  const int perMetre = static_cast<int>(std::lround(std::clamp(dpi, 0, kMaxDpi) / pixora::kMetresPerInch));
  return {perMetre, perMetre};
}

DpiDialog::DpiDialog(QWidget* parent, int dpi) : QDialog(parent), dpi_(dpi) {
  setWindowTitle(PlainText(Tr("ids_cmddpi")));
  value_ = new RangeSpinBox(this);
  // Pictures keep their density in dots per metre, so a density past that of the largest whole number is refused.
  value_->setRange(0, kMaxDpi);
  objection_ = TypedNumberObjection(*value_);
  value_->setGroupSeparatorShown(false);
  value_->setValue(dpi);
  value_->setMinimumWidth(140);
  auto* form = new QFormLayout(this);
  form->addRow(Tr("ids_dpi"), value_);
  form->addRow(MakeDialogButtons(*this));
}

void DpiDialog::accept() {
  // A number typed beyond the range is told with the range; one that is no number as before.
  const QString why = objection_();
  // Two tests are needed: the objection explains a number outside the range, while text that gives
  // no objection may still not be acceptable input and gets the general message. dpi_ keeps its
  // old value in both cases.
  if (!why.isEmpty() || !value_->hasAcceptableInput()) {
    value_->setFocus();
    ShowInformation(why.isEmpty() ? Tr("ids_integerinvalid") : why);
    return;
  }
  dpi_ = value_->value();
  QDialog::accept();
}

// The text keys are put together from the number: unit 2 reads "ids_angle2" and "ids_anglesym2",
// so a new unit needs both texts. Where the two are the same, the caption shows the name once.
QString AngleUnitCaption(int unit) {
  const QString name = Tr(QString("ids_angle%1").arg(unit).toLatin1().constData());
  const QString symbol = Tr(QString("ids_anglesym%1").arg(unit).toLatin1().constData());
  return name == symbol ? name : QString("%1 (%2)").arg(name, symbol);
}

AngleUnitDialog::AngleUnitDialog(QWidget* parent, int angleUnit) : QDialog(parent) {
  setWindowTitle(PlainText(Tr("ids_angleunit")));
  unit_ = new QComboBox(this);
  // The items are added in the order of the unit numbers, so an item's index is the unit itself
  // and AngleUnit() can return it directly.
  for (int unit = 0; unit < kAngleUnitCount; ++unit) unit_->addItem(AngleUnitCaption(unit));
  SetAngleUnit(angleUnit);
  showAll_ = new QCheckBox(Tr("ids_showallangle"), this);
  showAll_->setChecked(kShowAllAngles.Get());
  auto* form = new QFormLayout(this);
  form->addRow(Tr("ids_angleunit"), unit_);
  form->addRow(showAll_);
  form->addRow(MakeDialogButtons(*this));
}

int AngleUnitDialog::AngleUnit() const { return unit_->currentIndex(); }
void AngleUnitDialog::SetAngleUnit(int angleUnit) {
  // A number outside the known units selects the nearest one, so the box is not left without a
  // selection.
  unit_->setCurrentIndex(std::clamp(angleUnit, 0, kAngleUnitCount - 1));
}
bool AngleUnitDialog::ShowAll() const { return showAll_->isChecked(); }

}  // namespace skylarq
