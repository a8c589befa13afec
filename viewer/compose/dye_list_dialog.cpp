/*
 * Edits the list of dyes: their wavelengths and colours, new and deleted entries, and a reload of
 * the shipped list. list_ holds the dyes, current_ the index of the one shown or -1, and edited_ a
 * working copy that the controls write to. StoreAndSave puts edited_ back into list_ and writes
 * the file, while Select overwrites edited_ with a stored dye, so an edit worth keeping must be
 * stored before Select runs. Show sets the controls from edited_ and enables them to suit.
 */
#include "viewer/compose/dye_list_dialog.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <numeric>

#include "viewer/compose/dye_dialogs.h"
#include "viewer/compose/dyes/hue_strip.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq {
namespace {

// Shown while no dye is selected, and the starting point of an added one.
const DyeEntry kNewDye{};

/// A wavelength field. A plain box would drop the digit that takes a number beyond the range, and put its last number
/// back when it is left; this one holds such a number and, once the field is left or Enter is pressed, brings it into
/// the range and says so.
QSpinBox* MakeWavelength(QWidget* parent) {
  auto* spin = new RangeSpinBox(parent);
  spin->setRange(kLeastWavelength, kMostWavelength);
  spin->setSuffix(" nm");
  BringTypedNumberIntoRange(*spin);
  return spin;
}

// The name is left out, since the fields of this dialog change just these three values.
bool SameSettings(const DyeEntry& a, const DyeEntry& b) {
  return a.excitation == b.excitation && a.emission == b.emission && a.colour == b.colour;
}

}  // namespace

