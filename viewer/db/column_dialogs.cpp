#include "viewer/db/column_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "viewer/db/session.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq::db {
namespace {

// The ten types a user column can have, in the order the column dialog offers them.
struct TypeEntry {
  ColumnType type;
  const char* text;
};
constexpr TypeEntry kColumnTypes[] = {
    {ColumnType::Text, "ids_dbtypetext"},     {ColumnType::SmallInt, "ids_dbtypesmallint"},
    {ColumnType::Int, "ids_dbtypeint"},       {ColumnType::BigInt, "ids_dbtypebigint"},
    {ColumnType::Double, "ids_dbtypedouble"}, {ColumnType::Decimal, "ids_dbtypedecimal"},
    {ColumnType::File, "ids_dbtypefile"},     {ColumnType::Timestamp, "ids_dbtypetimestamp"},
    {ColumnType::Date, "ids_dbtypedate"},     {ColumnType::Bool, "ids_dbtypebool"},
};

// The name a type is shown by; one this program does not make shows as text.
QString TypeText(ColumnType type) {
  const auto* entry = std::ranges::find(kColumnTypes, type, &TypeEntry::type);
  return Tr(entry == std::end(kColumnTypes) ? "ids_dbtypetext" : entry->text);
}

// The longest item a value list takes.
constexpr int kLongestListItem = 259;
// The most places after the point a decimal column keeps; its precision is 38 digits.
constexpr int kLargestScale = 20;

// A list with the buttons that change it at its side.
QHBoxLayout* ListBeside(QWidget* list, std::initializer_list<QPushButton*> buttons) {
  auto* side = new QVBoxLayout;
  for (QPushButton* button : buttons) {
    side->addWidget(button);
  }
  side->addStretch();
  auto* row = new QHBoxLayout;
  row->addWidget(list, 1);
  row->addLayout(side);
  return row;
}

// The items of a column's value list, and whether the column takes nothing else.
class ValueListDialog : public QDialog {
 public:
  ValueListDialog(ColumnType type, std::vector<std::string> items, bool enumerationOnly, QWidget* parent)
      : QDialog(parent), type_(type), items_(std::move(items)) {
    setWindowTitle(Tr("ids_dbvalue"));
    only_->setText(Tr("ids_dbenumonly"));
    only_->setChecked(enumerationOnly);
    for (const std::string& item : items_) {
      list_->addItem(QString::fromStdString(item));
    }
    auto* add = new QPushButton(Tr("ids_dbadd"));
    auto* remove = new QPushButton(Tr("ids_dbremove"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(only_);
    layout->addLayout(ListBeside(list_, {add, remove}));
    buttons_ = MakeDialogButtons(*this);
    layout->addWidget(buttons_);
    connect(only_, &QCheckBox::toggled, this, [this] { Update(); });
    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    connect(remove, &QPushButton::clicked, this, [this] {
      if (const int row = list_->currentRow(); row >= 0) {
        items_.erase(items_.begin() + row);
        delete list_->takeItem(row);
        Update();
      }
    });
    Update();
  }

  const std::vector<std::string>& Items() const { return items_; }
  bool EnumerationOnly() const { return only_->isChecked(); }

 private:
  void Add() {
    const std::optional<QString> item =
        AskName(this, {.title = Tr("ids_enum"),
                       .maxLength = kLongestListItem,
                       .objection =
                           [this](const QString& text) {
                             const std::string value = text.toStdString();
                             if (type_ != ColumnType::Text) {
                               if (QString problem = NumberProblem(type_, value); !problem.isEmpty()) {
                                 return problem;
                               }
                             }
                             // The list's own separators would come back as something else.
                             return IsStorableListItem(value) ? QString() : Tr("ids_inputv");
                           },
                       // A value listed already is only a notice: the entry stays open, to be changed or cancelled.
                       .keep =
                           [this](const QString& text) {
                             if (std::ranges::find(items_, text.toStdString()) == items_.end()) {
                               return true;
                             }
                             ShowInformation(Tr("ids_dbsameitem"));
                             return false;
                           }});
    if (item) {
      items_.push_back(item->toStdString());
      list_->addItem(*item);
      Update();
    }
  }

  void Update() { buttons_->button(QDialogButtonBox::Ok)->setEnabled(!only_->isChecked() || !items_.empty()); }

  const ColumnType type_;
  std::vector<std::string> items_;
  QCheckBox* only_ = new QCheckBox;
  QListWidget* list_ = new QListWidget;
  QDialogButtonBox* buttons_ = nullptr;
};

// One column's settings. `others` are the other columns, whose names and display names it must not repeat.
class ColumnDialog : public QDialog {
 public:
  ColumnDialog(DbColumn column, std::vector<DbColumn> others, ColumnEdit edit, QWidget* parent,
               std::function<bool(const DbColumn&)> keep = {})
      : QDialog(parent), column_(std::move(column)), others_(std::move(others)), edit_(edit), keep_(std::move(keep)) {
    name_->setEnabled(edit == ColumnEdit::New);
    type_->setEnabled(edit == ColumnEdit::New);
    setWindowTitle(Tr("ids_dbcolumn"));
    for (const TypeEntry& entry : kColumnTypes) {
      type_->addItem(Tr(entry.text), int(entry.type));
    }
    type_->setCurrentIndex(std::max(0, type_->findData(int(column_.type))));
    name_->setText(QString::fromStdString(column_.name));
    if (column_.displayName != column_.name) {
      display_->setText(QString::fromStdString(column_.displayName));
    }
    scale_->setRange(0, kLargestScale);
    scaleObjection_ = TypedNumberObjection(*scale_);
    scale_->setValue(column_.name.empty() ? 2 : column_.scale);
    default_->setEditable(true);
    default_->addItem("[" + Tr("ids_lastinput") + "]");
    if (column_.defaultValue == "~") {
      default_->setCurrentIndex(0);
    } else {
      default_->setCurrentText(QString::fromStdString(column_.defaultValue));
    }
    index_->setText(Tr("ids_dbindex"));
    index_->setChecked(column_.hasIndex);
    auto* values = new QPushButton(Tr("ids_dbdefine"));
    values_ = values;
    auto* form = new QFormLayout;
    form->addRow(Tr("ids_dbcolumnid"), name_);
    form->addRow(new QLabel(Tr("ids_dbnamerule")));
    form->addRow(Tr("ids_dbdisplayname"), display_);
    form->addRow(Tr("ids_dbtype"), type_);
    form->addRow(Tr("ids_dbvalues"), values);
    form->addRow(Tr("ids_dbscale"), scale_);
    form->addRow(Tr("ids_dbdefault"), default_);
    form->addRow(index_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    buttons_ = MakeDialogButtons(*this);
    layout->addWidget(buttons_);
    connect(name_, &QLineEdit::textChanged, this, [this] { Update(); });
    connect(type_, &QComboBox::currentIndexChanged, this, [this] { Update(); });
    connect(values, &QPushButton::clicked, this, [this] {
      ValueListDialog dialog(Type(), SplitValueList(column_.valueList), column_.enumerationOnly, this);
      if (dialog.exec() == QDialog::Accepted) {
        column_.valueList = JoinValueList(dialog.Items());
        column_.enumerationOnly = dialog.EnumerationOnly();
      }
    });
    Update();
    // A column that exists is mostly looked at: Enter leaves it as it is. A new one starts at its id.
    if (!column_.name.empty()) {
      buttons_->button(QDialogButtonBox::Ok)->setFocus();
    }
  }

  const DbColumn& Column() const { return column_; }

  void accept() override {
    DbColumn column = column_;
    column.name = name_->text().trimmed().toStdString();
    column.displayName = display_->text().trimmed().isEmpty() ? column.name : display_->text().trimmed().toStdString();
    column.type = Type();
    const auto same = [](const std::string& a, const std::string& b) {
      return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
    };
    // Every other column's id first: the id is what the column is stored under.
    const auto taken = [&](std::string DbColumn::*field, const std::string& value) {
      return std::ranges::any_of(others_, [&](const DbColumn& other) { return same(other.*field, value); });
    };
    if (taken(&DbColumn::name, column.name)) {
      return Refuse(name_, Tr("ids_dberrsameid"));
    }
    if (taken(&DbColumn::displayName, column.displayName)) {
      return Refuse(display_, Tr("ids_dberrsamename"));
    }
    // A fixed column is the program's own: only the name it is shown by is the user's.
    if (edit_ == ColumnEdit::Fixed) {
      DbColumn fixed = column_;
      fixed.displayName = std::move(column.displayName);
      return Close(std::move(fixed));
    }
    if (column.type == ColumnType::Decimal) {
      if (const QString why = scaleObjection_(); !why.isEmpty() || !scale_->hasAcceptableInput()) {
        return Refuse(scale_, why.isEmpty() ? Tr("ids_integerinvalid") : why);
      }
    }
    column.scale = column.type == ColumnType::Decimal ? scale_->value() : 0;
    if (!HasValueList(column.type)) {
      column.valueList.clear();
      column.enumerationOnly = false;
      column.defaultValue = "~";
    } else if (const std::optional<std::string> misfit = MisfitItem(column); misfit) {
      // Items entered under another type would make a column that no record can be filed with.
      return Refuse(values_, Tr("ids_dbvaluemisfit", QString::fromStdString(*misfit)));
    } else if (default_->currentIndex() == 0 && default_->currentText() == default_->itemText(0)) {
      column.defaultValue = "~";
    } else {
      column.defaultValue = default_->currentText().trimmed().toStdString();
      if (!column.defaultValue.empty() && column.type != ColumnType::Text) {
        if (const QString problem = NumberProblem(column.type, column.defaultValue); !problem.isEmpty()) {
          return Refuse(default_, problem);
        }
      }
      // A column that takes only its list's values starts from one of them.
      const std::vector<std::string> items = SplitValueList(column.valueList);
      if (!column.defaultValue.empty() && column.enumerationOnly &&
          std::ranges::find(items, column.defaultValue) == items.end()) {
        return Refuse(default_, Tr("ids_inputv"));
      }
    }
    column.hasIndex = column.type != ColumnType::File && index_->isChecked();
    Close(std::move(column));
  }

 private:
  // The column is kept before the dialog closes: one that cannot be leaves what was entered for another try, the value
  // list too, which a type without one left out of what was handed over.
  void Close(DbColumn column) {
    if (keep_ && !keep_(column)) return;
    column_ = std::move(column);
    QDialog::accept();
  }

  ColumnType Type() const { return ColumnType(type_->currentData().toInt()); }

  // The first item of the column's list that its type cannot hold.
  static std::optional<std::string> MisfitItem(const DbColumn& column) {
    if (column.type == ColumnType::Text) return std::nullopt;
    for (const std::string& item : SplitValueList(column.valueList)) {
      if (!NumberProblem(column.type, item).isEmpty()) return item;
    }
    return std::nullopt;
  }

  void Refuse(QWidget* editor, const QString& warning) {
    editor->setFocus();
    ShowWarning(warning);
  }

  void Update() {
    const ColumnType type = Type();
    const bool user = edit_ != ColumnEdit::Fixed;
    values_->setEnabled(user && HasValueList(type));
    default_->setEnabled(user && HasValueList(type));
    index_->setEnabled(user && type != ColumnType::File);
    scale_->setEnabled(user && type == ColumnType::Decimal);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(IsValidDbName(name_->text().trimmed().toStdString()));
  }

  DbColumn column_;
  const std::vector<DbColumn> others_;
  const ColumnEdit edit_;
  const std::function<bool(const DbColumn&)> keep_;
  QLineEdit* name_ = new QLineEdit;
  QLineEdit* display_ = new QLineEdit;
  QComboBox* type_ = new QComboBox;
  QSpinBox* scale_ = new RangeSpinBox;
  std::function<QString()> scaleObjection_;
  QComboBox* default_ = new QComboBox;
  QCheckBox* index_ = new QCheckBox;
  QPushButton* values_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

// The columns of a new database, in their order: the fixed three first, which can only be renamed, then the user's,
// at least one.
class ColumnsDialog : public QDialog {
 public:
  explicit ColumnsDialog(QWidget* parent)
      : QDialog(parent),
        columns_(
            DefaultColumns(Tr("ids_id").toStdString(), Tr("ids_time").toStdString(), Tr("ids_imag").toStdString())) {
    setWindowTitle(Tr("ids_dbnew"));
    // The id, the display name and the type of each column, in columns of one width; the id is no word to translate.
    list_->setHeaderLabels({QStringLiteral("ID"), Tr("ids_name"), Tr("ids_type")});
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->header()->setSectionResizeMode(QHeaderView::Stretch);
    auto* add = new QPushButton(Tr("ids_dbadd"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Tr("ids_dbcolumns")));
    layout->addLayout(ListBeside(list_, {add, edit_, remove_, up_, down_}));
    buttons_ = MakeDialogButtons(*this);
    layout->addWidget(buttons_);
    connect(add, &QPushButton::clicked, this, [this] { Edit(-1); });
    connect(edit_, &QPushButton::clicked, this, [this] { Edit(CurrentRow()); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Edit(CurrentRow()); });
    connect(remove_, &QPushButton::clicked, this, [this] {
      if (const int row = CurrentRow(); row >= kFixedColumns) {
        columns_.erase(columns_.begin() + row);
        // The column that moves up into the deleted one's row is not up for deletion in its turn by a second click.
        Fill(-1);
      }
    });
    connect(up_, &QPushButton::clicked, this, [this] { Move(CurrentRow(), -1); });
    connect(down_, &QPushButton::clicked, this, [this] { Move(CurrentRow(), 1); });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { Update(); });
    Fill(-1);
  }

  const std::vector<DbColumn>& Columns() const { return columns_; }

 private:
  // Edits the column in this row, or adds one for -1.
  void Edit(int row) {
    if (row < -1 || row >= list_->topLevelItemCount()) {
      return;
    }
    std::vector<DbColumn> others = columns_;
    DbColumn column{.defaultValue = "~"};
    if (row >= 0) {
      column = others[row];
      others.erase(others.begin() + row);
    }
    const ColumnEdit edit = row >= 0 && row < kFixedColumns ? ColumnEdit::Fixed : ColumnEdit::New;
    const std::optional<DbColumn> changed = AskColumn(column, others, edit, this);
    if (!changed) {
      return;
    }
    if (row >= 0) {
      columns_[row] = *changed;
    } else {
      columns_.push_back(*changed);
    }
    Fill(row >= 0 ? row : int(columns_.size()) - 1);
  }

  // Swaps a user column with its neighbour above (-1) or below (1); no user column goes above the fixed ones.
  void Move(int row, int step) {
    const int other = row + step;
    if (row < kFixedColumns || other < kFixedColumns || other >= int(columns_.size())) {
      return;
    }
    std::swap(columns_[row], columns_[other]);
    Fill(other);
  }

  void Fill(int current) {
    list_->clear();
    for (const DbColumn& column : columns_) {
      list_->addTopLevelItem(new QTreeWidgetItem(
          {QString::fromStdString(column.name), QString::fromStdString(column.displayName), TypeText(column.type)}));
    }
    list_->setCurrentItem(list_->topLevelItem(current));
    // Every text whole in columns of one width, any type's name among them.
    const QFontMetrics metrics = list_->fontMetrics();
    const int padding = 2 * metrics.horizontalAdvance(QLatin1Char('M'));
    int widest = 0;
    for (int section = 0; section < list_->columnCount(); ++section) {
      widest = std::max(widest, list_->header()->sectionSizeHint(section));
      for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        widest = std::max(widest, metrics.horizontalAdvance(list_->topLevelItem(row)->text(section)) + padding);
      }
    }
    for (const TypeEntry& entry : kColumnTypes) {
      widest = std::max(widest, metrics.horizontalAdvance(Tr(entry.text)) + padding);
    }
    list_->setMinimumWidth(list_->columnCount() * widest + 2 * list_->frameWidth() +
                           list_->verticalScrollBar()->sizeHint().width());
    Update();
  }

  int CurrentRow() const { return list_->indexOfTopLevelItem(list_->currentItem()); }

  void Update() {
    const int row = CurrentRow();
    const int count = int(columns_.size());
    edit_->setEnabled(row >= 0);
    remove_->setEnabled(row >= kFixedColumns);
    up_->setEnabled(row > kFixedColumns);
    down_->setEnabled(row >= kFixedColumns && row + 1 < count);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(count > kFixedColumns);
  }

  std::vector<DbColumn> columns_;
  QTreeWidget* list_ = new QTreeWidget;
  QPushButton* edit_ = new QPushButton(Tr("ids_dbmodify"));
  QPushButton* remove_ = new QPushButton(Tr("ids_dbremove"));
  QPushButton* up_ = new QPushButton(Tr("ids_up"));
  QPushButton* down_ = new QPushButton(Tr("ids_down"));
  QDialogButtonBox* buttons_ = nullptr;
};

// Which columns the list shows; at least two stay.
class ShowColumnsDialog : public QDialog {
 public:
  ShowColumnsDialog(const std::vector<DbColumn>& columns, QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr("ids_dbshow"));
    for (const DbColumn& column : columns) {
      auto* item = new QListWidgetItem(QString::fromStdString(column.displayName), list_);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(column.visible ? Qt::Checked : Qt::Unchecked);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    buttons_ = MakeDialogButtons(*this);
    layout->addWidget(buttons_);
    connect(list_, &QListWidget::itemChanged, this, [this] { Update(); });
    Update();
  }

  bool IsShown(int column) const { return list_->item(column)->checkState() == Qt::Checked; }

 private:
  void Update() {
    int shown = 0;
    for (int i = 0; i < list_->count(); ++i) {
      shown += IsShown(i) ? 1 : 0;
    }
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(shown > 1);
  }

  QListWidget* list_ = new QListWidget;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace

std::optional<DbColumn> AskColumn(DbColumn column, std::vector<DbColumn> others, ColumnEdit edit, QWidget* parent,
                                  const std::function<bool(const DbColumn&)>& keep) {
  ColumnDialog dialog(std::move(column), std::move(others), edit, parent, keep);
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.Column();
}

std::optional<std::vector<DbColumn>> AskNewColumns(QWidget* parent) {
  ColumnsDialog dialog(parent);
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.Columns();
}

std::optional<std::vector<bool>> AskShownColumns(const std::vector<DbColumn>& columns, QWidget* parent) {
  ShowColumnsDialog dialog(columns, parent);
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  std::vector<bool> shown;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    shown.push_back(dialog.IsShown(int(i)));
  }
  return shown;
}

}  // namespace skylarq::db
