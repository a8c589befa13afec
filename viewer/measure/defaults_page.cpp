/*
 * Shows the defaults of the measurement types and of the user's custom types as a tree of editors,
 * and saves what the user changed there. Build fills the tree from ToolDefaults and
 * DefinitionStore and records what many of the editors showed; Edited finds the unsaved edits by
 * comparison, and Restore puts them into a tree built anew. Rebuild carries edits over in this
 * way, while Reread drops them. Objection checks the name prefixes, which Apply then writes
 * without a check of its own. Apply writes tool defaults one by one, but collects the changes to
 * the definitions in a copy that replaces the stored ones in a single step.
 */
#include "viewer/measure/defaults_page.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/property_model.h"
#include "viewer/widgets/check_combo_box.h"
#include "viewer/widgets/color_button.h"

namespace skylarq {
namespace {

/// The text font of the text boxes, chosen in the font dialog.
class FontButton final : public QPushButton {
 public:
  /// `edited` learns of a font that the user chose.
  FontButton(QWidget* parent, std::function<void()> edited) : QPushButton(parent) {
    // The callback runs after the dialog was accepted, and not from SetFont. Filling the button
    // from code therefore does not count as an edit, and a cancelled dialog changes nothing.
    connect(this, &QPushButton::clicked, this, [this, edited = std::move(edited)] {
      bool ok = false;
      // Fonts that scale, fixed-pitch ones among them.
      const QFont chosen = QFontDialog::getFont(&ok, ToFont(font_), this, Tr("ids_font"), QFontDialog::ScalableFonts);
      if (!ok) return;
      // The dialog's font is reduced to the two weights and the italic flag of 0 or 1 that the
      // defaults hold, whatever finer weight the user picked.
      SetFont({.height = FontHeightOfPoints(chosen.pointSizeF()),
               .weight = chosen.bold() ? kBoldFontWeight : kNormalFontWeight,
               .italic = chosen.italic() ? 1 : 0,
               .face = chosen.family()});
      edited();
    });
  }

  const TextFontDefaults& Font() const { return font_; }
  void SetFont(const TextFontDefaults& font) {
    font_ = font;
    // The caption cuts the size to whole points, so 10.5 reads as 10. The exact height stays in
    // font_, which is what gets saved.
    setText(QString("%1, %2").arg(font.face).arg(static_cast<int>(PointsOfFontHeight(font.height))));
  }

 private:
  static QFont ToFont(const TextFontDefaults& font) {
    QFont shown(font.face);
    shown.setPointSizeF(PointsOfFontHeight(font.height));
    // The font dialog is told of bold or not bold, so any heavier weight opens it as bold.
    shown.setBold(font.weight >= kBoldFontWeight);
    shown.setItalic(font.italic != 0);
    return shown;
  }

  TextFontDefaults font_;
};

/// A number that may be typed beyond its range, as the spin box alone would refuse the keystroke, and is limited to the
/// range once it is taken: a width typed as 12 becomes 8 rather than staying 1.
class LimitedSpinBox final : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

  QValidator::State validate(QString& input, int& position) const override {
    // With a range of 1 to 8, the base class calls "12" invalid and the second digit would be
    // refused. As the text is a number, it passes as intermediate instead, and fixup later makes
    // it 8. Text such as "abc" stays invalid and is still refused.
    const QValidator::State state = QSpinBox::validate(input, position);
    return state == QValidator::Invalid && Typed(input) ? QValidator::Intermediate : state;
  }
  // Qt calls this when the text is to be taken but is not yet acceptable. Text that is no number
  // is left as it is, for the spin box's correction mode to settle.
  void fixup(QString& input) const override {
    if (const std::optional<int> typed = Typed(input))
      input = QString::number(std::clamp(*typed, minimum(), maximum()));
  }