DyeListDialog::DyeListDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Tr("ids_dyelisttitle"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  names_ = new QComboBox(this);
  excitation_ = MakeWavelength(this);
  emission_ = MakeWavelength(this);
  hue_ = new QSlider(Qt::Horizontal, this);
  hue_->setRange(0, kHueSteps - 1);
  colour_ = new QPushButton(this);
  colour_->setMinimumWidth(64);
  // Enter in a wavelength field finishes the number; it does not open the colour chooser.
  colour_->setAutoDefault(false);
  colourText_ = new QLabel(this);
  form->addRow(Tr("ids_dyelistname"), names_);
  form->addRow(Tr("ids_excitation"), excitation_);
  form->addRow(Tr("ids_emission"), emission_);
  auto* hue = new QVBoxLayout;
  hue->setSpacing(0);
  hue->addWidget(MakeHueStrip(this));
  hue->addWidget(hue_);
  form->addRow(Tr("ids_dyehue"), hue);
  form->addRow(Tr("ids_dyecolour"), colour_);
  form->addRow(QString(), colourText_);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout;
  auto* add = new QPushButton(Tr("ids_newdye"), this);
  delete_ = new QPushButton(Tr("ids_deletedye"), this);
  save_ = new QPushButton(Tr("ids_savedye"), this);
  reset_ = new QPushButton(Tr("ids_resetdye"), this);
  auto* reload = new QPushButton(Tr("ids_reloaddyes"), this);
  auto* close = new QPushButton(Tr("ids_close"), this);
  for (QPushButton* button : {add, delete_, save_, reset_, reload, close}) {
    // A push button in a dialog is an auto default by itself, so Enter in a wavelength field could
    // otherwise press one of these.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);

  // The activated signal comes from the user alone, so Refill and Select can change the box
  // without being asked about unsaved edits.
  connect(names_, &QComboBox::activated, this, &DyeListDialog::OnNameChosen);
  connect(excitation_, &QSpinBox::valueChanged, this, [this](int value) {
    edited_.excitation = value;
    Show();
  });
  connect(emission_, &QSpinBox::valueChanged, this, [this](int value) {
    edited_.emission = value;
    Show();
  });
  connect(hue_, &QSlider::valueChanged, this, [this](int position) {
    edited_.colour = HueStripColours()[static_cast<size_t>(position)];
    Show();
  });
  connect(colour_, &QPushButton::clicked, this, [this] {
    const QColor chosen = QColorDialog::getColor(DyeQColor(edited_.colour), this);
    // The colour is invalid when the chooser was cancelled; the edit then stays as it is.
    if (!chosen.isValid()) return;
    edited_.colour = MakeDyeColour(chosen.red(), chosen.green(), chosen.blue());
    Show();
  });
  connect(add, &QPushButton::clicked, this, &DyeListDialog::AddDye);
  connect(delete_, &QPushButton::clicked, this, &DyeListDialog::DeleteDye);
  connect(save_, &QPushButton::clicked, this, [this] {
    if (Modified() && Confirm(Tr("ids_extrasavedata"))) StoreAndSave();
  });
  // Selecting the same dye again loads its stored values over the edit.
  connect(reset_, &QPushButton::clicked, this, [this] { Select(current_); });
  connect(reload, &QPushButton::clicked, this, &DyeListDialog::ReloadShipped);
  // Close goes through the overridden reject(), as Escape does, so both offer to save an edit.
  connect(close, &QPushButton::clicked, this, &DyeListDialog::reject);

  loaded_ = LoadDyeList();
  if (loaded_.source == DyeSource::None) ShowError(Tr("ids_extraopenfail"));
  list_ = loaded_.list;
  if (!list_.damagedLines.empty()) {
    QStringList lines;
    for (const int line : list_.damagedLines) lines << QString::number(line);
    // What cannot be read is set aside before the first save, so it is still there to mend.
    ShowWarning(Tr("ids_dyelistdamaged").arg(loaded_.path, lines.join(", ")));
  }
  Refill(-1);
}

bool DyeListDialog::Modified() const {
  // The index is tested first because -1 must not reach the vector. With no dye selected, nothing
  // counts as modified.
  return current_ >= 0 && !SameSettings(edited_, list_.dyes[static_cast<size_t>(current_)]);
}

// Failure is reported here, so the callers do not look at the result. list_ keeps the change even
// if the file could not be written.
bool DyeListDialog::Save() {
  if (SaveDyeList(loaded_, list_)) {
    loaded_.source = DyeSource::User;
    return true;
  }
  ShowError(Tr("ids_extraopenfail"));
  return false;
}

void DyeListDialog::StoreAndSave() {
  if (current_ < 0) return;
  DyeEntry& dye = list_.dyes[static_cast<size_t>(current_)];
  // The whole entry is replaced by the next line, so edited_ has to carry the dye's name.
  edited_.name = dye.name;
  dye = edited_;
  Save();
  // edited_ now equals the stored dye, so this disables Save and Reset.
  Show();
}

// Sorts indices instead of the dyes, so list_ keeps its own order. Each item of the box carries
// its dye's index as data: with "b" at 0 and "A" at 1, the box shows A (data 1), then b (data 0).
// A place in the box must therefore be turned into an index through itemData. With a negative
// argument the first dye by name is selected, if there is one.
void DyeListDialog::Refill(int select) {
  std::vector<int> order(list_.dyes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    return QString::compare(list_.dyes[static_cast<size_t>(a)].name, list_.dyes[static_cast<size_t>(b)].name,
                            Qt::CaseInsensitive) < 0;
  });
  names_->clear();
  for (const int index : order) names_->addItem(list_.dyes[static_cast<size_t>(index)].name, index);
  if (select < 0 && !order.empty()) select = order.front();
  Select(select);
}

// An index outside the list becomes -1, which loads the empty dye. findData then finds no item,
// and the box shows no name.
void DyeListDialog::Select(int index) {
  current_ = index >= 0 && index < static_cast<int>(list_.dyes.size()) ? index : -1;
  edited_ = current_ >= 0 ? list_.dyes[static_cast<size_t>(current_)] : kNewDye;
  names_->setCurrentIndex(names_->findData(current_));
  Show();
}

void DyeListDialog::OnNameChosen(int position) {
  const int chosen = names_->itemData(position).toInt();
  // Choosing the dye already shown keeps its edit and asks nothing.
  if (chosen == current_) return;
  if (Modified()) {
    const QMessageBox::StandardButton answer =
        Ask(Tr("ids_extrasaveit"), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) {
      // The edit stays, on the dye it was made to.
      names_->setCurrentIndex(names_->findData(current_));
      return;
    }
    // Has to run before Select, while current_ and edited_ still belong to the old dye. After a
    // No, Select simply overwrites the edit.
    if (answer == QMessageBox::Yes) StoreAndSave();
  }
  Select(chosen);
}

