#include "viewer/measure/measure_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "viewer/calibration/measure_defaults.h"
#include "viewer/calibration/options_store.h"
#include "viewer/calibration/units.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/definition_dialogs.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/model/values.h"
#include "viewer/measure/property_model.h"
#include "viewer/measure/result_export_commands.h"
#include "viewer/measure/results_pane.h"
#include "viewer/measure/settings_transfer.h"
#include "viewer/options/option_dialogs.h"
#include "viewer/view/document_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/color_button.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

QSpinBox* Spin(QWidget* parent, int minimum, int maximum, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setRange(minimum, maximum);
  spin->setValue(value);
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
    fontSize_ = Spin(this, 4, 144, kLabelFontSize.Get());
    // The spacing is kept as its square, as the polygon tool compares it.
    spacing_ = Spin(this, 3, 10, static_cast<int>(IntegerSquareRoot(kFreehandSpacing.Get())));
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
    form->addRow(Tr("ids_minimumlength"), spacing_);
    form->addRow(Tr("ids_labelcolor"), colour_);
    for (QCheckBox* box : {unit_, space_, autoName_, hideMoving_}) form->addRow(box);
  }

  void Apply() override {
    kDecimals.Set(decimals_->currentIndex());
    kLabelFontSize.Set(fontSize_->value());
    kFreehandSpacing.Set(spacing_->value() * spacing_->value());
    kLabelColour.Set(ToColorRef(colour_->Color()));
    kUnitInLabel.Set(unit_->isChecked());
    kSpaceBeforeUnit.Set(space_->isChecked());
    kAutoName.Set(autoName_->isChecked());
    kHideLabelsWhileMoving.Set(hideMoving_->isChecked());
  }

 private:
  QComboBox* decimals_;
  QSpinBox* fontSize_;
  QSpinBox* spacing_;
  ColorButton* colour_;
  QCheckBox* unit_;
  QCheckBox* space_;
  QCheckBox* autoName_;
  QCheckBox* hideMoving_;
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

class LengthUnitPage final : public MeasureOptionsPage {
 public:
  LengthUnitPage(QWidget* parent, OptionsStore& store)
      : MeasureOptionsPage(parent), store_(store), units_(Embedded(this, new UnitDialog(this, store.Units()))) {}
  void Apply() override {
    UnitTable units = units_->Units();
    units.angleUnit = store_.Units().angleUnit;
    store_.SetUnits(units);
  }

 private:
  OptionsStore& store_;
  UnitDialog* units_;
};

class AngleUnitPage final : public MeasureOptionsPage {
 public:
  AngleUnitPage(QWidget* parent, OptionsStore& store)
      : MeasureOptionsPage(parent),
        store_(store),
        angles_(Embedded(this, new AngleUnitDialog(this, store.Units().angleUnit))) {}
  void Apply() override {
    UnitTable units = store_.Units();
    units.angleUnit = angles_->AngleUnit();
    store_.SetUnits(units);
    kShowAllAngles.Set(angles_->ShowAll());
  }

 private:
  OptionsStore& store_;
  AngleUnitDialog* angles_;
};

/// Which columns the results show, which statistic rows close them, and whether members have rows.
class ResultsPage final : public MeasureOptionsPage {
 public:
  ResultsPage(QWidget* parent, DefinitionStore& store)
      : MeasureOptionsPage(parent), store_(store), columns_(new QListWidget(this)) {
    // The switches are kept as count, mean, population deviation, maximum, minimum, sample deviation.
    static constexpr std::array<const char*, 6> kCaptions{"ids_count", "ids_mean", "ids_starddev",
                                                          "ids_max",   "ids_min",  "ids_samstarddev"};
    auto* side = new QVBoxLayout;
    for (const char* caption : kCaptions) {
      statistics_.push_back(new QCheckBox(Tr(caption), this));
      side->addWidget(statistics_.back());
    }
    members_ = new QCheckBox(Tr("ids_showsub"), this);
    side->addWidget(members_);
    side->addStretch();
    for (const auto& [name, key, transfer] : {std::tuple{"exportBundle", "ids_bundleexport", &ResultsPage::Export},
                                              std::tuple{"importBundle", "ids_bundleimport", &ResultsPage::Import},
                                              std::tuple{"scripts", "ids_customcalc", &ResultsPage::EditScripts}}) {
      auto* button = new QPushButton(Tr(key), this);
      button->setObjectName(name);
      connect(button, &QPushButton::clicked, this, transfer);
      side->addWidget(button);
    }
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(columns_, 1);
    layout->addLayout(side);
    Fill();
  }

