#include "viewer/measure/definition_dialogs.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <vector>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/definition_names.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/script_form.h"
#include "viewer/measure/model/values.h"
#include "viewer/measure/script_definition_dialog.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"

namespace skylarq {
namespace {

/// Leaves no row of the list chosen, which disables its Delete.
void ChooseNone(QAbstractItemView& list) {
  list.clearSelection();
  list.setCurrentIndex({});
}

/// A list of rows with Add and Delete beside it. `add` gives the new row's cells, or none when the user cancelled;
/// `remove` is told the position of the row that goes; `keep` hands the list to the store on OK.
class ListDialog : public QDialog {
 public:
  ListDialog(QWidget* parent, DefinitionStore& store, const QString& title, const QStringList& headers)
      : QDialog(parent), store_(store), list_(new QTreeWidget(this)) {
    setWindowTitle(title);
    list_->setHeaderLabels(headers);
    list_->setRootIsDecorated(false);
    list_->setHeaderHidden(headers.size() < 2);
    auto* add = new QPushButton(Tr("ids_addbutton"), this);
    auto* remove = new QPushButton(Tr("ids_delete"), this);
    remove->setEnabled(false);
    auto* side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(remove);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(list_, 1);
    row->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(MakeDialogButtons(*this));
    connect(list_, &QTreeWidget::itemSelectionChanged, remove,
            [this, remove] { remove->setEnabled(!list_->selectedItems().isEmpty()); });
    connect(add, &QPushButton::clicked, this, [this] {
      if (const std::optional<QStringList> cells = add_()) Append(*cells);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
      const QList<QTreeWidgetItem*> selected = list_->selectedItems();
      if (selected.isEmpty() || (confirmRemoval_ && !Confirm(Tr("ids_deleteitem")))) return;
      const int position = list_->indexOfTopLevelItem(selected.front());
      delete list_->takeTopLevelItem(position);
      remove_(position);
      // The row that moved up is not chosen by the deletion: Delete pressed again would take it too.
      ChooseNone(*list_);
    });
  }

  void Append(const QStringList& cells) { list_->addTopLevelItem(new QTreeWidgetItem(cells)); }
  void OnAdd(std::function<std::optional<QStringList>()> add) { add_ = std::move(add); }
  void OnRemove(std::function<void(int)> remove) { remove_ = std::move(remove); }
  void OnOk(std::function<bool()> keep) { keep_ = std::move(keep); }
  /// Delete asks first.
  void ConfirmRemoval() { confirmRemoval_ = true; }
  /// The columns share the list's width in these percentages when it is shown.
  void ShareColumns(std::vector<int> percents) { shares_ = std::move(percents); }
  /// Runs the dialog: whether the list was kept.
  bool Run() { return exec() == QDialog::Accepted; }

  void accept() override {
    // The user's entries stay for OK again once the file can be written or read, or for Cancel.
    if (KeepChange(store_, keep_) == Keeping::Kept) QDialog::accept();
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    constexpr int kWhole = 100;  // percent
    const int width = list_->viewport()->width();
    for (int column = 0; column < std::ssize(shares_); ++column) {
      list_->setColumnWidth(column, width * shares_[column] / kWhole);
    }
  }

 private:
  DefinitionStore& store_;
  QTreeWidget* list_;
  std::function<std::optional<QStringList>()> add_;
  std::function<void(int)> remove_;
  std::function<bool()> keep_;
  bool confirmRemoval_ = false;
  std::vector<int> shares_;
};

/// The object type of one step, chosen from the types that scripts can describe; the straight line first offered.
std::optional<MeaType> PickStepType(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(Tr("ids_newcustomtype"));
  auto* list = new QListWidget(&dialog);
  for (const MeaType type : LuaObjectTypes()) list->addItem(FormatTypeName(type));
  // As wide as the longest name, beside the scroll bar that the rows need.
  list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                        list->verticalScrollBar()->sizeHint().width());
  list->setCurrentRow(kDefaultScriptTarget);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(Tr("ids_luaobject"), &dialog));
  layout->addWidget(list);
  layout->addWidget(MakeDialogButtons(dialog));
  if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
  return LuaObjectTypes()[list->currentRow()];
}