 private:
  // Empty for text that is not a whole number, and also for one too large for an int, which the
  // field therefore goes on refusing.
  std::optional<int> Typed(const QString& input) const {
    bool ok = false;
    const int typed = input.trimmed().toInt(&ok);
    return ok ? std::optional(typed) : std::nullopt;
  }
};

/// The font that Defaults gives text boxes: the menus', upright and of normal weight.
TextFontDefaults MenuFont() {
  const QFont menu = QApplication::font("QMenu");
  return {.height = FontHeightOfPoints(menu.pointSizeF()), .weight = kNormalFontWeight, .face = menu.family()};
}

/// The properties kept as an index that the page offers by name, or as a drawn sample of each choice.
struct ChoiceRow {
  DefaultProperty property;
  std::vector<QString> options;  ///< the names of the values from the property's minimum on; none for samples
  // With a sample other than None the options are not read: the items are pictures drawn from the
  // value itself.
  PropertySample sample = PropertySample::None;
};

const std::vector<ChoiceRow>& Choices() {
  // Built at the first call and kept, so the names are those that Tr gave at that moment. The
  // order within a row matters: the first name belongs to the property's minimum, the next to the
  // value after it.
  static const std::vector<ChoiceRow> rows{
      {DefaultProperty::LabelPosition, {Tr("ids_default"), Tr("ids_sheet7")}},
      {DefaultProperty::FontWeight, {Tr("ids_fontweightnormal"), Tr("ids_fontweightbold"), Tr("ids_fontweightheavy")}},
      {DefaultProperty::Rotation,
       {QString("0") + Tr("ids_anglesym1"), QString("90") + Tr("ids_anglesym1"), QString("180") + Tr("ids_anglesym1"),
        QString("270") + Tr("ids_anglesym1")}},
      {DefaultProperty::EndStyle, {PlainText(Tr("ids_no")), PlainText(Tr("ids_yes")), Tr("ids_half")}},
      {DefaultProperty::TextAlignment, {Tr("ids_textleft"), Tr("ids_toolbarcenter"), Tr("ids_textright")}},
      {DefaultProperty::Style, {}, PropertySample::PenStyle},
      {DefaultProperty::AuxiliaryStyle, {}, PropertySample::PenStyle},
      {DefaultProperty::FirstArrow, {}, PropertySample::Arrow},
      {DefaultProperty::SecondArrow, {}, PropertySample::Arrow},
      {DefaultProperty::Arrow, {}, PropertySample::ArrowOrNone},
      {DefaultProperty::SingleArrow, {}, PropertySample::ArrowHead},
  };
  return rows;
}

QString GroupCaption(const MeasureTypeDefaults& type) {
  if (!type.captionDetail) return Tr(type.caption);
  return QString("%1 (%2)").arg(Tr(type.caption), Tr(type.captionDetail));
}

void AddOptions(CheckComboBox& box, const std::vector<LabelOption>& options) {
  for (const LabelOption& option : options) box.AddItem(option.caption, option.enabled);
}

/// The options as the box shows them ticked, from its `first` item on.
std::vector<LabelOption> Ticked(const CheckComboBox& box, std::vector<LabelOption> options, int first) {
  // The box must hold these options in the same order and without gaps from `first` on. With five
  // built-in items before them, option 0 is read from item 5.
  for (size_t i = 0; i < options.size(); ++i) options[i].enabled = box.IsChecked(first + static_cast<int>(i));
  return options;
}

}  // namespace

// The first Rebuild finds no families and no custom groups, so it has no edits to carry over and
// shows the stored values. It needs grid_, which is why it comes last.
DefaultsPage::DefaultsPage(QWidget* parent, ToolDefaults& defaults, DefinitionStore& store)
    : MeasureOptionsPage(parent), defaults_(defaults), store_(store), grid_(new QTreeWidget(this)) {
  grid_->setObjectName("defaults");
  grid_->setColumnCount(2);
  grid_->setHeaderHidden(true);
  grid_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  grid_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  auto* reset = new QPushButton(Tr("ids_defaults"), this);
  reset->setObjectName("builtIn");
  connect(reset, &QPushButton::clicked, this, &DefaultsPage::ResetToBuiltIn);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(Tr("ids_defaultsintro"), this), 1);
  top->addWidget(reset);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_, 1);
  Rebuild();
}