  void Apply() override {
    SaveColumnLayout(Edited());
    for (int i = 0; i < std::ssize(statistics_); ++i) StatisticsSwitch(i).Set(statistics_[i]->isChecked());
    kShowGroupMembers.Set(members_->isChecked());
  }

  void Export() {
    const QString path = ChooseFileToSave(this, Tr("ids_bundleexport"), BundleFilter());
    if (!path.isEmpty()) ExportMeasureSettings(store_, path, Edited());
  }
  /// The scripts are kept at once, as the set-up transfer keeps them: every page reads them from the store.
  void EditScripts() {
    if (EditScriptDefinitions(this, store_)) Fill();
  }

  void Import() {
    const QString path = ChooseFileToOpen(this, Tr("ids_bundleimport"), {BundleFilter(), AllFilesFilter()});
    if (!path.isEmpty() && ImportMeasureSettings(store_, path)) Fill();
  }

 private:
  static FileFilter BundleFilter() { return {Tr("ids_bundlefiles"), {"*.jmt"}}; }

  /// Shows the settings as they are kept.
  void Fill() {
    layout_ = CurrentColumnLayout(store_.Get());
    columns_->clear();
    for (int position = 0; position < kColumnPositions; ++position) {
      const ColumnKey& column = layout_.order[position];
      if (position > 0 && column == kIndexColumn) break;
      auto* item = new QListWidgetItem(PlainText(ColumnTitle(column, store_.Get())), columns_);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      item->setCheckState(layout_.visible[position] ? Qt::Checked : Qt::Unchecked);
      item->setData(Qt::UserRole, position);
    }
    for (int i = 0; i < std::ssize(statistics_); ++i) statistics_[i]->setChecked(StatisticsSwitch(i).Get());
    members_->setChecked(kShowGroupMembers.Get());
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
};

/// The properties that are chosen from a list, drawn as samples or named.
struct DefaultChoice {
  DefaultProperty property;
  PropertySample sample;
  std::vector<const char*> texts;  ///< without a sample
};
const std::array<DefaultChoice, 10> kDefaultChoices{{
    {DefaultProperty::Style, PropertySample::PenStyle, {}},
    {DefaultProperty::AuxiliaryStyle, PropertySample::PenStyle, {}},
    {DefaultProperty::FirstArrow, PropertySample::Arrow, {}},
    {DefaultProperty::SecondArrow, PropertySample::Arrow, {}},
    {DefaultProperty::Arrow, PropertySample::ArrowOrNone, {}},
    {DefaultProperty::SingleArrow, PropertySample::ArrowHead, {}},
    {DefaultProperty::LabelPosition, PropertySample::None, {"ids_default", "ids_sheet7"}},
    {DefaultProperty::FontWeight,
     PropertySample::None,
     {"ids_fontweightnormal", "ids_fontweightbold", "ids_fontweightheavy"}},
    {DefaultProperty::TextAlignment, PropertySample::None, {"ids_textleft", "ids_toolbarcenter", "ids_textright"}},
    {DefaultProperty::EndStyle, PropertySample::None, {"ids_no", "ids_yes", "ids_half"}},
}};

const DefaultChoice* ChoiceOf(DefaultProperty property) {
  const auto found = std::ranges::find(kDefaultChoices, property, &DefaultChoice::property);
  return found == kDefaultChoices.end() ? nullptr : &*found;
}

/// The defaults of new objects of every type, a branch each: the values their labels show, then their pens, fills,
/// arrows and the rest, as the type has them. "Defaults" shows the built-in ones; nothing is kept before Apply.
class TypeDefaultsTree final : public QTreeWidget {
 public:
  static constexpr int kPropertyRole = Qt::UserRole + 1;  ///< `DefaultProperty` of a value's row
  static constexpr int kValueIdRole = Qt::UserRole + 2;   ///< the label value of a label option's row

