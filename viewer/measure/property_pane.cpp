#include "viewer/measure/property_pane.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QHeaderView>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "viewer/calibration/options_store.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/current_results.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/custom_measurements.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/pair_measures.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/object_edits.h"
#include "viewer/measure/result_export_commands.h"
#include "viewer/options/option_dialogs.h"
#include "viewer/widgets/check_combo_box.h"
#include "viewer/widgets/color_button.h"
#include "viewer/widgets/name_dialog.h"

namespace skylarq {
namespace {

PropertyRowClass ClassOf(const QModelIndex& index) {
  return static_cast<PropertyRowClass>(index.data(kRowClassRole).toInt());
}

/// Gives each colour of an object the one its family's defaults give as the second value, which the row's Default
/// choice takes; an object of no family offers its own colour there. The label line's default, the user's label
/// colour, the object gives itself.
void OfferDefaultColours(const Mobj& object, const ToolDefaults& defaults, ResultItems& items) {
  using Id = ResultItemId;
  constexpr std::array kColours{Id::PenColour, Id::FillColour, Id::TextColour, Id::AuxiliaryColour,
                                Id::BackgroundColour};
  const std::unique_ptr<Mobj> fresh = object.Clone();
  ApplyToolDefaults(*fresh, defaults);
  ResultItems own{.request = ResultItems::kProperties};
  fresh->AddResultItems(own, false);
  for (ResultItem& item : items.properties) {
    if (std::ranges::find(kColours, item.id) == kColours.end()) continue;
    const auto found = std::ranges::find(own.properties, item.id, &ResultItem::id);
    item.value2 = found != own.properties.end() ? found->value1 : item.value1;
  }
}

}  // namespace

QWidget* PropertyDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  switch (ClassOf(index)) {
    case PropertyRowClass::Integer:
    case PropertyRowClass::Coordinate: {
      // Any number may be typed: the model brings it into range and shows what it kept.
      auto* spin = new QSpinBox(parent);
      spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
      return spin;
    }
    case PropertyRowClass::Segments: {
      auto* values = new QComboBox(parent);
      values->addItems(index.data(kOptionsRole).toStringList());
      // An export runs as it is picked, and the row shows its first value again.
      connect(values, &QComboBox::activated, this, [this, values] {
        auto* self = const_cast<PropertyDelegate*>(this);
        emit self->commitData(values);
        emit self->closeEditor(values);
      });
      return values;
    }
    case PropertyRowClass::Choice: {
      auto* choices = new QComboBox(parent);
      // Picking from the list is the whole edit, as a colour or a label's tick is.
      connect(choices, &QComboBox::activated, this,
              [this, choices] { emit const_cast<PropertyDelegate*>(this)->commitData(choices); });
      const auto sample = static_cast<PropertySample>(index.data(kSampleRole).toInt());
      const QStringList options = index.data(kOptionsRole).toStringList();
      if (sample == PropertySample::None) {
        choices->addItems(options);
        return choices;
      }
      choices->setIconSize(kSampleSize);
      const QPalette colours = parent->palette();
      for (int i = 0; i < options.size(); ++i) {
        choices->addItem(PropertySamplePixmap(sample, i, colours.text().color(), colours.base().color()), {});
      }
      return choices;
    }
    case PropertyRowClass::Colour: {
      auto* colour = new ColorButton(index.data(kAutomaticColourRole).value<QColor>(), parent);
      connect(colour, &ColorButton::ColorChosen, this,
              [this, colour] { emit const_cast<PropertyDelegate*>(this)->commitData(colour); });
      return colour;
    }
    case PropertyRowClass::Labels: {
      auto* labels = new CheckComboBox(parent);
      // The same text as the row shows while it is closed.
      labels->SetNoneText(Tr("ids_none"));
      const QStringList options = index.data(kOptionsRole).toStringList();
      const qulonglong checked = index.data(Qt::EditRole).toULongLong();
      for (int i = 0; i < options.size(); ++i) labels->AddItem(options[i], (checked >> i) & 1);
      connect(labels, &CheckComboBox::Toggled, this,
              [this, labels] { emit const_cast<PropertyDelegate*>(this)->commitData(labels); });
      return labels;
    }
    case PropertyRowClass::Dialog:
    case PropertyRowClass::Font:
    case PropertyRowClass::Text: {
      auto* button = new QToolButton(parent);
      button->setText(index.data().toString().section('\n', 0, 0) + QStringLiteral(" …"));
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
      // After the click, so that the dialog's change may rebuild the rows and this editor with them.
      connect(button, &QToolButton::clicked, this, [open = openDialog_, row = QPersistentModelIndex(index)] {
        QMetaObject::invokeMethod(
            qApp, [open, row] { open(row); }, Qt::QueuedConnection);
      });
      return button;
    }
    default: return QStyledItemDelegate::createEditor(parent, option, index);
  }
}

void PropertyDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QVariant value = index.data(Qt::EditRole);
  if (qobject_cast<QToolButton*>(editor)) return;
  if (auto* labels = qobject_cast<CheckComboBox*>(editor)) {
    for (int i = 0; i < labels->count(); ++i) labels->SetCheck(i, (value.toULongLong() >> i) & 1);
    return;
  }
  if (auto* spin = qobject_cast<QSpinBox*>(editor)) return spin->setValue(value.toInt());
  if (auto* choices = qobject_cast<QComboBox*>(editor)) return choices->setCurrentIndex(value.toInt());
  if (auto* colour = qobject_cast<ColorButton*>(editor)) return colour->SetColor(value.value<QColor>());
  QStyledItemDelegate::setEditorData(editor, index);
}

void PropertyDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (qobject_cast<QToolButton*>(editor)) return;  // the dialog makes its own change
  if (auto* labels = qobject_cast<CheckComboBox*>(editor)) {
    qulonglong checked = 0;
    for (int i = 0; i < labels->count(); ++i) checked |= qulonglong{labels->IsChecked(i)} << i;
    model->setData(index, checked);
  } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
    spin->interpretText();
    model->setData(index, spin->value());
  } else if (auto* choices = qobject_cast<QComboBox*>(editor)) {
    model->setData(index, choices->currentIndex());
  } else if (auto* colour = qobject_cast<ColorButton*>(editor)) {
    model->setData(index, colour->Color());
  } else {
    QStyledItemDelegate::setModelData(editor, model, index);
  }
}

