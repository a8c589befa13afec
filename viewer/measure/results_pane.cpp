#include "viewer/measure/results_pane.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

#include "viewer/base/oem_config.h"
#include "viewer/calibration/measure_defaults.h"
#include "viewer/calibration/options_store.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/csv_append.h"
#include "viewer/measure/current_results.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/measure_options.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/result_list_view.h"
#include "viewer/options/list_editor.h"
#include "viewer/options/option_dialogs.h"
#include "viewer/view/command_registry.h"
#include "viewer/view/misc_options.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"
#include "viewer/widgets/row_copy.h"

namespace skylarq {

ResultsPane::ResultsPane(Shell& shell, QWidget* parent)
    : DocumentPane(shell, parent), shell_(shell), model_(this), list_(new QTableView) {
  list_->setObjectName("results");
  list_->setModel(&model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SetUpResultList(*list_);
  list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  list_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
          [this](QPoint at) { ShowHeaderMenu(at); });
  list_->installEventFilter(this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(BuildToolBar());
  layout->addWidget(list_, 1);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectFromRows(); });
  // A width the user drags a column to is kept at once, for the next settings applied and the next run.
  connect(list_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
    if (applyingSettings_) return;
    if (section < model_.columnCount() &&
        std::ranges::find(userSized_, model_.Columns()[section]) == userSized_.end()) {
      userSized_.push_back(model_.Columns()[section]);
    }
    SaveColumnLayout(ShownLayout());
  });
  // Each fill widens the columns to what they show.
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] { FitColumns(); });
  // Texts in another unit, calibration or number of decimals can be wider than those the columns were fitted to.
  connect(&shell.Service<OptionsStore>(), &OptionsStore::UnitsChanged, this, [this] { Refit(); });
  kDecimals.OnChange(this, [this] { Refit(); });
  kShowAllAngles.OnChange(this, [this] { Refit(); });
  // Automatic names are made when they are shown.
  kAutoName.OnChange(this, [this] { Refresh(true); });
  OnNamePrefixChange(this, [this] { Refresh(true); });
  connect(&shell.Service<DefinitionStore>(), &DefinitionStore::Changed, this, [this] { ApplySettings(); });
  ApplySettings();
}

QVBoxLayout* ResultsPane::BuildToolBar() {
  struct Button {
    const char* icon;
    const char* tip;
    std::function<void()> run;
    std::function<bool()> checked;
    const char* exportCommand = nullptr;  ///< enabled only while this command is
    bool separated = false;               ///< a gap before it sets it apart from the buttons above
  };
  const auto command = [this](const char* id) {
    return [this, id] {
      const Command* found = shell_.Commands().Find(id);
      if (found && found->run && (!found->enabled || found->enabled())) found->run();
    };
  };
  const Button buttons[] = {
      {"file", "ids_exportexcel", command("measure.exportxlsx"), nullptr, "measure.exportxlsx"},
      {"export", "ids_exportcsv", command("measure.exportcsv"), nullptr, "measure.exportcsv"},
      {"globe", "ids_toolbarhtml", command("measure.exporthtml"), nullptr, "measure.exporthtml"},
      {"record", "ids_csvplus", command("measure.csvappend"), [this] { return shell_.Service<CsvAppend>().IsOn(); },
       nullptr, true},
      {"layers", "ids_showsub",
       [this] {
         kShowGroupMembers.Set(!kShowGroupMembers.Get());
         shell_.Service<ToolDefaults>().Load();
         ApplySettings();
       },
       [] { return kShowGroupMembers.Get(); }, nullptr, true},
      {"preferences", "ids_settings", [this] { ShowMeasureOptions(shell_, MeasureOptionsDialog::Page::Results); },
       nullptr, nullptr, true},
  };
  constexpr int kSeparatorHeight = 8;
  auto* bar = new QVBoxLayout;
  bar->setSpacing(0);
  for (const Button& button : buttons) {
    if (button.separated) bar->addSpacing(kSeparatorHeight);
    auto* made = new QToolButton(this);
    if (button.exportCommand) exportButtons_.emplace_back(made, button.exportCommand);
    made->setIcon(Icon(button.icon));
    made->setToolTip(PlainText(Tr(button.tip)));
    made->setAutoRaise(true);
    made->setCheckable(button.checked != nullptr);
    if (button.checked) made->setChecked(button.checked());
    connect(made, &QToolButton::clicked, this, [made, run = button.run, checked = button.checked] {
      run();
      if (checked) made->setChecked(checked());
    });
    bar->addWidget(made);
  }
  bar->addStretch();
  return bar;
}

