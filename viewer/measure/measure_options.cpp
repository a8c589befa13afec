#include "viewer/measure/measure_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "viewer/base/oem_config.h"
#include "viewer/base/settings.h"
#include "viewer/calibration/options_store.h"
#include "viewer/calibration/units.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/current_results.h"
#include "viewer/measure/defaults_page.h"
#include "viewer/measure/definition_dialogs.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/results_pane.h"
#include "viewer/measure/settings_transfer.h"
#include "viewer/options/option_dialogs.h"
#include "viewer/view/document_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/color_button.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/range_spin_box.h"
#include "viewer/widgets/ui_style.h"

namespace skylarq {
namespace {

/// The dialog's size when it opens, in pixels.
constexpr QSize kStartSize{820, 520};

/// A box over the setting's range that shows its value and takes up to `digits` typed, also beyond the range, which
/// the page then refuses rather than keeping the number short of the last digit.
QSpinBox* Spin(QWidget* parent, const Setting<int>& setting, const char* name, int digits) {
  auto* spin = new RangeSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(*setting.Minimum(), *setting.Maximum());
  spin->setValue(setting.Get());
  if (auto* edit = spin->findChild<QLineEdit*>()) edit->setMaxLength(digits);
  return spin;
}

/// Decimals, label font and colour, the units in labels, automatic names and the spacing of freehand points.
class GeneralPage final : public MeasureOptionsPage {
 public:
  explicit GeneralPage(QWidget* parent) : MeasureOptionsPage(parent) {
    decimals_ = new QComboBox(this);
    for (const char* key : {"ids_decimal0", "ids_decimal1", "ids_decimal2", "ids_decimal3", "ids_decimal4",
                            "ids_decimal5", "ids_decimal6"}) {
      decimals_->addItem(Tr(key));
    }
    decimals_->setCurrentIndex(kDecimals.Get());
    fontSize_ = Spin(this, kLabelFontSize, "labelFontSize", 3);
    fontSize_->setValue(LabelFontSize());
    spacing_ = Spin(this, kFreehandSpacing, "freehandSpacing", 2);
    colour_ = new ColorButton(FromColorRef(0xff), this);
    colour_->SetColor(FromColorRef(static_cast<uint32_t>(kLabelColour.Get())));
    const auto check = [this](const char* key, bool on) {
      auto* box = new QCheckBox(Tr(key), this);
      box->setChecked(on);
      return box;
    };
    unit_ = check("ids_drawsizeunit", kUnitInLabel.Get());
    space_ = check("ids_drawsizespace", kSpaceBeforeUnit.Get());
    autoName_ = check("ids_autoname", kAutoName.Get());
    hideMoving_ = check("ids_hidemoving", kHideLabelsWhileMoving.Get());
    auto* form = new QFormLayout(this);
    form->addRow(Tr("ids_decimals"), decimals_);
    form->addRow(Tr("ids_labelfontsize"), fontSize_);
    // The built-in spacing beside the box, so that a changed one can be set back.
    auto* spacingRow = new QHBoxLayout;
    spacingRow->addWidget(spacing_, 1);
    spacingRow->addWidget(new QLabel(
        QString("(%1: %2 %3)").arg(Tr("ids_default")).arg(kFreehandSpacing.Default()).arg(Tr("ids_px")), this));
    form->addRow(Tr("ids_minimumlength"), spacingRow);
    form->addRow(Tr("ids_labelcolor"), colour_);
    for (QCheckBox* box : {unit_, space_, autoName_, hideMoving_}) form->addRow(box);
    shown_ = Shown();
    // A box puts its last number back when it loses the focus, which would forget what the user typed.
    for (QSpinBox* box : {fontSize_, spacing_}) typed_.push_back({box, TypedNumberObjection(*box)});
  }