  TypeDefaultsTree(QWidget* parent, const ToolDefaults& defaults) : QTreeWidget(parent) {
    setObjectName("typedefaults");
    setColumnCount(2);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    for (const MeasureTypeDefaults& type : MeasureTypes()) {
      QString caption = Tr(type.caption);
      if (type.captionDetail) caption = QStringLiteral("%1 (%2)").arg(caption, Tr(type.captionDetail));
      auto* branch = new QTreeWidgetItem(this, {caption});
      if (!KindValueIds(type.kind).empty()) {
        auto* label = new QTreeWidgetItem(branch, {Tr("ids_labeltype")});
        for (const int id : KindValueIds(type.kind)) {
          auto* option = new QTreeWidgetItem(label, {Tr(LabelValueKey(static_cast<LabelValueId>(id)))});
          option->setData(0, kValueIdRole, id);
          option->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        }
      }
      for (const DefaultProperty property : type.properties) {
        const DefaultPropertyRow& row = PropertyRow(property);
        auto* item = new QTreeWidgetItem(branch, {Tr(row.caption)});
        item->setData(0, kPropertyRole, static_cast<int>(property));
        if (row.kind == DefaultKind::Font) {
          auto* font = new QPushButton(this);
          connect(font, &QPushButton::clicked, this, [this, font] {
            bool ok = false;
            const QFont chosen = QFontDialog::getFont(&ok, QFontOf(font_), this);
            if (!ok) return;
            font_ = {// The dialog chooses in points; the default is kept in 96-dpi pixels.
                     .height = -std::max(1, static_cast<int>(std::lround(chosen.pointSizeF() * 96 / 72))),
                     .weight = chosen.weight() >= QFont::Bold ? kBoldFontWeight : kNormalFontWeight,
                     .italic = chosen.italic() ? 1 : 0,
                     .face = chosen.family()};
            ShowFont();
          });
          setItemWidget(item, 1, font);
        } else if (const DefaultChoice* choice = ChoiceOf(property)) {
          auto* choices = new QComboBox(this);
          choices->setIconSize(kSampleSize);
          for (int value = row.minimum; value <= row.maximum; ++value) {
            if (choice->sample == PropertySample::None) {
              choices->addItem(Tr(choice->texts[value - row.minimum]));
            } else {
              choices->addItem(PropertySamplePixmap(choice->sample, value), {});
            }
          }
          setItemWidget(item, 1, choices);
        } else if (row.kind == DefaultKind::Flag) {
          item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        } else if (row.kind == DefaultKind::Colour) {
          setItemWidget(item, 1,
                        new ColorButton(FromColorRef(static_cast<uint32_t>(BuiltInValue(type, property))), this));
        } else {
          item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
        }
      }
    }
    Show([&defaults](const MeasureTypeDefaults& type,
                     DefaultProperty property) { return defaults.Value(type.prefix, property); },
         [&defaults](const MeasureTypeDefaults& type) { return defaults.LabelMask(type.prefix); });
    font_ = defaults.TextFont();
    ShowFont();
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  }

  /// Shows the built-in defaults.
  void ShowBuiltIn() {
    Show([](const MeasureTypeDefaults& type, DefaultProperty property) { return BuiltInValue(type, property); },
         [](const MeasureTypeDefaults& type) { return type.labelDefault; });
    font_ = {};
    ShowFont();
  }

  void Apply(ToolDefaults& defaults) const {
    Walk([&](const MeasureTypeDefaults& type, QTreeWidgetItem& item, std::optional<DefaultProperty> property) {
      if (property == DefaultProperty::Font) return defaults.SetTextFont(font_);
      if (property) return defaults.SetValue(type.prefix, *property, LimitValue(*property, Read(item, *property)));
      uint64_t mask = 0;
      for (int i = 0; i < item.childCount(); ++i) {
        if (item.child(i)->checkState(0) == Qt::Checked)
          mask |= uint64_t{1} << item.child(i)->data(0, kValueIdRole).toInt();
      }
      defaults.SetLabelMask(type.prefix, mask);
    });
  }