QTreeWidgetItem* DefaultsPage::AddRow(QTreeWidgetItem* group, const QString& caption, QWidget* editor) {
  auto* row = new QTreeWidgetItem(group, {PlainText(caption)});
  // The tree takes ownership of the editor, which goes when the tree is cleared. The pointers kept
  // in families_ and customGroups_ do not own it.
  grid_->setItemWidget(row, 1, editor);
  return row;
}

/// A switch as the grid offers it: "No" or "Yes", each carrying its value as the other choices do.
QComboBox* DefaultsPage::MakeSwitch(bool on) {
  auto* combo = new QComboBox(grid_);
  combo->addItem(Tr("ids_false"), 0);
  combo->addItem(Tr("ids_true"), 1);
  combo->setCurrentIndex(on ? 1 : 0);
  return combo;
}

// The table of choices is asked before the kind, so a property listed there gets a combo box
// whatever its kind is. What the editor holds at first is of no account, as AddFamily sets the
// kept value straight after.
QWidget* DefaultsPage::MakeEditor(const MeasureTypeDefaults& type, DefaultProperty property) {
  const DefaultPropertyRow& row = PropertyRow(property);
  const auto choice = std::ranges::find(Choices(), property, &ChoiceRow::property);
  if (choice != Choices().end()) {
    // Each choice carries the value it stands for, which need not start at 0.
    auto* combo = new QComboBox(grid_);
    combo->setIconSize(kSampleSize);
    // For a property from 1 to 3 with two names, value 1 gets the first name, value 2 the second,
    // and value 3 has index 2 and is not offered. The value travels as item data, so that readers
    // of the combo box need not know the minimum.
    for (int value = row.minimum; value <= row.maximum; ++value) {
      if (choice->sample != PropertySample::None) {
        combo->addItem(PropertySamplePixmap(choice->sample, value), {}, value);
      } else if (const size_t index = static_cast<size_t>(value - row.minimum); index < choice->options.size()) {
        combo->addItem(choice->options[index], value);
      }
    }
    return combo;
  }
  switch (row.kind) {
    case DefaultKind::Colour:
      return new ColorButton(FromColorRef(static_cast<uint32_t>(BuiltInValue(type, property))), grid_);
    case DefaultKind::Flag: return MakeSwitch(false);
    case DefaultKind::Font: return new FontButton(grid_, [this] { Edits().Touch(); });
    default: {
      auto* spin = new LimitedSpinBox(grid_);
      spin->setRange(row.minimum, row.maximum);
      // Text that cannot be taken as it stands goes to the nearest allowed value, rather than back
      // to the previous one.
      spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
      return spin;
    }
  }
}

// The editor's class decides how the value is set. LimitedSpinBox has no meta-object of its own
// and is found as a QSpinBox. A font button matches none of the casts, so callers deal with the
// font before they come here.
void DefaultsPage::SetEditor(const Editor& editor, int value) {
  if (auto* spin = qobject_cast<QSpinBox*>(editor.widget)) spin->setValue(value);
  if (auto* combo = qobject_cast<QComboBox*>(editor.widget)) {
    // A flag may be kept as any number other than 0, but the switch carries just 0 and 1: a kept 5
    // has to become 1 to be found.
    if (PropertyRow(editor.property).kind == DefaultKind::Flag) value = value != 0 ? 1 : 0;
    // A value that no item carries gives -1, and the first item is chosen instead. The editor may
    // then show something other than what is kept.
    combo->setCurrentIndex(std::max(0, combo->findData(value)));
  }
  if (auto* colour = qobject_cast<ColorButton*>(editor.widget))
    colour->SetColor(FromColorRef(static_cast<uint32_t>(value)));
}