  QString Objection() const override {
    for (const auto& [box, objection] : typed_) {
      if (QString why = objection(); !why.isEmpty()) {
        objecting_ = box;
        return why;
      }
    }
    return {};
  }
  void FocusObjection() override {
    if (objecting_) objecting_->setFocus();
  }

  void Apply() override {
    const Values now = Shown();
    KeepChanged(kDecimals, shown_.decimals, now.decimals);
    KeepChanged(kLabelFontSize, shown_.fontSize, now.fontSize);
    KeepChanged(kFreehandSpacing, shown_.spacing, now.spacing);
    KeepChanged(kLabelColour, shown_.colour, now.colour);
    KeepChanged(kUnitInLabel, shown_.unit, now.unit);
    KeepChanged(kSpaceBeforeUnit, shown_.space, now.space);
    KeepChanged(kAutoName, shown_.autoName, now.autoName);
    KeepChanged(kHideLabelsWhileMoving, shown_.hideMoving, now.hideMoving);
    shown_ = now;
  }

 private:
  struct Values {
    int decimals, fontSize, spacing;
    int64_t colour;
    bool unit, space, autoName, hideMoving;
  };

  Values Shown() const {
    return {.decimals = decimals_->currentIndex(),
            .fontSize = fontSize_->value(),
            .spacing = spacing_->value(),
            .colour = ToColorRef(colour_->Color()),
            .unit = unit_->isChecked(),
            .space = space_->isChecked(),
            .autoName = autoName_->isChecked(),
            .hideMoving = hideMoving_->isChecked()};
  }

  QComboBox* decimals_;
  QSpinBox* fontSize_;
  QSpinBox* spacing_;
  ColorButton* colour_;
  QCheckBox* unit_;
  QCheckBox* space_;
  QCheckBox* autoName_;
  QCheckBox* hideMoving_;
  Values shown_{};  ///< what the page showed when it was made or last applied
  std::vector<std::pair<QSpinBox*, std::function<QString()>>> typed_;  ///< why a number typed there is refused
  mutable QSpinBox* objecting_ = nullptr;                              ///< the box of the last objection
};

/// A dialog of the options shown as a page: its own buttons go, the dialog's serve.
template <typename Dialog>
Dialog* Embedded(QWidget* page, Dialog* dialog) {
  dialog->setWindowFlags(Qt::Widget);
  if (auto* buttons = dialog->template findChild<QDialogButtonBox*>()) buttons->hide();
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(dialog);
  return dialog;
}

class AngleUnitPage final : public MeasureOptionsPage {
 public:
  AngleUnitPage(QWidget* parent, OptionsStore& store)
      : MeasureOptionsPage(parent),
        store_(store),
        angles_(Embedded(this, new AngleUnitDialog(this, store.Units().angleUnit))) {}
  /// The angle unit chosen here, when it is another than the page showed when it was made, applied or read again.
  std::optional<int> ChangedUnit() const {
    const int unit = angles_->AngleUnit();
    return unit != shownUnit_ ? std::optional(unit) : std::nullopt;
  }
  void Apply() override {
    // The unit itself goes into the units' file with the length units' page, in one change of it.
    KeepChanged(kShowAllAngles, shownAll_, angles_->ShowAll());
    shownUnit_ = angles_->AngleUnit();
    shownAll_ = angles_->ShowAll();
  }
  void Reread(const QObject& store) override {
    if (&store != &store_) return;
    angles_->SetAngleUnit(store_.Units().angleUnit);
    shownUnit_ = angles_->AngleUnit();
  }