/// Asks for the name and the steps of a new custom type: at least two steps, a name that neither the saved types
/// (`kept`) nor those the open editor lists (`listed`) have.
std::optional<CustomMeaType> ComposeCustomType(QWidget* parent, const Definitions& kept, const Definitions& listed) {
  QDialog dialog(parent);
  dialog.setWindowTitle(Tr("ids_newcustomtype"));
  auto* name = new QLineEdit(&dialog);
  auto* steps = new QListWidget(&dialog);
  auto* add = new QPushButton(Tr("ids_addbutton"), &dialog);
  auto* remove = new QPushButton(Tr("ids_delete"), &dialog);
  remove->setEnabled(false);
  std::vector<MeaType> chosen;
  QDialogButtonBox* buttons = MakeDialogButtons(dialog);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  const auto update = [&] { ok->setEnabled(!name->text().trimmed().isEmpty() && chosen.size() >= 2); };

  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(Tr("ids_name"), &dialog));
  layout->addWidget(name);
  auto* row = new QHBoxLayout;
  row->addWidget(steps, 1);
  auto* side = new QVBoxLayout;
  side->addWidget(add);
  side->addWidget(remove);
  side->addStretch();
  row->addLayout(side);
  layout->addLayout(row);
  layout->addWidget(buttons);

  QObject::connect(name, &QLineEdit::textChanged, &dialog, update);
  QObject::connect(steps, &QListWidget::currentRowChanged, remove, [remove](int at) { remove->setEnabled(at >= 0); });
  QObject::connect(add, &QPushButton::clicked, &dialog, [&] {
    if (const std::optional<MeaType> type = PickStepType(&dialog)) {
      chosen.push_back(*type);
      steps->addItem(FormatTypeName(*type));
      update();
    }
  });
  QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
    const int at = steps->currentRow();
    if (at < 0) return;
    chosen.erase(chosen.begin() + at);
    delete steps->takeItem(at);
    ChooseNone(*steps);
    update();
  });
  QObject::disconnect(buttons, &QDialogButtonBox::accepted, &dialog, nullptr);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    const QString typed = name->text().trimmed();
    if (IsTakenTypeName(typed, kept) || IsTakenTypeName(typed, listed)) {
      ShowInformation(Tr("ids_errsamename"));
      return name->setFocus();
    }
    dialog.accept();
  });
  update();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return NewCustomType(name->text(), chosen);
}

/// The columns or rows of `list`, edited by name; the names that built-in columns and the others have are refused.
template <typename Record>
bool EditNamedList(QWidget* parent, DefinitionStore& store, std::vector<Record> Definitions::*list, const char* title) {
  const Definitions start = store.Get();
  Definitions working = start;
  std::vector<Record>& records = working.*list;
  std::erase_if(records, [](const Record& record) { return IsStatisticRowGuid(record.id); });
  ListDialog dialog(parent, store, Tr(title), {Tr("ids_name")});
  for (const Record& record : records) dialog.Append({record.name});
  dialog.OnAdd([&]() -> std::optional<QStringList> {
    std::vector<QString> names;
    names.reserve(records.size());
    for (const Record& record : records) names.push_back(record.name);
    const std::optional<QString> name =
        AskName(&dialog, {.validator = [](const QString& typed) { return !ColumnName(typed).isEmpty(); },
                          .objection =
                              [names](const QString& typed) {
                                return IsTakenColumnName(ColumnName(typed), names) ? Tr("ids_errsamename") : QString();
                              },
                          .objectionIsNotice = true});
    if (!name) return std::nullopt;
    records.push_back({.id = NewDefinitionId(), .name = ColumnName(*name)});
    return QStringList{records.back().name};
  });
  dialog.OnRemove([&](int position) { records.erase(records.begin() + position); });
  dialog.OnOk([&] { return store.Replace(working, start); });
  return dialog.Run();
}