int DefaultsPage::EditorValue(const Editor& editor) {
  if (auto* spin = qobject_cast<QSpinBox*>(editor.widget)) {
    // A number still being typed counts as it would once the field is left.
    spin->interpretText();
    return spin->value();
  }
  if (auto* combo = qobject_cast<QComboBox*>(editor.widget)) return combo->currentData().toInt();
  if (auto* colour = qobject_cast<ColorButton*>(editor.widget)) return static_cast<int>(ToColorRef(colour->Color()));
  return 0;
}

// The label box has two parts, the built-in values first and the script labels after them, and
// builtInOptions is the border that later code counts from. The address of `type` is kept in the
// family, so the entries of MeasureTypes() have to stay where they are.
void DefaultsPage::AddFamily(const MeasureTypeDefaults& type) {
  auto* group = new QTreeWidgetItem(grid_, {PlainText(GroupCaption(type))});
  Family family{.type = &type};
  if (type.kind != MobjKind::None) {
    family.label = new CheckComboBox(grid_);
    const uint64_t mask = defaults_.LabelMask(type.prefix);
    for (const int id : KindValueIds(type.kind)) {
      // A value's id is its bit in the mask, while its place in the box is its place in the list
      // of ids. With ids 0, 3 and 4 and a mask of 17, the items are ticked, not ticked and ticked.
      family.label->AddItem(Tr(LabelValueKey(static_cast<LabelValueId>(id))), (mask >> id) & 1);
      ++family.builtInOptions;
    }
    if (type.key) family.scripts = LabelGroupOptions(store_.Get(), type.key);
    AddOptions(*family.label, family.scripts);
    AddRow(group, Tr("ids_labeltype"), family.label);
  }
  for (const DefaultProperty property : type.properties) {
    Editor editor{property, MakeEditor(type, property)};
    if (property == DefaultProperty::Font) {
      static_cast<FontButton*>(editor.widget)->SetFont(defaults_.TextFont());
    } else {
      SetEditor(editor, defaults_.Value(type.prefix, property));
      // Read back from the editor, not taken from the store: a spin box limits the value and a
      // combo box may fall back to its first item. Compared with the raw stored value, such a
      // field would pass for an edit that the user never made.
      editor.shown = EditorValue(editor);
    }
    // The two ends' arrows share a caption and are told apart by their number, as in the property pane; the scale
    // bar's sizes are percentages of its standard ones, and say so.
    const bool percent = property == DefaultProperty::WidthPercent || property == DefaultProperty::FontPercent;
    const QString suffix = property == DefaultProperty::FirstArrow    ? QString("1")
                           : property == DefaultProperty::SecondArrow ? QString("2")
                           : percent                                  ? QString("(%)")
                                                                      : QString();
    AddRow(group, Tr(PropertyRow(property).caption) + suffix, editor.widget);
    family.editors.push_back(editor);
  }
  // Types without a slot have no name prefix. Their `prefix` stays null, which the other methods
  // test for.
  if (type.slot > 0) {
    family.prefix = new QLineEdit(NamePrefix(type.slot), grid_);
    AddRow(group, Tr("ids_namepre"), family.prefix);
  }
  families_.push_back(std::move(family));
}

void DefaultsPage::AddCustomGroup(const CustomMeaType& type) {
  auto* group = new QTreeWidgetItem(grid_, {type.name});
  // The type is remembered by its id, not by its address, since the definitions can be replaced
  // while the page is open. The options and the switch are kept as shown, to tell the user's
  // changes from them later.
  CustomGroup custom{.typeId = type.id, .options = CustomTypeLabelOptions(store_.Get(), type)};
  custom.label = new CheckComboBox(grid_);
  AddOptions(*custom.label, custom.options);
  AddRow(group, Tr("ids_labeltype"), custom.label);
  custom.showSubLabels = MakeSwitch(type.showSubLabels);
  custom.shownSubLabels = type.showSubLabels;
  AddRow(group, Tr("ids_showsublabel"), custom.showSubLabels);
  customGroups_.push_back(std::move(custom));
}

// The edits are collected before Build starts, while the old editors still exist.
void DefaultsPage::Rebuild() { Build(Edited()); }