 private:
  OptionsStore& store_;
  AngleUnitDialog* angles_;
  int shownUnit_ = angles_->AngleUnit();
  bool shownAll_ = angles_->ShowAll();
};

/// The length units, and the angle unit of its page with them: both are kept in one file, which takes the change of
/// both or, when another copy of the program changed it, of neither.
class LengthUnitPage final : public MeasureOptionsPage {
 public:
  LengthUnitPage(QWidget* parent, OptionsStore& store, const AngleUnitPage& angles)
      : MeasureOptionsPage(parent),
        store_(store),
        angles_(angles),
        units_(Embedded(this, new UnitDialog(this, store.Units()))) {}
  void Apply() override {
    UnitTable units = units_->Units();
    // The units may have been read again from another copy's file: the angle unit the user left alone does not go
    // over theirs.
    units.angleUnit = angles_.ChangedUnit().value_or(store_.Units().angleUnit);
    store_.SetUnits(units);
  }
  void Reread(const QObject& store) override {
    if (&store == &store_) units_->SetUnits(store_.Units());
  }

 private:
  OptionsStore& store_;
  const AngleUnitPage& angles_;
  UnitDialog* units_;
};

/// Which columns the results show, which statistic rows close them, and whether members have rows.
class ResultsPage final : public MeasureOptionsPage {
 public:
  ResultsPage(QWidget* parent, DefinitionStore& store)
      : MeasureOptionsPage(parent), store_(store), columns_(new QListWidget(this)) {
    auto* side = new QVBoxLayout;
    for (const StatisticSwitch& statistic : kStatisticSwitches) {
      statistics_.push_back(new QCheckBox(Tr(kStatisticRows[static_cast<size_t>(statistic.row)].name), this));
      side->addWidget(statistics_.back());
    }
    members_ = new QCheckBox(Tr("ids_showsub"), this);
    side->addWidget(members_);
    using Action = std::tuple<const char*, const char*, void (ResultsPage::*)()>;
    const auto addButtons = [this, side](std::initializer_list<Action> actions) {
      for (const auto& [name, key, action] : actions) {
        auto* button = new QPushButton(Tr(key), this);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, action);
        side->addWidget(button);
      }
    };
    side->addSpacing(kButtonGroupGap);
    addButtons({{"columnUp", "ids_up", &ResultsPage::MoveUp},
                {"columnDown", "ids_down", &ResultsPage::MoveDown},
                {"columnDefault", "ids_default", &ResultsPage::ShowDefault}});
    connect(columns_, &QListWidget::currentRowChanged, this, &ResultsPage::UpdateMoves);
    side->addStretch();
    addButtons({{"exportBundle", "ids_bundleexport", &ResultsPage::Export},
                {"importBundle", "ids_bundleimport", &ResultsPage::Import},
                {"customTypes", "ids_customobject", &ResultsPage::EditTypes},
                {"customColumns", "ids_customcolumn", &ResultsPage::EditColumns},
                {"customRows", "ids_customrow", &ResultsPage::EditRows},
                {"scripts", "ids_customcalc", &ResultsPage::EditScripts}});
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(columns_, 1);
    layout->addLayout(side);
    Fill();
    // The user columns come and go with the definitions: with their editor's changes, with what another copy of the
    // program saved and a change here took in, also while applying, and with what was read again after a refusal.
    connect(&store_, &DefinitionStore::Changed, this, &ResultsPage::RefitUserColumns);
  }

  void Apply() override {
    if (const ColumnLayout edited = Edited(); edited != shownLayout_) SaveColumnLayout(edited);
    for (int i = 0; i < std::ssize(statistics_); ++i) {
      KeepChanged(StatisticsSwitch(i), shownStatistics_[i], statistics_[i]->isChecked());
    }
    KeepChanged(kShowGroupMembers, shownMembers_, members_->isChecked());
    Remember();
  }

  /// The name keeps the place after the row number; the columns behind it move.
  void MoveUp() {
    if (const int row = columns_->currentRow(); row >= kFirstMovable + 1) Swap(row - 1, row);
  }
  void MoveDown() {
    const int row = columns_->currentRow();
    if (row >= kFirstMovable && row + 1 < columns_->count()) Swap(row, row + 1);
  }
  /// The built-in columns in their order, the first ones shown, then the user's columns; each place keeps its width.
  void ShowDefault() {
    ColumnLayout layout = FitUserColumns(BuiltInColumnLayout(), UserColumnIds(store_.Get()), true);
    layout.width = Edited().width;
    Show(layout, columns_->currentRow());
    Edits().Touch();
  }