 private:
  using Values = std::function<int(const MeasureTypeDefaults&, DefaultProperty)>;
  using Masks = std::function<uint64_t(const MeasureTypeDefaults&)>;
  /// Calls `visit` with each type's label row (no property) and each of its value rows.
  void Walk(const std::function<void(const MeasureTypeDefaults&, QTreeWidgetItem&, std::optional<DefaultProperty>)>&
                visit) const {
    const auto types = MeasureTypes();
    for (int t = 0; t < topLevelItemCount() && t < std::ssize(types); ++t) {
      QTreeWidgetItem& branch = *topLevelItem(t);
      for (int i = 0; i < branch.childCount(); ++i) {
        QTreeWidgetItem& item = *branch.child(i);
        const QVariant property = item.data(0, kPropertyRole);
        visit(types[t], item,
              property.isValid() ? std::optional(static_cast<DefaultProperty>(property.toInt())) : std::nullopt);
      }
    }
  }

  void Show(const Values& values, const Masks& masks) {
    Walk([&](const MeasureTypeDefaults& type, QTreeWidgetItem& item, std::optional<DefaultProperty> property) {
      if (!property) {
        const uint64_t mask = masks(type);
        for (int i = 0; i < item.childCount(); ++i) {
          const bool on = (mask >> item.child(i)->data(0, kValueIdRole).toInt()) & 1;
          item.child(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
        return;
      }
      if (*property == DefaultProperty::Font) return;  // `font_`
      const int value = values(type, *property);
      if (ChoiceOf(*property)) {
        auto* choices = static_cast<QComboBox*>(itemWidget(&item, 1));
        return choices->setCurrentIndex(std::clamp(value - PropertyRow(*property).minimum, 0, choices->count() - 1));
      }
      switch (PropertyRow(*property).kind) {
        case DefaultKind::Flag: item.setCheckState(1, value ? Qt::Checked : Qt::Unchecked); break;
        case DefaultKind::Colour:
          static_cast<ColorButton*>(itemWidget(&item, 1))->SetColor(FromColorRef(static_cast<uint32_t>(value)));
          break;
        default: item.setData(1, Qt::EditRole, value); break;
      }
    });
  }

  static QFont QFontOf(const TextFontDefaults& font) {
    QFont shown(font.face);
    shown.setPointSizeF(std::max(1, std::abs(font.height)) * 72.0 / 96);
    shown.setBold(font.weight >= kBoldFontWeight);
    shown.setItalic(font.italic != 0);
    return shown;
  }

  /// The font's button says which it is.
  void ShowFont() {
    Walk([this](const MeasureTypeDefaults&, QTreeWidgetItem& item, std::optional<DefaultProperty> property) {
      if (property != DefaultProperty::Font) return;
      const QString face = font_.face.isEmpty() ? QFont().family() : font_.face;
      static_cast<QPushButton*>(itemWidget(&item, 1))
          ->setText(QStringLiteral("%1, %2 px").arg(face).arg(std::abs(font_.height)));
    });
  }

  int Read(QTreeWidgetItem& item, DefaultProperty property) const {
    if (ChoiceOf(property)) {
      return PropertyRow(property).minimum + static_cast<QComboBox*>(itemWidget(&item, 1))->currentIndex();
    }
    switch (PropertyRow(property).kind) {
      case DefaultKind::Flag: return item.checkState(1) == Qt::Checked ? 1 : 0;
      case DefaultKind::Colour:
        return static_cast<int>(ToColorRef(static_cast<ColorButton*>(itemWidget(&item, 1))->Color()));
      default: return item.data(1, Qt::EditRole).toInt();
    }
  }
  TextFontDefaults font_;
};

/// The defaults of new objects of every type, and the prefixes of automatic names, one for each kind of object that
/// numbers its names on its own.
class NamesPage final : public MeasureOptionsPage {
 public:
  NamesPage(QWidget* parent, ToolDefaults& defaults) : MeasureOptionsPage(parent), defaults_(defaults) {
    types_ = new TypeDefaultsTree(this, defaults);
    auto* builtIn = new QPushButton(Tr("ids_defaults"), this);
    builtIn->setObjectName("builtindefaults");
    connect(builtIn, &QPushButton::clicked, types_, &TypeDefaultsTree::ShowBuiltIn);
    table_ = new QTableWidget(kNamePrefixSlots, 2, this);
    table_->setObjectName("prefixes");
    table_->setHorizontalHeaderLabels({Tr("ids_type"), Tr("ids_nameprefix")});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    for (int slot = 1; slot <= kNamePrefixSlots; ++slot) {
      auto* type = new QTableWidgetItem(TypeCaption(slot));
      type->setFlags(Qt::ItemIsEnabled);
      table_->setItem(slot - 1, 0, type);
      table_->setItem(slot - 1, 1, new QTableWidgetItem(NamePrefix(slot)));
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(types_, 2);
    layout->addWidget(builtIn, 0, Qt::AlignRight);
    layout->addWidget(table_, 1);
  }

  /// Every prefix is checked before one is kept, so that a refused one leaves all as they were.
  QString Objection() const override {
    for (int slot = 1; slot <= kNamePrefixSlots; ++slot) {
      const QString prefix = Prefix(slot);
      if (prefix.isEmpty() || prefix.size() > kMaxNamePrefix) return Tr("ids_errnameprefix", kMaxNamePrefix);
    }
    return {};
  }

  void Apply() override {
    types_->Apply(defaults_);
    for (int slot = 1; slot <= kNamePrefixSlots; ++slot) {
      if (Prefix(slot) != NamePrefix(slot)) SetNamePrefix(slot, Prefix(slot));
    }
  }

  QTableWidget& Table() const { return *table_; }

 private:
  QString Prefix(int slot) const { return table_->item(slot - 1, 1)->text().trimmed(); }

  /// The name of the first kind of object that takes the slot's prefix.
  static QString TypeCaption(int slot) {
    for (int type = 0; type < 64; ++type) {
      if (NamePrefixSlot(static_cast<MeaType>(type)) == slot) return FormatTypeName(static_cast<MeaType>(type));
    }
    return BuiltInNamePrefix(slot);
  }

  ToolDefaults& defaults_;
  TypeDefaultsTree* types_;
  QTableWidget* table_;
};

}  // namespace

MeasureOptionsDialog::MeasureOptionsDialog(Shell& shell, QWidget* parent, Page start)
    : QDialog(parent), shell_(shell), list_(new QListWidget), stack_(new QStackedWidget) {
  setWindowTitle(PlainText(Tr("ids_measurement")));
  OptionsStore& store = shell.Service<OptionsStore>();
  pages_ = {new GeneralPage(this), new LengthUnitPage(this, store), new AngleUnitPage(this, store),
            new ResultsPage(this, shell.Service<DefinitionStore>()),
            new NamesPage(this, shell.Service<ToolDefaults>())};
  for (const char* caption : {"ids_general", "ids_lengthunit", "ids_angleunit", "ids_measurelist", "ids_object"}) {
    list_->addItem(PlainText(Tr(caption)));
  }
  for (MeasureOptionsPage* page : pages_) stack_->addWidget(page);
  list_->setMaximumWidth(256);
  connect(list_, &QListWidget::currentRowChanged, stack_, &QStackedWidget::setCurrentIndex);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
  buttons->button(QDialogButtonBox::Apply)->setObjectName("apply");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Apply(); });
  auto* pages = new QHBoxLayout;
  pages->addWidget(list_);
  pages->addWidget(stack_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(pages);
  layout->addWidget(buttons);
  resize(820, 520);
  ShowPage(start);
}

void MeasureOptionsDialog::ShowPage(Page page) { list_->setCurrentRow(static_cast<int>(page)); }

bool MeasureOptionsDialog::Apply() {
  for (size_t page = 0; page < pages_.size(); ++page) {
    const QString objection = pages_[page]->Objection();
    if (objection.isEmpty()) continue;
    ShowPage(static_cast<Page>(page));
    ShowWarning(objection);
    return false;
  }
  for (MeasureOptionsPage* page : pages_) page->Apply();
  shell_.Service<ToolDefaults>().Load();
  // Names, labels and the results follow what was kept at once.
  for (ResultsPane* results : shell_.MainWindow()->findChildren<ResultsPane*>()) results->ApplySettings();
  for (DocumentWindow* window : shell_.Windows()) window->update();
  return true;
}

void MeasureOptionsDialog::accept() {
  if (Apply()) QDialog::accept();
}

void ShowMeasureOptions(Shell& shell, MeasureOptionsDialog::Page start) {
  MeasureOptionsDialog dialog(shell, shell.MainWindow(), start);
  dialog.exec();
}

void RegisterMeasureOptions(Shell& shell) {
  shell.AddCommand(
      {.id = "measure.options", .text = "ids_cmdmeasureoptions", .modes = Modes::Microscopy, .run = [&shell] {
         ShowMeasureOptions(shell, MeasureOptionsDialog::Page::General);
       }});
}

}  // namespace skylarq