void DefaultsPage::Reread(const QObject& store) {
  // A change of the definitions shows the stored state afresh and gives up unapplied edits, unlike
  // Rebuild. Other stores are ignored.
  if (&store == &store_) Build({});
}

void DefaultsPage::Build(const Unapplied& edited) {
  // Showing the kept values is no edit.
  const QSignalBlocker quiet(&Edits());
  // Clearing the tree takes the editors with it, so both lists of pointers to them must be emptied
  // too before anything reads them.
  grid_->clear();
  families_.clear();
  customGroups_.clear();
  for (const MeasureTypeDefaults& type : MeasureTypes()) AddFamily(type);
  for (const CustomMeaType& type : store_.Get().customTypes) AddCustomGroup(type);
  // Restoring needs all groups in place, as it walks through both lists and looks up the edits
  // that belong to each group.
  Restore(edited);
  grid_->collapseAll();
  Edits().Watch();
}

// Edits are filed under names that outlast the widgets: the type's prefix or the custom type's id,
// with "type:" or "custom:" before it so that ticks of the two cannot meet. Script labels go by
// their key, so they are found again even if their order changes.
DefaultsPage::Unapplied DefaultsPage::Edited() const {
  Unapplied edited;
  const auto tick = [&edited](const std::string& group, const CheckComboBox& box,
                              const std::vector<LabelOption>& options, int first) {
    for (size_t i = 0; i < options.size(); ++i) {
      const bool ticked = box.IsChecked(first + static_cast<int>(i));
      if (ticked != options[i].enabled) edited.ticks[{group, options[i].key}] = ticked;
    }
  };
  for (const Family& family : families_) {
    const std::string group = std::string("type:") + family.type->prefix;
    if (family.label) {
      const uint64_t mask = defaults_.LabelMask(family.type->prefix);
      const std::span<const int> ids = KindValueIds(family.type->kind);
      for (int i = 0; i < family.builtInOptions; ++i) {
        const bool ticked = family.label->IsChecked(i);
        // Built-in ticks, the font and the prefixes are compared with what the defaults hold now,
        // whereas numbers and script labels are compared with what the grid showed. The "#" and
        // the position stand in for a key, which built-in values do not have here.
        if (ticked != (((mask >> ids[i]) & 1) != 0)) edited.ticks[{group, "#" + std::to_string(i)}] = ticked;
      }
      tick(group, *family.label, family.scripts, family.builtInOptions);
    }
    for (const Editor& editor : family.editors) {
      if (editor.property == DefaultProperty::Font) {
        const TextFontDefaults& font = static_cast<FontButton*>(editor.widget)->Font();
        if (font != defaults_.TextFont()) edited.font = font;
      } else if (const int value = EditorValue(editor); value != editor.shown) {
        edited.values[{family.type->prefix, static_cast<int>(editor.property)}] = value;
      }
    }
    // The text is compared and kept untrimmed, so that half-typed input comes back exactly as it
    // was.
    if (family.prefix && family.prefix->text() != NamePrefix(family.type->slot)) {
      edited.prefixes[family.type->prefix] = family.prefix->text();
    }
  }
  for (const CustomGroup& custom : customGroups_) {
    tick("custom:" + custom.typeId, *custom.label, custom.options, 0);
    const bool subLabels = custom.showSubLabels->currentData().toInt() != 0;
    if (subLabels != custom.shownSubLabels) edited.subLabels[custom.typeId] = subLabels;
  }
  return edited;
}