void ResultsPane::ApplySettings() {
  // The header resizes its sections as the columns are set up; those are not the user's widths.
  const QScopedValueRollback applying(applyingSettings_, true);
  const Definitions& definitions = shell_.Service<DefinitionStore>().Get();
  const ColumnLayout columns = CurrentColumnLayout(definitions);
  model_.SetColumns(columns, [&definitions](const ColumnKey& column) { return ColumnTitle(column, definitions); });
  model_.SetOptions(CurrentResultOptions(shell_.Service<ToolDefaults>(), definitions));
  int section = 0;
  for (int position = 0; position < kColumnPositions && section < model_.columnCount(); ++position) {
    if (!columns.visible[position]) continue;
    list_->setColumnWidth(section++, std::clamp(columns.width[position], kMinColumnWidth, kMaxColumnWidth));
    // A width other than the column's own was dragged to, in this run or an earlier one, or came with a preset.
    const ColumnKey& column = columns.order[position];
    if (columns.width[position] != DefaultWidth(column) && std::ranges::find(userSized_, column) == userSized_.end())
      userSized_.push_back(column);
  }
  Refresh(true);
  FitColumns();
}

void ResultsPane::FitColumns() {
  // About as many rows as a screen shows. The view measures the rows on show and then those around them up to this
  // many, or the first ones of a hidden list, so that a long list costs no more than a short one.
  constexpr int kMeasuredRows = 64;
  const QScopedValueRollback applying(applyingSettings_, true);
  QHeaderView& header = *list_->horizontalHeader();
  // Sizing a column to its contents from its divider weighs as many rows as it always did.
  const int precision = header.resizeContentsPrecision();
  header.setResizeContentsPrecision(kMeasuredRows);
  const QAbstractItemView& view = *list_;
  for (int section = 0; section < model_.columnCount(); ++section) {
    if (std::ranges::find(userSized_, model_.Columns()[section]) != userSized_.end()) continue;
    const int needed =
        std::min(std::max(header.sectionSizeHint(section), view.sizeHintForColumn(section)), kMaxColumnWidth);
    if (needed > list_->columnWidth(section)) list_->setColumnWidth(section, needed);
  }
  header.setResizeContentsPrecision(precision);
}

ColumnLayout ResultsPane::ShownLayout() const {
  ColumnLayout layout = CurrentColumnLayout(shell_.Service<DefinitionStore>().Get());
  int section = 0;
  for (int position = 0; position < kColumnPositions && section < model_.columnCount(); ++position) {
    if (layout.visible[position]) layout.width[position] = list_->columnWidth(section++);
  }
  return layout;
}

void ResultsPane::HideColumn(int section) {
  if (section < 0 || section >= model_.columnCount()) return;
  ColumnLayout layout = ShownLayout();
  for (int position = 0, shown = 0; position < kColumnPositions; ++position) {
    if (!layout.visible[position] || shown++ != section) continue;
    layout.visible[position] = false;
    break;
  }
  SaveColumnLayout(layout);
  ApplySettings();
}

void ResultsPane::ShowHeaderMenu(QPoint at) {
  const int section = list_->horizontalHeader()->logicalIndexAt(at);
  QMenu menu;
  QAction* hide = menu.addAction(Tr("ids_hidecolumn"), this, [this, section] { HideColumn(section); });
  hide->setEnabled(section >= 0);
  menu.addAction(Tr("ids_choosecolumns"), this,
                 [this] { ShowMeasureOptions(shell_, MeasureOptionsDialog::Page::Results); });
  QMenu* presets = menu.addMenu(Tr("ids_columnpresets"));
  presets->addAction(Tr("ids_savepreset"), this, [this] { SavePreset(); });
  presets->addAction(Tr("ids_presetmanage"), this, [this] { ManagePresets(); });
  presets->addSeparator();
  // Every preset is offered and applies, however many there are.
  for (int index = 0; index < std::ssize(Presets()); ++index) {
    presets->addAction(EscapeMnemonics(Presets()[index].name), this, [this, index] { ApplyPreset(index); });
  }
  if (Presets().empty()) presets->addAction(Tr("ids_none"))->setEnabled(false);
  menu.exec(list_->horizontalHeader()->mapToGlobal(at));
}