PropertyPane::PropertyPane(Shell& shell, QWidget* parent)
    : DocumentPane(shell, parent), shell_(shell), model_(this), tree_(new QTreeView) {
  tree_->setObjectName("properties");
  tree_->setModel(&model_);
  tree_->setItemDelegate(new PropertyDelegate(tree_, [this](const QPersistentModelIndex& row) { OpenDialog(row); }));
  tree_->header()->hide();
  tree_->setUniformRowHeights(true);
  tree_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  tree_->expandAll();
  // Groups that are filled again open again, but for those the user closed.
  connect(&model_, &QAbstractItemModel::rowsInserted, tree_, [this](const QModelIndex& group) {
    if (group.isValid() && !group.parent().isValid()) tree_->setExpanded(group, !collapsed_.at(group.row()));
    FitCaptions();
  });
  const auto keep = [this](bool collapsed) {
    return [this, collapsed](const QModelIndex& group) {
      if (group.isValid() && !group.parent().isValid()) collapsed_.at(group.row()) = collapsed;
    };
  };
  connect(tree_, &QTreeView::collapsed, this, keep(true));
  connect(tree_, &QTreeView::expanded, this, keep(false));
  connect(&model_, &QAbstractItemModel::dataChanged, this, &PropertyPane::FitCaptions);
  model_.SetApply([this](const std::function<bool(Mobj&)>& change) { Apply(change); });
  model_.SetApplyGroup([this](int group, const ResultItem& item) { ApplyGroup(group, item); });
  model_.SetExportValues([this](const QStringList& values, int target) {
    if (target >= 0 && target < std::ssize(kPointsDestinations)) {
      ExportSegmentValues(shell_, values, kPointsDestinations[target].second);
    }
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);
  connect(&shell.Service<OptionsStore>(), &OptionsStore::UnitsChanged, this, [this] { Changed(LayerCode::UnitTable); });
  kDecimals.OnChange(this, [this] { Changed(LayerCode::GeneralOptions); });
  kShowAllAngles.OnChange(this, [this] { Changed(LayerCode::AngleUnitApplied); });
  // New scripts give the object new values and label choices.
  connect(&shell.Service<DefinitionStore>(), &DefinitionStore::Changed, this, [this] { Changed(LayerCode::Renamed); });
}

void PropertyPane::Changed(LayerCode code) {
  switch (PropertyRefreshOf(code)) {
    case PropertyRefresh::None: return;
    case PropertyRefresh::ForgetAndRebuild:
      // The rows of another angle unit are not compared with: they are all built again.
      shown_ = kNoObject;
      shownGroup_.clear();
      showing_ = {};
      model_.Clear();
      break;
    default: break;
  }
  // The model rebuilds a group whose rows differ in kind and updates the values of the rest, which is what every
  // other refresh comes to.
  Refresh();
}

void PropertyPane::Follow(ImageDocument* document) {
  if (document) {
    Connect(&ImageDocument::LayersChanged, [this] { Changed(LayerCode::Selection); });
    Connect(&ImageDocument::ResolutionChanged, [this] { Changed(LayerCode::Resolution); });
    Connect(&ImageDocument::ImageChanged, [this] { Changed(LayerCode::Image); });
  }
  Refresh();
}

void PropertyPane::showEvent(QShowEvent* event) {
  DocumentPane::showEvent(event);
  Refresh();
}

void PropertyPane::resizeEvent(QResizeEvent* event) {
  DocumentPane::resizeEvent(event);
  FitCaptions();
}

void PropertyPane::FitCaptions() {
  // The captions take half of the width, or more where the longest of them needs it and the values still fit in
  // what is left; a caption such as "Show the midpoint" would otherwise lose its end at the pane's usual width.
  const QAbstractItemView& view = *tree_;  // the tree keeps its override of the column's hint protected
  const int width = tree_->viewport()->width();
  const int captions = view.sizeHintForColumn(0);
  const int values = view.sizeHintForColumn(1);
  tree_->setColumnWidth(0, std::max(width / 2, std::min(captions, width - values)));
}

void PropertyPane::hideEvent(QHideEvent* event) {
  DocumentPane::hideEvent(event);
  // What a hidden pane kept could be deleted before it shows again.
  shown_ = kNoObject;
  shownGroup_.clear();
  showing_ = {};
  model_.Clear();
}

void PropertyPane::Refresh() {
  const auto set = isVisible() && Document() ? ResultLayers(*Document(), shell_) : nullptr;
  const std::vector<ObjectHandle> selected = set ? set->Selection() : std::vector<ObjectHandle>{};
  shown_ = kNoObject;
  shownGroup_.clear();
  ResultItems items;
  Showing showing{.document = set ? Document() : nullptr};
  model_.SetDefinitions(set ? set->Display().definitions : nullptr);
  if (const int group = set ? CustomMeasurementSelected(*set) : -1; group >= 0) {
    AddGroupResultItems(*set->CurrentLayer(), group, items);
    shownGroup_ = selected;
    showing.group = true;
    showing.objects = selected;
  } else if (selected.size() == 1) {
    if (const Mobj* object = set->Find(selected.front())) {
      object->AddResultItems(items, false);
      OfferDefaultColours(*object, shell_.Service<ToolDefaults>(), items);
      shown_ = selected.front();
      showing.objects = selected;
    }
  } else if (selected.size() == 2) {
    const Mobj* first = set->Find(selected[0]);
    const Mobj* second = set->Find(selected[1]);
    items.request = ResultItems::kValues;
    if (!first || !second || !MeasureBetweenObjects(items, *first, *second)) items = {};
    showing.objects = selected;
  }
  // The rows of another object are built anew, so that an edit left open in one of them cannot reach the object
  // that now has the rows.
  if (showing != showing_) model_.Clear();
  showing_ = std::move(showing);
  model_.Show(items, set ? set->ImageRect() : Box{}, set ? set->Display().decimals : 0);
}

void PropertyPane::Apply(const std::function<bool(Mobj&)>& change) {
  if (!Document() || shown_ == kNoObject) return;
  std::shared_ptr<LayerSet> set = EditableLayers(*Document());
  Mobj* object = set->Find(shown_);
  if (!object || !change(*object)) return Refresh();
  Document()->SetAnnotation(kMeasureLayers, std::move(set), PlainText(Tr("ids_undoeditobject")));
}

int PropertyPane::CustomMeasurementSelected(const LayerSet& set) {
  const Layer* layer = set.CurrentLayer();
  const std::vector<ObjectHandle>& selected = set.Selection();
  if (!layer || selected.empty()) return -1;
  // Only the first group of the first selected object counts, as for every other question about its group.
  const ObjectGroup* group = layer->FindGroup(selected.front());
  if (!group || group->typeName.empty() || !group->finished || group->members.size() != selected.size()) return -1;
  const auto selectedMember = [&selected](ObjectHandle member) {
    return std::ranges::find(selected, member) != selected.end();
  };
  if (!std::ranges::all_of(group->members, selectedMember)) return -1;
  return static_cast<int>(group - layer->Groups().data());
}

void PropertyPane::OpenDialog(const QPersistentModelIndex& row) {
  if (!Document() || !row.isValid()) return;
  if (ClassOf(row) == PropertyRowClass::Text) {
    // An empty name gives the object its automatic name again.
    const QString name = row.data(Qt::EditRole).toString();
    const std::optional<QString> chosen =
        AskName(window(), {.name = name, .maxLength = kPropertyNameLength, .required = false});
    if (chosen && *chosen != name && row.isValid()) model_.setData(row, *chosen);
    return;
  }
  if (ClassOf(row) == PropertyRowClass::Font) {
    const std::optional<LogFont> before = PropertyFontOf(row.data(Qt::EditRole).toByteArray());
    if (!before) return;
    bool ok = false;
    // Fonts that scale, fixed-pitch ones among them.
    const QFont chosen =
        QFontDialog::getFont(&ok, before->ToFont(1), window(), PlainText(Tr("ids_font")), QFontDialog::ScalableFonts);
    if (!ok || !row.isValid()) return;
    // What the dialog does not offer stays as the record has it; the height keeps its sign.
    LogFont font = *before;
    const int points = std::max(1, static_cast<int>(std::lround(chosen.pointSizeF())));
    font.height = before->height > 0 ? points : -points;
    font.weight = static_cast<int32_t>(chosen.weight());
    font.italic = chosen.italic() ? 1 : 0;
    font.underline = chosen.underline() ? 1 : 0;
    font.strikeOut = chosen.strikeOut() ? 1 : 0;
    font.face = chosen.family();
    model_.setData(row, PropertyFontBytes(font));
    return;
  }
  if (shown_ == kNoObject) return;
  const auto set = Document()->AnnotationAs<LayerSet>(kMeasureLayers);
  const Mobj* object = set ? set->Find(shown_) : nullptr;
  if (!object || !HasOwnDialog(*object)) return;
  const std::function<void(Mobj&)> change = AskProperties(window(), *object, shell_.Service<OptionsStore>());
  if (!change) return;
  Apply([&change](Mobj& edited) {
    change(edited);
    return true;
  });
}

void PropertyPane::ApplyGroup(int group, const ResultItem& item) {
  if (!Document() || shownGroup_.empty()) return;
  std::shared_ptr<LayerSet> set = EditableLayers(*Document());
  // The rows are of the group whose members were selected when they were built.
  if (set->Selection() != shownGroup_ || !set->CurrentLayer() || !set->CurrentLayer()->ApplyGroupEdit(group, item)) {
    return Refresh();
  }
  Document()->SetAnnotation(kMeasureLayers, std::move(set), PlainText(Tr("ids_undoeditobject")));
}

void ShowProperties(Shell& shell) { shell.ShowPane("properties"); }

void RegisterPropertyPane(Shell& shell) {
  shell.AddPane({.id = "properties",
                 .title = "ids_paneproperties",
                 .icon = "measure-select",
                 .modes = Modes::Microscopy,
                 .create = [&shell](QWidget* parent) { return new PropertyPane(shell, parent); }});
}

}  // namespace skylarq