// Puts the collected edits over the stored values. An edit whose type, property or label is no
// longer in the grid finds no editor and is dropped.
void DefaultsPage::Restore(const Unapplied& edited) {
  const auto tick = [&edited](const std::string& group, CheckComboBox& box, const std::vector<LabelOption>& options,
                              int first) {
    for (size_t i = 0; i < options.size(); ++i) {
      const auto ticked = edited.ticks.find({group, options[i].key});
      if (ticked != edited.ticks.end()) box.SetCheck(first + static_cast<int>(i), ticked->second);
    }
  };
  for (const Family& family : families_) {
    const std::string group = std::string("type:") + family.type->prefix;
    if (family.label) {
      for (int i = 0; i < family.builtInOptions; ++i) {
        const auto ticked = edited.ticks.find({group, "#" + std::to_string(i)});
        if (ticked != edited.ticks.end()) family.label->SetCheck(i, ticked->second);
      }
      tick(group, *family.label, family.scripts, family.builtInOptions);
    }
    for (const Editor& editor : family.editors) {
      if (editor.property == DefaultProperty::Font) {
        if (edited.font) static_cast<FontButton*>(editor.widget)->SetFont(*edited.font);
      } else if (const auto value = edited.values.find({family.type->prefix, static_cast<int>(editor.property)});
                 value != edited.values.end()) {
        // `shown` is left at the stored value on purpose: the restored one goes on differing from
        // it, so Edited finds it again and Apply saves it.
        SetEditor(editor, value->second);
      }
    }
    if (const auto prefix = edited.prefixes.find(family.type->prefix);
        family.prefix && prefix != edited.prefixes.end()) {
      family.prefix->setText(prefix->second);
    }
  }
  for (const CustomGroup& custom : customGroups_) {
    tick("custom:" + custom.typeId, *custom.label, custom.options, 0);
    if (const auto subLabels = edited.subLabels.find(custom.typeId); subLabels != edited.subLabels.end()) {
      custom.showSubLabels->setCurrentIndex(subLabels->second ? 1 : 0);
    }
  }
}

QString DefaultsPage::Objection() const {
  // Every prefix is checked before one is kept, so that a refused one leaves all as they were.
  for (const Family& family : families_) {
    if (!family.prefix) continue;
    // Spaces around the prefix do not count, so one of spaces alone is refused as empty. A prefix
    // of exactly kMaxNamePrefix characters passes.
    const QString prefix = family.prefix->text().trimmed();
    if (prefix.isEmpty()) return Tr("ids_errnullname");
    if (prefix.size() > kMaxNamePrefix) return Tr("ids_nametolong");
  }
  // An empty text means that there is no objection.
  return {};
}