namespace {

/// The objection to a preset's name: another preset of the list has it, exactly.
QString PresetNameObjection(const std::vector<ColumnPreset>& presets, const QString& name, int except, int length) {
  const QString kept = name.trimmed().left(length);
  for (int index = 0; index < std::ssize(presets); ++index) {
    if (index != except && presets[index].name == kept) return Tr("ids_errsamename");
  }
  return {};
}

}  // namespace

void ResultsPane::SavePreset() {
  // The preset is kept before the prompt closes: when its file cannot be written the store says so, and the name
  // stays for OK again or Cancel.
  AskName(this,
          {.title = PlainText(Tr("ids_savepreset")),
           .maxLength = kPresetNameLength,
           .objection = [this](const QString& n) { return PresetNameObjection(Presets(), n, -1, kPresetNameLength); },
           .objectionIsNotice = true,
           .keep =
               [this](const QString& name) {
                 DefinitionStore& store = shell_.Service<DefinitionStore>();
                 std::vector<ColumnPreset> presets = Presets();
                 // The user columns go in with the built-in ones, each in its place and shown or not.
                 presets.push_back(PresetOfLayout(name, ShownLayout(), store.Get()));
                 return KeepChange(store, [&] { return KeepPresets(std::move(presets)); }) == Keeping::Kept;
               }});
}

bool ResultsPane::ApplyPreset(int index) {
  if (index < 0 || index >= std::ssize(Presets())) return false;
  const std::optional<ColumnLayout> layout = LayoutOfPreset(Presets()[index], shell_.Service<DefinitionStore>().Get());
  if (!layout) {
    ShowWarning(Tr("ids_inputv"));
    return false;
  }
  SaveColumnLayout(*layout);
  ApplySettings();
  return true;
}

void ResultsPane::ManagePresets() {
  QDialog dialog(this);
  dialog.setWindowTitle(PlainText(Tr("ids_presetmanagement")));
  DefinitionStore& store = shell_.Service<DefinitionStore>();
  const Definitions start = store.Get();
  std::vector<ColumnPreset> presets = start.presets;
  NamedListActions actions{.names =
                               [&presets] {
                                 QStringList names;
                                 for (const ColumnPreset& preset : presets) names << preset.name;
                                 return names;
                               },
                           .rename = [&](int row) -> std::optional<int> {
                             const std::optional<QString> name = AskName(
                                 &dialog, {.title = PlainText(Tr("ids_renamelayer")),
                                           .name = presets[row].name,
                                           .maxLength = kPresetRenameLength,
                                           .objection =
                                               [&presets, row](const QString& n) {
                                                 return PresetNameObjection(presets, n, row, kPresetRenameLength);
                                               },
                                           .objectionIsNotice = true});
                             if (name) presets[row].name = name->trimmed().left(kPresetRenameLength);
                             return row;
                           },
                           .remove = [&presets](int row) -> std::optional<int> {
                             presets.erase(presets.begin() + row);
                             // The preset that moves up into the removed one's row is not up for removal in its turn
                             // by a second click.
                             return std::nullopt;
                           }};
  auto* editor = new NamedListEditor(&dialog, std::move(actions));
  QDialogButtonBox* buttons = MakeDialogButtons(dialog);
  // The list is kept before the dialog closes: when its file cannot be written or read the user's changes stay for OK
  // again or Cancel, and go on top of what was read again meanwhile.
  QObject::disconnect(buttons, &QDialogButtonBox::accepted, &dialog, nullptr);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    Definitions next = start;
    next.presets = presets;
    if (presets == Presets() ||
        KeepChange(store, [&] { return store.Replace(std::move(next), start); }) == Keeping::Kept) {
      dialog.accept();
    }
  });
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(editor);
  layout->addWidget(buttons);
  editor->Fill(presets.empty() ? std::nullopt : std::optional(0));
  dialog.exec();
}

const std::vector<ColumnPreset>& ResultsPane::Presets() const {
  return shell_.Service<DefinitionStore>().Get().presets;
}