  void Export() {
    // Named after the program whose set-up it carries.
    const QString path = ChooseFileToSave(this, Tr("ids_bundleexport"), BundleFilter(), Oem().app);
    if (!path.isEmpty()) ExportMeasureSettings(store_, path, Edited());
  }
  /// The scripts are kept at once, as the set-up transfer keeps them: every page reads them from the store.
  void EditScripts() {
    if (EditScriptDefinitions(this, store_)) Refill(false);
  }
  // The editors change the lists at once; what the page shows but has not applied yet stays as it is.
  void EditTypes() { EditCustomTypes(this, store_); }
  void EditColumns() { EditColumnTypes(this, store_); }
  void EditRows() { EditRowTypes(this, store_); }

  void Import() {
    const QString path = ChooseFileToOpen(this, Tr("ids_bundleimport"), {BundleFilter(), AllFilesFilter()});
    // The bundle's columns take the place of those the page showed; the switches, which it does not hold, stay.
    if (!path.isEmpty() && ImportMeasureSettings(store_, path)) Refill(true);
  }

 private:
  static FileFilter BundleFilter() { return {Tr("ids_bundlefiles"), {"*.jmt"}}; }

  /// The row number and the name stand first, always.
  static constexpr int kFirstMovable = 2;

  /// Shows the settings as they are kept.
  void Fill() {
    Show(CurrentColumnLayout(store_.Get()), -1);
    for (int i = 0; i < std::ssize(statistics_); ++i) statistics_[i]->setChecked(StatisticsSwitch(i).Get());
    members_->setChecked(kShowGroupMembers.Get());
    Remember();
  }

  /// Shows the settings as they are kept now, but for what the user changed on the page since it showed them and has
  /// not applied: that stays for Apply to keep. The columns show what is kept all the same when it `replacedColumns`.
  void Refill(bool replacedColumns) {
    const std::vector<std::string> userColumns = UserColumnIds(store_.Get());
    const ColumnLayout kept = CurrentColumnLayout(store_.Get());
    // The user columns that came or went meanwhile are no change of the user's.
    const ColumnLayout edited = FitUserColumns(Edited(), userColumns, true);
    if (replacedColumns || edited == FitUserColumns(shownLayout_, userColumns, true)) {
      Show(kept, RowOfSelected(kept));
    } else {
      Show(edited, RowOfSelected(edited));
    }
    shownLayout_ = kept;
    const auto take = [](QCheckBox& box, bool shown, bool now) {
      if (box.isChecked() == shown) box.setChecked(now);
    };
    for (int i = 0; i < std::ssize(statistics_); ++i) {
      take(*statistics_[i], shownStatistics_[i], StatisticsSwitch(i).Get());
      shownStatistics_[i] = StatisticsSwitch(i).Get();
    }
    take(*members_, shownMembers_, kShowGroupMembers.Get());
    shownMembers_ = kShowGroupMembers.Get();
  }

  /// Lists the user columns as the definitions have them now, the rest as the page shows it.
  void RefitUserColumns() {
    const std::vector<std::string> userColumns = UserColumnIds(store_.Get());
    const ColumnLayout fitted = FitUserColumns(Edited(), userColumns, true);
    Show(fitted, RowOfSelected(fitted));
    // The kept layout is read over the same columns: that they came or went is no change of the layout.
    shownLayout_ = FitUserColumns(shownLayout_, userColumns, true);
  }

  /// What the page shows now is what it keeps, against which Apply tells the user's changes.
  void Remember() {
    shownLayout_ = Edited();
    shownStatistics_.clear();
    for (const QCheckBox* statistic : statistics_) shownStatistics_.push_back(statistic->isChecked());
    shownMembers_ = members_->isChecked();
  }