void DyeListDialog::AddDye() {
  // The edit is settled before the name is asked for, as the new dye will take its place. A No
  // drops it at once, so it does not come back if the name dialog is then cancelled.
  if (Modified()) {
    if (Confirm(Tr("ids_extrasaveit"))) {
      StoreAndSave();
    } else {
      Select(current_);
    }
  }
  // Counts on while the program runs, also across dialogs and after a cancelled name, so each
  // proposal gets a new number.
  static int proposals = 0;
  const std::optional<QString> name =
      AskName(this, {.title = Tr("ids_newdyetitle"),
                     .name = Tr("ids_newdyename").arg(++proposals),
                     .objection = [this](const QString& text) -> QString {
                       if (!IsValidDyeName(text)) return Tr("ids_dyenametoolong");
                       const bool taken = std::any_of(list_.dyes.begin(), list_.dyes.end(), [&](const DyeEntry& dye) {
                         // Case is ignored: "alpha" is refused when "Alpha" is in the list.
                         return dye.name.compare(text, Qt::CaseInsensitive) == 0;
                       });
                       return taken ? Tr("ids_extradyeexist") : QString();
                     }});
  if (!name) return;
  DyeEntry dye = kNewDye;
  dye.name = *name;
  list_.dyes.push_back(dye);
  Save();
  // The new dye was appended, so its index is the last one, wherever its name is sorted in the
  // box.
  Refill(static_cast<int>(list_.dyes.size()) - 1);
}

void DyeListDialog::DeleteDye() {
  if (current_ < 0 || !Confirm(Tr("ids_extradeleteitem"))) return;
  // The place in the sorted box, not the index in list_, and so read before the box is refilled.
  const int position = names_->currentIndex();
  list_.dyes.erase(list_.dyes.begin() + current_);
  Save();
  current_ = -1;
  Refill(-1);
  // Selects the dye that moved up into the deleted one's place, or the new last one: after
  // deleting place 2 of three, two items remain and min(2, 1) gives place 1.
  if (names_->count() > 0) Select(names_->itemData(std::min(position, names_->count() - 1)).toInt());
}

void DyeListDialog::ReloadShipped() {
  if (!Confirm(Tr("ids_extrareloaddata"))) return;
  const LoadedDyeList shipped = LoadShippedDyeList();
  // Leaves before list_ is touched, so the present dyes and the edit survive a failed load.
  if (shipped.source == DyeSource::None) return ShowError(Tr("ids_extraopenfail"));
  // Just the dye list is taken over; loaded_ is not replaced and is still what Save passes on.
  list_ = shipped.list;
  list_.damagedLines.clear();
  Save();
  Refill(-1);
}

void DyeListDialog::Show() {
  const bool has = current_ >= 0;
  for (QWidget* widget :
       {static_cast<QWidget*>(excitation_), static_cast<QWidget*>(emission_), static_cast<QWidget*>(hue_),
        static_cast<QWidget*>(colour_), static_cast<QWidget*>(delete_)}) {
    widget->setEnabled(has);
  }
  {
    // Without the blockers, setting a field would run its handler, which writes into edited_ and
    // calls Show() again. The hue slider would do the most harm: its handler would replace an
    // exact colour from the chooser with the nearest one on the strip.
    const QSignalBlocker blockExcitation(excitation_);
    const QSignalBlocker blockEmission(emission_);
    const QSignalBlocker blockHue(hue_);
    excitation_->setValue(edited_.excitation);
    emission_->setValue(edited_.emission);
    hue_->setValue(NearestHuePosition(edited_.colour));
  }
  QPixmap swatch(40, 14);
  swatch.fill(DyeQColor(edited_.colour));
  colour_->setIcon(swatch);
  colour_->setIconSize(swatch.size());
  colourText_->setText(DyeColourText(edited_.colour));
  // Both are disabled without a dye too, as Modified() is then false.
  save_->setEnabled(Modified());
  reset_->setEnabled(Modified());
}

void DyeListDialog::reject() {
  // There is no way back here: after a No the edit is dropped and the dialog closes.
  if (Modified() && Confirm(Tr("ids_extrasaveit"))) StoreAndSave();
  QDialog::reject();
}

}  // namespace skylarq