bool ResultsPane::KeepPresets(std::vector<ColumnPreset> presets) {
  DefinitionStore& store = shell_.Service<DefinitionStore>();
  Definitions next = store.Get();
  next.presets = std::move(presets);
  // A refusal is told by the store, which says why.
  return store.Replace(next, std::array{DefinitionFile::Presets});
}

void ResultsPane::Follow(ImageDocument* document) {
  if (document) {
    Connect(&ImageDocument::LayersChanged, [this] { Refresh(false); });
    Connect(&ImageDocument::ResolutionChanged, [this] { Refit(); });
    Connect(&ImageDocument::ImageChanged, [this] { Refresh(true); });
  }
  // Another picture's objects may share the handles of this one's.
  model_.SetLayers(nullptr);
  Refresh(true);
}

void ResultsPane::Refit() {
  Refresh(true);
  FitColumns();
}

void ResultsPane::Refresh(bool all) {
  model_.SetLayers(Document() ? ResultLayers(*Document(), shell_) : nullptr);
  if (all) model_.Invalidate();
  ShowSelection();
  // The exports have nothing to write until the picture has an object in some layer.
  for (const auto& [button, id] : exportButtons_) button->setEnabled(shell_.Commands().IsEnabled(id));
}

void ResultsPane::ShowSelection() {
  const auto& set = model_.Layers();
  QItemSelection rows;
  int last = -1;
  for (const ObjectHandle object : set ? set->Selection() : std::vector<ObjectHandle>{}) {
    const int row = model_.RowOf(object);
    if (row < 0) continue;
    rows.select(model_.index(row, 0), model_.index(row, model_.columnCount() - 1));
    last = row;
  }
  showingSelection_ = true;
  list_->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
  if (last >= 0) {
    list_->selectionModel()->setCurrentIndex(model_.index(last, 0), QItemSelectionModel::NoUpdate);
    list_->scrollTo(model_.index(last, 0));
  }
  showingSelection_ = false;
}

void ResultsPane::SelectFromRows() {
  const auto& shown = model_.Layers();
  if (showingSelection_ || !Document() || !shown || !shown->CurrentLayer()) return;
  const Layer& layer = *shown->CurrentLayer();
  std::vector<ObjectHandle> objects;
  const auto take = [&objects](ObjectHandle object) {
    if (std::ranges::find(objects, object) == objects.end()) objects.push_back(object);
  };
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  const bool statistic =
      std::ranges::any_of(rows, [this](const QModelIndex& row) { return model_.IsStatisticRow(row.row()); });
  if (!statistic) {
    for (const QModelIndex& row : rows) {
      const std::optional<RowEntry> entry = model_.EntryAt(row.row());
      if (!entry) continue;
      if (entry->object == kNoObject) {
        for (const ObjectHandle member : layer.Groups()[entry->group].members) take(member);
        continue;
      }
      // An object of a group is chosen with the other members.
      const ObjectGroup* group = layer.FindGroup(entry->object);
      if (!group) take(entry->object);
      for (const ObjectHandle member : group ? group->members : std::vector<ObjectHandle>{}) take(member);
    }
  }
  if (objects == shown->Selection()) return;
  std::shared_ptr<LayerSet> set = EditableLayers(*Document());
  set->SelectObjects(objects, true);
  Document()->SetAnnotation(kMeasureLayers, std::move(set), {}, AnnotationChange::Presentation);
}

bool ResultsPane::DeleteSelectedRows(bool ask) {
  if (!Document()) return false;
  std::vector<ObjectHandle> objects;
  for (const QModelIndex& row : list_->selectionModel()->selectedRows()) {
    // Rows that show no single object are passed over.
    const std::optional<RowEntry> entry = model_.EntryAt(row.row());
    if (entry && entry->object != kNoObject) objects.push_back(entry->object);
  }
  if (objects.empty()) return false;
  std::vector<const Mobj*> removed;
  removed.reserve(objects.size());
  for (const ObjectHandle object : objects) removed.push_back(model_.Layers()->Find(object));
  if (!shell_.Service<CsvAppend>().AgreeToRemove(removed, ask)) return false;
  std::shared_ptr<LayerSet> set = EditableLayers(*Document());
  for (const ObjectHandle object : objects) set->DeleteObject(object);
  Document()->SetAnnotation(kMeasureLayers, std::move(set), PlainText(Tr("ids_undodeleteobjects")));
  return true;
}