  void Show(const ColumnLayout& layout, int select) {
    layout_ = layout;
    const QSignalBlocker blocker(columns_);
    columns_->clear();
    for (int position = 0; position < kColumnPositions; ++position) {
      const ColumnKey& column = layout_.order[position];
      if (position > 0 && column == kIndexColumn) break;
      auto* item = new QListWidgetItem(PlainText(ColumnTitle(column, store_.Get())), columns_);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      item->setCheckState(layout_.visible[position] ? Qt::Checked : Qt::Unchecked);
      item->setData(Qt::UserRole, position);
    }
    columns_->setCurrentRow(select);
    UpdateMoves();
  }

  /// The row of the column selected now in `layout`, where columns before it may have come or gone; -1 when none is
  /// selected or it went.
  int RowOfSelected(const ColumnLayout& layout) const {
    const int row = columns_->currentRow();
    if (row < 0) return -1;
    const auto at = std::ranges::find(layout.order, layout_.order[row]);
    return at == layout.order.end() ? -1 : static_cast<int>(at - layout.order.begin());
  }

  /// Swaps two columns with their check marks and widths; the moved one stays selected.
  void Swap(int from, int to) {
    ColumnLayout layout = Edited();
    std::swap(layout.order[from], layout.order[to]);
    std::swap(layout.visible[from], layout.visible[to]);
    std::swap(layout.width[from], layout.width[to]);
    Show(layout, columns_->currentRow() == from ? to : from);
    Edits().Touch();
  }

  void UpdateMoves() {
    const int row = columns_->currentRow();
    findChild<QPushButton*>("columnUp")->setEnabled(row >= kFirstMovable + 1);
    // Down on the last column does nothing, and is not greyed for it.
    findChild<QPushButton*>("columnDown")->setEnabled(row >= kFirstMovable);
  }

  /// The columns with the check marks shown.
  ColumnLayout Edited() const {
    ColumnLayout layout = layout_;
    for (int row = 0; row < columns_->count(); ++row) {
      const QListWidgetItem& item = *columns_->item(row);
      layout.visible[item.data(Qt::UserRole).toInt()] = item.checkState() == Qt::Checked;
    }
    return layout;
  }

  DefinitionStore& store_;
  ColumnLayout layout_;
  QListWidget* columns_;
  std::vector<QCheckBox*> statistics_;
  QCheckBox* members_;
  ColumnLayout shownLayout_;
  std::vector<bool> shownStatistics_;
  bool shownMembers_ = false;
};

}  // namespace