void DefaultsPage::Apply() {
  // Changes to the definitions gather in this copy until the single Replace below. The tool
  // defaults and prefixes are written as the loop goes and stay written even if that Replace
  // fails.
  Definitions working = store_.Get();
  // What is kept becomes what the grid was built with, against which a later rebuild tells the user's edits. Only what
  // the user changed is kept: a value left as the grid showed it may have been saved meanwhile by another copy of the
  // program.
  for (Family& family : families_) {
    const MeasureTypeDefaults& type = *family.type;
    if (family.label) {
      uint64_t mask = 0;
      const std::span<const int> ids = KindValueIds(type.kind);
      for (int i = 0; i < family.builtInOptions; ++i) {
        // The reverse of the reading in AddFamily: with ids 0, 3 and 4 and the last two items
        // ticked, the mask is 8 + 16 = 24. It starts from 0, so it holds bits of the listed ids
        // alone.
        if (family.label->IsChecked(i)) mask |= uint64_t{1} << ids[i];
      }
      if (mask != defaults_.LabelMask(type.prefix)) defaults_.SetLabelMask(type.prefix, mask);
      const auto setting =
          std::ranges::find(working.labelGroups, std::string_view(type.key ? type.key : ""), &LabelGroupSetting::group);
      const std::vector<LabelOption> ticked = Ticked(*family.label, family.scripts, family.builtInOptions);
      // Only ticks the user changed are a change: what the grid was built with may have been changed since by another
      // copy of the program.
      if (setting != working.labelGroups.end() && LabelItemsOf(ticked) != LabelItemsOf(family.scripts)) {
        // `setting` points into the working copy, so the stored definitions are still untouched
        // here.
        setting->labels = LabelItemsOf(ticked);
      }
    }
    for (Editor& editor : family.editors) {
      if (editor.property == DefaultProperty::Font) {
        const TextFontDefaults& font = static_cast<FontButton*>(editor.widget)->Font();
        if (font != defaults_.TextFont()) defaults_.SetTextFont(font);
        continue;
      }
      const int value = EditorValue(editor);
      if (value == editor.shown) continue;
      defaults_.SetValue(type.prefix, editor.property, value);
      // The grid shows what was kept.
      SetEditor(editor, defaults_.Value(type.prefix, editor.property));
      // The new baseline, read after the editor took the kept value. Without it the next Apply
      // would write the same value again.
      editor.shown = EditorValue(editor);
    }
    if (family.prefix && family.prefix->text().trimmed() != NamePrefix(type.slot)) {
      SetNamePrefix(type.slot, family.prefix->text());
      // The field takes over the prefix as it is now kept, so that it does not count as edited any
      // more.
      family.prefix->setText(NamePrefix(type.slot));
    }
  }
  for (CustomGroup& custom : customGroups_) {
    const auto type = std::ranges::find(working.customTypes, custom.typeId, &CustomMeaType::id);
    // A type deleted from the definitions after the grid was built has nowhere to keep its ticks
    // and is passed over.
    if (type == working.customTypes.end()) continue;
    const std::vector<LabelOption> ticked = Ticked(*custom.label, custom.options, 0);
    if (LabelItemsOf(ticked) != LabelItemsOf(custom.options)) type->labels = LabelItemsOf(ticked);
    const bool showSubLabels = custom.showSubLabels->currentData().toInt() != 0;
    if (showSubLabels != custom.shownSubLabels) type->showSubLabels = showSubLabels;
  }
  // Ticks that were not kept stay edits, to be kept by the next Apply.
  if (!store_.Replace(working, std::array{DefinitionFile::LabelGroups, DefinitionFile::CustomTypes})) return;
  // The saved ticks become the baseline before any rebuild. Otherwise Edited would take them for
  // unsaved edits, and Restore would lay them over what another copy of the program had stored.
  for (Family& family : families_) {
    if (family.label) family.scripts = Ticked(*family.label, family.scripts, family.builtInOptions);
  }
  for (CustomGroup& custom : customGroups_) {
    custom.options = Ticked(*custom.label, custom.options, 0);
    custom.shownSubLabels = custom.showSubLabels->currentData().toInt() != 0;
  }
  // What another copy of the program saved came along with the change: the grid shows it, so that the next change
  // goes on top of it rather than taking it back, and the scripts by their columns' names.
  if (store_.Get() != working) Rebuild();
}

// Changes the editors and nothing that is stored: the built-in values count as edits until Apply
// keeps them.
void DefaultsPage::ResetToBuiltIn() {
  for (const Family& family : families_) {
    const MeasureTypeDefaults& type = *family.type;
    if (family.label) {
      const std::span<const int> ids = KindValueIds(type.kind);
      // A value is ticked if the bit of its id is set in the type's default mask. With a mask of 5
      // and ids 0, 1 and 2, the first and third items are ticked. Script labels have no such mask
      // and are all ticked.
      for (int i = 0; i < family.builtInOptions; ++i) family.label->SetCheck(i, (type.labelDefault >> ids[i]) & 1);
      for (size_t i = 0; i < family.scripts.size(); ++i) {
        family.label->SetCheck(family.builtInOptions + static_cast<int>(i), true);
      }
    }
    for (const Editor& editor : family.editors) {
      if (editor.property == DefaultProperty::Font) {
        static_cast<FontButton*>(editor.widget)->SetFont(MenuFont());
      } else {
        SetEditor(editor, BuiltInValue(type, editor.property));
      }
    }
    if (family.prefix) family.prefix->setText(BuiltInNamePrefix(type.slot));
  }
  for (const CustomGroup& custom : customGroups_) {
    for (size_t i = 0; i < custom.options.size(); ++i) custom.label->SetCheck(static_cast<int>(i), true);
    // Index 1 is the "Yes" that MakeSwitch adds second.
    custom.showSubLabels->setCurrentIndex(1);
  }
  // The colours and the font change no field that tells.
  Edits().Touch();
}

}  // namespace skylarq