bool ResultsPane::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl+C of a list with rows copies them, not the picture that Edit > Copy would.
  if (watched == list_ && event->type() == QEvent::ShortcutOverride &&
      static_cast<const QKeyEvent&>(*event).matches(QKeySequence::Copy) && list_->model()->rowCount() > 0) {
    event->accept();
    return true;
  }
  if (watched != list_ || event->type() != QEvent::KeyPress) return DocumentPane::eventFilter(watched, event);
  const auto& key = static_cast<const QKeyEvent&>(*event);
  if (key.key() == Qt::Key_Delete) {
    DeleteSelectedRows(!(key.modifiers() & Qt::ShiftModifier));
    return true;
  }
  if (key.matches(QKeySequence::Copy)) return CopyRowsToClipboard(*list_);
  return false;
}

namespace {

/// Brings the results forward when an object is added to the active picture's layers, or objects are selected there.
/// Switching pictures, and opening one with measurements, is neither.
class ResultsFollower final : public QObject {
 public:
  explicit ResultsFollower(Shell& shell) : QObject(&shell), shell_(shell) {
    connect(&shell, &Shell::ActiveWindowChanged, this, &ResultsFollower::Follow);
  }

 private:
  void Follow() {
    const DocumentPtr active = shell_.ActiveDocument();
    if (active.get() == document_) return;
    watching_ = std::make_unique<QObject>();
    document_ = active.get();
    last_ = ActiveLayers(shell_);
    if (document_) connect(document_, &ImageDocument::LayersChanged, watching_.get(), [this] { Compare(); });
  }

  void Compare() {
    std::shared_ptr<const LayerSet> now = document_ ? document_->AnnotationAs<LayerSet>(kMeasureLayers) : nullptr;
    // The astronomy edition has no results pane; and with the switch off there is nothing to look for.
    if (AstronomyMode() || !kAutoMeasurePane.Get()) {
      last_ = std::move(now);
      return;
    }
    const bool selected = now && !now->Selection().empty() && (!last_ || last_->Selection() != now->Selection());
    const bool measured = now && HasNewObject(*now);
    last_ = std::move(now);
    if (!selected && !measured) return;
    // Later, once every pane has followed the change; a pane in view keeps the keyboard where it is.
    QMetaObject::invokeMethod(
        this,
        [this] {
          const auto* pane = shell_.MainWindow()->findChild<ResultsPane*>();
          if (!pane || !pane->isVisibleTo(shell_.MainWindow())) shell_.ShowPane("results");
        },
        Qt::QueuedConnection);
  }

  bool HasNewObject(const LayerSet& now) const {
    std::unordered_set<ObjectHandle> before;
    for (int layer = 0; last_ && layer < last_->LayerCount(); ++layer) {
      for (int index = 0; index < last_->LayerAt(layer).Count(); ++index)
        before.insert(last_->LayerAt(layer).HandleAt(index));
    }
    for (int layer = 0; layer < now.LayerCount(); ++layer) {
      for (int index = 0; index < now.LayerAt(layer).Count(); ++index) {
        if (!before.contains(now.LayerAt(layer).HandleAt(index))) return true;
      }
    }
    return false;
  }

  Shell& shell_;
  QPointer<ImageDocument> document_;
  std::unique_ptr<QObject> watching_;  ///< the receiver of the document's signals; replaced on each switch
  std::shared_ptr<const LayerSet> last_;
};

}  // namespace

void RegisterResultsPane(Shell& shell) {
  shell.AddPane({.id = "results",
                 .title = "ids_paneresults",
                 .icon = "measure-layers",
                 .area = Qt::BottomDockWidgetArea,
                 .modes = Modes::Microscopy,
                 .create = [&shell](QWidget* parent) { return new ResultsPane(shell, parent); }});
  new ResultsFollower(shell);  // owned by the shell
  MiscOption follow = CheckOption("ids_miscsidebar", "ids_miscsidebarmeasurement", kAutoMeasurePane);
  follow.modes = Modes::Microscopy;
  shell.Service<MiscOptions>().Add(std::move(follow));
}

}  // namespace skylarq