/// A script's row in the manager: the column it fills, what it runs over and the kind of its value.
QStringList ScriptCells(const ScriptDefinition& script, const Definitions& definitions) {
  QStringList cells;
  const std::vector<ScriptColumnChoice> columns = ScriptColumnChoices(definitions);
  const auto column = std::ranges::find_if(columns, [&script](const ScriptColumnChoice& choice) {
    return choice.column == script.column && choice.columnId == script.columnId;
  });
  cells << (column != columns.end() ? column->text : QString());
  const std::vector<ScriptTargetChoice> targets = ScriptTargetChoices(definitions);
  const auto target = std::ranges::find_if(targets, [&script](const ScriptTargetChoice& choice) {
    return choice.type == script.objectType && choice.customTypeId == script.customTypeId &&
           choice.rowId == script.rowId;
  });
  cells << (target != targets.end() ? target->text : QString());
  const std::vector<QString> kinds = ValueKindNames();
  const auto kind = static_cast<size_t>(script.kind);
  cells << (kind < kinds.size() ? kinds[kind] : kinds.front());
  return cells;
}

}  // namespace

bool EditScriptDefinitions(QWidget* parent, DefinitionStore& store) {
  const Definitions start = store.Get();
  Definitions working = start;
  ListDialog dialog(parent, store, Tr("ids_scriptdefinitions"), {Tr("ids_column"), Tr("ids_cobject"), Tr("ids_type")});
  for (const ScriptDefinition& script : working.scripts) dialog.Append(ScriptCells(script, working));
  dialog.OnAdd([&]() -> std::optional<QStringList> {
    // The editor checks the new script against those still in the list, so one deleted here can come back.
    std::optional<ScriptDefinition> script = AskNewScriptDefinition(&dialog, working);
    if (!script) return std::nullopt;
    working.scripts.push_back(std::move(*script));
    return ScriptCells(working.scripts.back(), working);
  });
  dialog.OnRemove([&](int position) { working.scripts.erase(working.scripts.begin() + position); });
  dialog.ConfirmRemoval();
  dialog.ShareColumns({33, 33, 33});
  dialog.OnOk([&] { return store.Replace(working, start); });
  return dialog.Run();
}

bool EditCustomTypes(QWidget* parent, DefinitionStore& store) {
  const Definitions start = store.Get();
  Definitions working = start;
  ListDialog dialog(parent, store, Tr("ids_customtypes"), {Tr("ids_name"), Tr("ids_type")});
  dialog.ShareColumns({30, 70});
  for (const CustomMeaType& type : working.customTypes) dialog.Append({type.name, StepsText(type.steps)});
  dialog.OnAdd([&]() -> std::optional<QStringList> {
    // A name deleted here stays taken until the deletion is saved; one added here is taken at once.
    std::optional<CustomMeaType> type = ComposeCustomType(&dialog, store.Get(), working);
    if (!type) return std::nullopt;
    working.customTypes.push_back(std::move(*type));
    return QStringList{working.customTypes.back().name, StepsText(working.customTypes.back().steps)};
  });
  dialog.OnRemove([&](int position) { working.customTypes.erase(working.customTypes.begin() + position); });
  dialog.OnOk([&] { return store.Replace(working, start); });
  return dialog.Run();
}

bool EditColumnTypes(QWidget* parent, DefinitionStore& store) {
  return EditNamedList(parent, store, &Definitions::columns, "ids_columntypes");
}

bool EditRowTypes(QWidget* parent, DefinitionStore& store) {
  return EditNamedList(parent, store, &Definitions::rows, "ids_rowtypes");
}

bool AddScriptColumn(QWidget* parent, DefinitionStore& store) {
  // What the dialog offers and checks against, which a change written meanwhile would take from under it.
  const Definitions offered = store.Get();
  ScriptDefinitionDialog dialog(parent, offered);
  dialog.OnOk([&](const ScriptDefinition& script) {
    // Handed as a change since the dialog opened: after a refusal the store holds what was read again, where another
    // copy may have removed what the script is for, which the script keeps as any other made here does.
    Definitions working = offered;
    working.scripts.push_back(script);
    return KeepChange(store, [&] { return store.Replace(working, offered); }) == Keeping::Kept;
  });
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace skylarq