MeasureOptionsDialog::MeasureOptionsDialog(Shell& shell, QWidget* parent, Page start)
    : QDialog(parent), shell_(shell), list_(new QListWidget), stack_(new QStackedWidget) {
  setWindowTitle(PlainText(Tr("ids_measurement")));
  OptionsStore& store = shell.Service<OptionsStore>();
  auto* angles = new AngleUnitPage(this, store);
  pages_ = {new GeneralPage(this), new LengthUnitPage(this, store, *angles), angles,
            new ResultsPage(this, shell.Service<DefinitionStore>()),
            new DefaultsPage(this, shell.Service<ToolDefaults>(), shell.Service<DefinitionStore>())};
  // The defaults page's own caption, unless a language makes it longer than both units' captions: a shorter one then
  // keeps the list of pages narrow.
  const QString objects = Tr("ids_cobject");
  const bool longest = objects.size() > Tr("ids_lengthunit").size() && objects.size() > Tr("ids_angleunit").size();
  for (const QString& caption : {Tr("ids_general"), Tr("ids_lengthunit"), Tr("ids_angleunit"), Tr("ids_measurelist"),
                                 longest ? Tr("ids_object") : objects}) {
    list_->addItem(PlainText(caption));
  }
  for (MeasureOptionsPage* page : pages_) stack_->addWidget(page);
  // A script, column or custom type added on the results page is offered by the defaults at once.
  connect(&shell.Service<DefinitionStore>(), &DefinitionStore::Changed, this, [this] {
    if (applying_) return;
    for (MeasureOptionsPage* page : pages_) page->Rebuild();
  });
  const auto refusedBy = [this](const QObject& refusing) {
    return [this, &refusing] {
      if (applying_ && std::ranges::find(refusedBy_, &refusing) == refusedBy_.end()) refusedBy_.push_back(&refusing);
    };
  };
  connect(&shell.Service<DefinitionStore>(), &DefinitionStore::ChangedElsewhere, this,
          refusedBy(shell.Service<DefinitionStore>()));
  connect(&store, &OptionsStore::ChangedElsewhere, this, refusedBy(store));
  FitPageListToTitles(*list_);
  connect(list_, &QListWidget::currentRowChanged, stack_, &QStackedWidget::setCurrentIndex);
  QDialogButtonBox* buttons =
      MakeDialogButtons(*this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
  apply_ = buttons->button(QDialogButtonBox::Apply);
  apply_->setObjectName("apply");
  connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
  for (MeasureOptionsPage* page : pages_) {
    page->Edits().Watch();
    connect(&page->Edits(), &EditWatcher::Edited, this, [this] { SetModified(true); });
  }
  SetModified(false);
  auto* pages = new QHBoxLayout;
  pages->addWidget(list_);
  pages->addWidget(stack_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(pages);
  layout->addWidget(buttons);
  resize(kStartSize);
  ShowPage(start);
}

void MeasureOptionsDialog::ShowPage(Page page) { list_->setCurrentRow(static_cast<int>(page)); }

bool MeasureOptionsDialog::Apply() {
  for (size_t page = 0; page < pages_.size(); ++page) {
    const QString objection = pages_[page]->Objection();
    if (objection.isEmpty()) continue;
    ShowPage(static_cast<Page>(page));
    ShowWarning(objection);
    pages_[page]->FocusObjection();
    return false;
  }
  applying_ = true;
  refusedBy_.clear();
  const bool notSaved = KeepChange(shell_.Service<DefinitionStore>(), [this] {
                          for (MeasureOptionsPage* page : pages_) page->Apply();
                          return true;
                        }) == Keeping::NotSaved;
  applying_ = false;
  // The pages show what was kept, which their own changes while applying said was an edit; what could not be written
  // is still the user's to apply again.
  SetModified(notSaved);
  shell_.Service<ToolDefaults>().Load();
  // Names, labels and the results follow what was kept at once.
  for (ResultsPane* results : shell_.MainWindow()->findChildren<ResultsPane*>()) results->ApplySettings();
  for (DocumentWindow* window : shell_.Windows()) window->update();
  if (refusedBy_.empty()) return !notSaved;
  // The files were read again instead: the pages show them, so that the change made anew does not write the other
  // copy's over with what the pages were built from. The pages of a store that refused nothing keep what they show,
  // such as entries that could not be written, for another try.
  for (MeasureOptionsPage* page : pages_) {
    page->Rebuild();
    for (const QObject* refusing : refusedBy_) page->Reread(*refusing);
  }
  return false;
}

void MeasureOptionsDialog::SetModified(bool modified) { apply_->setEnabled(modified); }

void MeasureOptionsDialog::accept() {
  if (Apply()) QDialog::accept();
}

void ShowMeasureOptions(Shell& shell, MeasureOptionsDialog::Page start) {
  MeasureOptionsDialog dialog(shell, shell.MainWindow(), start);
  dialog.exec();
}

void RegisterMeasureOptions(Shell& shell) {
  shell.AddCommand({.id = "measure.options",
                    .text = "ids_cmdmeasureoptions",
                    .shortcut = "Ctrl+Shift+M",
                    .modes = Modes::Microscopy,
                    .run = [&shell] { ShowMeasureOptions(shell, MeasureOptionsDialog::Page::General); }});
}

}  // namespace skylarq
