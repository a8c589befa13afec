#include "viewer/db/database_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>
#include <tuple>

#include "viewer/base/settings.h"
#include "viewer/db/column_dialogs.h"
#include "viewer/db/field_delegate.h"
#include "viewer/db/model/values.h"
#include "viewer/db/options_dialog.h"
#include "viewer/db/session.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/messages.h"

namespace skylarq::db {
namespace {

const Setting<QString> kSearchField{"Db/Findid"};
constexpr int kSearchHistory = 10;
// Pixels: a stored share too small for the list's width still leaves a column that can be grabbed and widened.
constexpr int kNarrowestColumn = 24;

Setting<QString> SearchHistory(int number) { return Setting<QString>(QStringLiteral("Db/Findstr%1").arg(number)); }

bool IsSearchableType(const DbColumn& column) {
  static constexpr ColumnType kTypes[] = {ColumnType::Text,      ColumnType::SmallInt, ColumnType::Int,
                                          ColumnType::BigInt,    ColumnType::Decimal,  ColumnType::Double,
                                          ColumnType::Timestamp, ColumnType::Date};
  return column.name != "CIMAGE" && std::ranges::find(kTypes, column.type) != std::end(kTypes);
}

// A cell as a spreadsheet reads it back: one that holds a tab or a line break, or starts with a quote, goes in quotes
// with its own quotes doubled, so that it stays one cell of its row.
QString CopiedCell(QString text) {
  static const QRegularExpression kSpecial(QStringLiteral("[\\t\\r\\n]"));
  if (!text.startsWith('"') && !text.contains(kSpecial)) {
    return text;
  }
  return '"' + text.replace('"', QStringLiteral("\"\"")) + '"';
}

}  // namespace

DatabaseWindow::DatabaseWindow(std::shared_ptr<Session> session, SpanMemory lastSpan)
    : DocumentWindow(WindowKind::Database),
      session_(std::move(session)),
      lastSpan_(std::move(lastSpan)),
      model_(session_) {
  setWindowTitle(Tr("ids_db"));
  field_->setObjectName("searchField");
  text_->setObjectName("searchText");
  goTo_->setObjectName("goTo");
  // The bar under the list: its commands as icons, and each control with its tool tip.
  auto* bar = new QToolBar;
  bar->setIconSize(kToolIconSize);
  const auto addTipped = [bar](QWidget* widget, const char* tip) {
    widget->setToolTip(Tr(tip));
    bar->addWidget(widget);
  };
  const struct {
    const char* icon;
    const char* text;
    std::function<long long()> page;
    QAction** action;
  } paging[] = {
      {"first", "ids_firp", [] { return 0LL; }, &first_},
      {"previous", "ids_prevp", [this] { return model_.Page() - 1; }, &previous_},
      {"next", "ids_nextp", [this] { return model_.Page() + 1; }, &next_},
      {"last", "ids_lasp", [this] { return model_.Pages() - 1; }, &last_},
  };
  for (const auto& entry : paging) {
    QAction* action = bar->addAction(Icon(entry.icon), Tr(entry.text));
    action->setToolTip(Tr(entry.text));
    connect(action, &QAction::triggered, this, [this, page = entry.page] { Go(page()); });
    *entry.action = action;
  }
  bar->addSeparator();
  addTipped(new QLabel(Tr("ids_goto") + ' '), "ids_goto");
  goTo_->setValidator(new QIntValidator(1, std::numeric_limits<int>::max(), goTo_));
  goTo_->setMaximumWidth(80);
  addTipped(goTo_, "ids_goto");
  connect(goTo_, &QLineEdit::returnPressed, this, [this] {
    const std::optional<std::int64_t> page = ParseInteger(goTo_->text().toStdString());
    if (page && *page >= 1 && *page - 1 != model_.Page() && *page <= model_.Pages()) {
      Go(*page - 1);
    }
  });
  bar->addSeparator();
  addTipped(new QLabel(Tr("ids_find") + ' '), "ids_find");
  FillFields();
  // Columns are added and renamed while the window is open: the list keeps fitting their names.
  field_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  addTipped(field_, "ids_find");
  text_->setEditable(true);
  text_->setInsertPolicy(QComboBox::NoInsert);
  // An earlier search that begins as the text typed must not take its place: "5" is not "5;10".
  text_->setCompleter(nullptr);
  text_->setMinimumWidth(160);
  text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  for (int number = 0; number < kSearchHistory; ++number) {
    if (const QString entry = SearchHistory(number).Get(); !entry.isEmpty() && text_->findText(entry) < 0) {
      text_->addItem(entry);
    }
  }
  text_->setCurrentText({});
  addTipped(text_, "ids_find");
  connect(text_->lineEdit(), &QLineEdit::returnPressed, this, [this] { Find(); });
  // Return is taken here: the line edit passes it on to the box, which hands it back, and a text of the list would be
  // activated as well, so the search would run two or three times. An earlier search picked from the open list runs
  // at once.
  text_->lineEdit()->installEventFilter(this);
  text_->view()->installEventFilter(this);
  connect(text_, &QComboBox::activated, this, [this] {
    if (std::exchange(picking_, false)) Find();
  });
  connect(field_, &QComboBox::activated, this, [this] { Find(); });
  bar->addSeparator();
  addTipped(new QLabel(Tr("ids_timer") + ": "), "ids_timer");
  const QDate today = QDate::currentDate();
  const auto [from, to] =
      lastSpan_->value_or(std::pair{QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))});
  from_->setDateTime(from);
  to_->setDateTime(to);
  for (QDateTimeEdit* edit : {from_, to_}) {
    edit->setDisplayFormat(DateFormat(true));
    edit->setCalendarPopup(true);
    addTipped(edit, "ids_timer");
    // The fields end their editing whenever they lose the focus; only a changed span reads the records again.
    connect(edit, &QDateTimeEdit::editingFinished, this, [this] {
      if (std::tie(search_.spanFrom, search_.spanTo, search_.spanToExcluded) != Span()) Go(0);
    });
  }
  bar->addSeparator();
  QAction* options = bar->addAction(Icon("preferences"), Tr("ids_options"));
  options->setToolTip(Tr("ids_options"));
  connect(options, &QAction::triggered, this, [this] {
    if (showOptions) {
      showOptions();
    }
  });
  auto* table = new QTableView;
  table->setModel(&model_);
  delegate_ = new FieldDelegate(model_, table);
  table->setItemDelegate(delegate_);
  // A click on a field edits it (see EditOnPress); F2 edits the current one.
  table->setEditTriggers(QAbstractItemView::EditKeyPressed);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  QHeaderView* header = table->horizontalHeader();
  header->setSectionsMovable(true);
  header->setSortIndicatorShown(true);
  header->setSortIndicator(0, Qt::AscendingOrder);
  connect(header, &QHeaderView::sectionClicked, this, [this, header](int section) {
    // A click on the sorted column turns its direction; a click on another sorts by it, rising. Lists of image
    // ids and file cells have no order worth keeping.
    const std::string& name = session_->columns[section].name;
    if (name == "CIMAGE" || session_->columns[section].type == ColumnType::File) {
      header->setSortIndicator(header->sortIndicatorSection(), header->sortIndicatorOrder());
      return;
    }
    order_.descending = order_.column == name && !order_.descending;
    order_.column = name;
    header->setSortIndicator(section, order_.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The records in their new order are read from the top.
    Go(0);
  });
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header, &QHeaderView::customContextMenuRequested, this,
          [this, header](QPoint point) { ColumnMenu(header->logicalIndexAt(point), header->mapToGlobal(point)); });
  connect(header, &QHeaderView::sectionMoved, this, [this] {
    if (!placing_) {
      SaveOrder();
    }
  });
  // A drag of a border resizes many times; the widths are stored once it rests.
  saveWidths_->setSingleShot(true);
  saveWidths_->setInterval(500);
  connect(saveWidths_, &QTimer::timeout, this, [this] { WhenIdle(*saveWidths_, [this] { SaveWidths(); }); });
  connect(header, &QHeaderView::sectionResized, this, [this] {
    if (!placing_) {
      saveWidths_->start();
    }
  });
  connect(table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { Open(index); });
  table_ = table;
  const struct {
    const char* text;
    void (DatabaseWindow::*run)();
    QAction** action;
  } commands[] = {
      {"ids_dbopenfile", &DatabaseWindow::OpenCellFile, &openFile_},
      {"ids_dbsavefileas", &DatabaseWindow::SaveCellFile, &saveFile_},
      {"ids_dbdeletefile", &DatabaseWindow::DeleteCellFile, &deleteFile_},
      {"ids_dbmodifyfile", &DatabaseWindow::ReplaceCellFile, &replaceFile_},
      {"ids_dbopenimage", &DatabaseWindow::OpenRecordImages, &openImage_},
      {"ids_dbcopy", &DatabaseWindow::CopySelected, &copy_},
      {"ids_dbdelete", &DatabaseWindow::DeleteUnlessEditing, &delete_},
      {"ids_dbselectall", &DatabaseWindow::SelectAll, &selectAll_},
      {"ids_dbselectnone", &DatabaseWindow::SelectNone, &selectNone_},
      {"ids_refresh", &DatabaseWindow::Refresh, &refresh_},
  };
  for (const auto& command : commands) {
    auto* action = new QAction(Tr(command.text), table);
    connect(action, &QAction::triggered, this, [this, run = command.run] { (this->*run)(); });
    table->addAction(action);
    *command.action = action;
  }
  // Delete and F5 act wherever the focus is in this window; a text box being typed in keeps Delete for its text.
  // F5 of the other windows is theirs.
  delete_->setShortcut(QKeySequence::Delete);
  refresh_->setShortcut(QKeySequence::Refresh);
  for (QAction* action : {delete_, refresh_}) {
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
  }
  table->viewport()->installEventFilter(this);
  reread_->setSingleShot(true);
  reread_->setInterval(0);
  connect(reread_, &QTimer::timeout, this, [this] {
    WhenIdle(*reread_, [this] {
      if (RowsShown() > 0 && RowsShown() != model_.RowsPerPage()) {
        Go(model_.Page());
      }
    });
  });
  firstPage_->setSingleShot(true);
  firstPage_->setInterval(0);
  connect(firstPage_, &QTimer::timeout, this, [this] { WhenIdle(*firstPage_, [this] { Go(0); }); });
  table->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table, &QTableView::customContextMenuRequested, this, [this](QPoint point) { RecordMenu(point); });
  connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateCommands(); });
  UpdateCommands();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table, 1);
  layout->addWidget(bar);
  ShowColumns();
}

void DatabaseWindow::ColumnMenu(int section, QPoint where) {
  QMenu menu;
  const bool user = section >= kFixedColumns;
  const auto shown = std::ranges::count_if(session_->columns, &DbColumn::visible);
  // At least two columns stay shown.
  menu.addAction(Tr("ids_dbhidecolumn"), this, [this, section] { HideColumn(section); })
      ->setEnabled(section >= 0 && shown > 2);
  menu.addAction(Tr("ids_dbshowcolumns"), this, [this] { ChooseShown(); });
  menu.addAction(Tr("ids_dbmodifycolumn"), this, [this, section] { ModifyColumn(section); })->setEnabled(section >= 0);
  menu.addAction(Tr("ids_dbaddcolumn"), this, [this] { AddColumn(); });
  menu.addAction(Tr("ids_dbdeletecolumn"), this, [this, section] { DeleteColumn(section); })->setEnabled(user);
  menu.exec(where);
}

// The dialogs of these commands belong to the main window: this one may close while they are open, as when the
// program is told to end, and nothing of it is used then. A column is written before its dialog closes, so that one
// that the database refuses keeps what the user entered for another try.

void DatabaseWindow::AddColumn() {
  const QPointer<DatabaseWindow> self(this);
  const Dialect& dialect = session_->repository->GetDialect();
  AskColumn(DbColumn{.defaultValue = "~"}, session_->columns, ColumnEdit::New, window(), [&](const DbColumn& column) {
    if (!self) {
      return true;
    }
    bool rowLeft = false;
    const bool added = ChangeColumns(
        [&](Session& session) { session.repository->AddColumn(column, int(session.columns.size()), &rowLeft); },
        Fields::KeepListed);
    // A row left without its column shows nowhere in the window, and refuses the name to the next try.
    if (rowLeft) {
      ShowWarning(Tr("ids_dbcolumnrowleft", QString::fromStdString(column.name),
                     QString::fromStdString(FoldName(dialect, column.name))));
    }
    return added;
  });
}

void DatabaseWindow::ModifyColumn(int section) {
  if (section < 0) {
    return;
  }
  std::vector<DbColumn> others = session_->columns;
  others.erase(others.begin() + section);
  const DbColumn before = session_->columns[section];
  const QPointer<DatabaseWindow> self(this);
  AskColumn(before, others, section < kFixedColumns ? ColumnEdit::Fixed : ColumnEdit::Stored, window(),
            [&](const DbColumn& after) {
              return !self ||
                     ChangeColumns(
                         [&](Session& session) { session.repository->ModifyColumn(before, after, before.order); },
                         Fields::KeepListed);
            });
}

void DatabaseWindow::DeleteColumn(int section) {
  if (section < kFixedColumns) {
    return;
  }
  const QPointer<DatabaseWindow> self(this);
  // A column's values cannot be had back once it is gone.
  if (!ConfirmIrreversible(Tr("ids_dbdelc")) || !self) {
    return;
  }
  const DbColumn column = session_->columns[section];
  ChangeColumns([&](Session& session) { session.repository->DeleteColumn(column); });
}

void DatabaseWindow::HideColumn(int section) {
  if (section < 0 || !session_->columns[section].visible) {
    return;
  }
  DbColumn column = session_->columns[section];
  column.visible = false;
  ChangeColumns([&](Session& session) { session.repository->SaveColumn(column, column.order); }, Fields::KeepListed);
}

void DatabaseWindow::ChooseShown() {
  const QPointer<DatabaseWindow> self(this);
  const std::optional<std::vector<bool>> shown = AskShownColumns(session_->columns, window());
  if (!shown || !self) {
    return;
  }
  ChangeColumns(
      [&shown](Session& session) {
        for (std::size_t i = 0; i < session.columns.size(); ++i) {
          DbColumn column = session.columns[i];
          if (column.visible != (*shown)[i]) {
            column.visible = (*shown)[i];
            session.repository->SaveColumn(column, column.order);
          }
        }
      },
      Fields::KeepListed);
}

bool DatabaseWindow::event(QEvent* event) {
  // A field typed in a cell may be written while the window closes, as when the program is told to end: the list goes
  // on with its editor after the write, so the window goes only then.
  if (event->type() == QEvent::DeferredDelete && delegate_->Writing()) {
    delegate_->DeleteAfterWrite(*this);
    return true;
  }
  // Nor does it go while the order of its columns is written, within the header's drag.
  if (event->type() == QEvent::DeferredDelete && ordering_) {
    goAfterOrdering_ = true;
    return true;
  }
  return DocumentWindow::event(event);
}

void DatabaseWindow::SaveWidths() {
  const int whole = table_->viewport()->width();
  if (whole <= 0) {
    return;
  }
  QHeaderView* header = table_->horizontalHeader();
  std::vector<DbColumn> changed;
  for (std::size_t i = 0; i < session_->columns.size(); ++i) {
    DbColumn& column = session_->columns[i];
    if (header->isSectionHidden(int(i))) {
      continue;
    }
    const std::int64_t width = std::int64_t{header->sectionSize(int(i))} * kWholeWidth / whole;
    if (std::abs(width - column.width) * whole >= kWholeWidth) {
      column.width = width;
      changed.push_back(column);
    }
  }
  // The window may close while the statements run, as when the program is told to end, and the database be
  // disconnected: the session is kept until they are over.
  RunStatements(this, "ids_dbwriting", [session = session_, &changed] {
    for (const DbColumn& column : changed) {
      session->repository->SaveColumn(column, column.order);
    }
  });
}

bool DatabaseWindow::QueryClose(SavePrompt /*prompt*/) {
  // While other statements run, the connection cannot take these; the width is lost then.
  if (saveWidths_->isActive() && !StatementsRunning()) {
    saveWidths_->stop();
    SaveWidths();
  }
  return true;
}

void DatabaseWindow::SaveOrder() {
  QHeaderView* header = table_->horizontalHeader();
  std::vector<DbColumn> columns = session_->columns;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    columns[i].order = header->visualIndex(int(i));
  }
  // The window may close while the statements run, as when the program is told to end. The header goes on with itself
  // after it tells of the move, so the window goes only once they are over (see event).
  bool saved = false;
  {
    const QScopedValueRollback ordering(ordering_, true);
    saved = RunStatements(this, "ids_dbwriting", [&] { session_->repository->SaveOrder(columns); });
  }
  if (saved) {
    session_->columns = std::move(columns);
  } else if (!goAfterOrdering_) {
    // An order the database refused is not kept: the header shows the stored one again. A width dragged meanwhile is
    // the user's, and is stored once it rests.
    PlaceColumns();
  }
  if (goAfterOrdering_) {
    DeleteHeldBack(*this);
  }
}

std::vector<std::int64_t> DatabaseWindow::SelectedRecords() const {
  QModelIndexList rows = table_->selectionModel()->selectedRows();
  std::ranges::sort(rows, {}, &QModelIndex::row);
  std::vector<std::int64_t> records;
  for (const QModelIndex& row : rows) {
    records.push_back(row.data().toLongLong());
  }
  return records;
}

void DatabaseWindow::DeleteUnlessEditing() {
  // Delete pressed in an open cell editor or over a popup list is theirs, not a request to delete the records.
  const QWidget* focus = QApplication::focusWidget();
  if ((focus && table_->viewport()->isAncestorOf(focus)) || QApplication::activePopupWidget()) return;
  DeleteSelected();
}

void DatabaseWindow::DeleteSelected() {
  if (const std::vector<std::int64_t> records = SelectedRecords(); !records.empty() && deleteRecords) {
    // A copy: the window may close while the deletion is asked about, and its members with it.
    const auto remove = deleteRecords;
    remove(records);
  }
}

void DatabaseWindow::CopySelected() {
  QModelIndexList rows = table_->selectionModel()->selectedRows();
  if (rows.isEmpty()) {
    return;
  }
  std::ranges::sort(rows, {}, &QModelIndex::row);
  const QHeaderView* header = table_->horizontalHeader();
  QStringList lines;
  for (const QModelIndex& row : rows) {
    QStringList cells;
    for (int place = 0; place < header->count(); ++place) {
      if (const int column = header->logicalIndex(place); !header->isSectionHidden(column)) {
        cells << CopiedCell(model_.index(row.row(), column).data().toString());
      }
    }
    lines << cells.join('\t');
  }
  QGuiApplication::clipboard()->setText(lines.join('\n') + '\n');
}

void DatabaseWindow::UpdateCommands() {
  const QModelIndex cell = ContextCell();
  const bool file = CellFile(cell).has_value();
  const qsizetype selected = table_->selectionModel()->selectedRows().size();
  for (QAction* action : {openFile_, saveFile_, deleteFile_}) {
    action->setEnabled(file);
  }
  replaceFile_->setEnabled(IsFileCell(cell));
  openImage_->setEnabled(selected == 1 && cell.isValid() &&
                         !model_.index(cell.row(), kImagesColumn).data(Qt::EditRole).toString().isEmpty());
  for (QAction* action : {copy_, delete_, selectNone_}) {
    action->setEnabled(selected > 0);
  }
}

void DatabaseWindow::RecordMenu(QPoint point) {
  const QModelIndex cell = table_->indexAt(point);
  if (!cell.isValid()) {
    return;
  }
  context_ = cell;
  UpdateCommands();
  QMenu menu(this);
  if (IsFileCell(cell)) {
    menu.addActions({openFile_, saveFile_, deleteFile_, replaceFile_, openImage_, copy_});
  } else {
    menu.addActions({openImage_, copy_, delete_});
  }
  menu.addSeparator();
  menu.addAction(refresh_);
  menu.exec(table_->viewport()->mapToGlobal(point));
  // The commands ran from the menu: the next ones act on the current cell again.
  QTimer::singleShot(0, this, [this] {
    context_ = QPersistentModelIndex();
    UpdateCommands();
  });
}

bool DatabaseWindow::CanEdit(Edit edit) const {
  switch (edit) {
    case Edit::SelectAll: return true;
    case Edit::Copy:
    case Edit::Delete:
    case Edit::SelectNone: return table_->selectionModel()->hasSelection();
    case Edit::Cut:
    case Edit::Paste: return false;
  }
  return false;
}

void DatabaseWindow::RunEdit(Edit edit) {
  static constexpr std::pair<Edit, void (DatabaseWindow::*)()> kEdits[] = {
      {Edit::SelectAll, &DatabaseWindow::SelectAll},
      {Edit::SelectNone, &DatabaseWindow::SelectNone},
      {Edit::Copy, &DatabaseWindow::CopySelected},
      {Edit::Delete, &DatabaseWindow::DeleteSelected},
  };
  for (const auto& [which, run] : kEdits) {
    if (which == edit) {
      (this->*run)();
    }
  }
}

void DatabaseWindow::SearchModeChanged() {
  if (!search_.text.empty()) {
    text_->setCurrentText({});
    Find();
  } else {
    Refresh();
  }
}

void DatabaseWindow::Find() {
  const QString text = text_->currentText().trimmed();
  if (!text.isEmpty()) {
    RememberSearch(text);
  }
  if (field_->currentIndex() < 0) {
    return;
  }
  const DbColumn& column = session_->columns[field_->currentData().toInt()];
  // The search shown taken again leaves the page the user went to; one refused is told again.
  if (column.name == search_.field && text.toStdString() == search_.text && shownSearch_) {
    return;
  }
  kSearchField.Set(QString::fromStdString(column.name));
  search_.field = column.name;
  // Another field with no text to look for selects what was shown already.
  const bool searched = !search_.text.empty();
  search_.text = text.toStdString();
  if (searched || !search_.text.empty()) {
    Go(0);
  }
}

void DatabaseWindow::ShowFirstPage() {
  if (StatementsRunning()) {
    firstPage_->start();
  } else {
    Go(0);
  }
}

void DatabaseWindow::Go(long long page) {
  CommitEdit();
  // The span is typed in the format the fields are shown in, which the options may have changed meanwhile.
  for (QDateTimeEdit* edit : {from_, to_}) {
    if (const QString format = DateFormat(true); edit->displayFormat() != format) edit->setDisplayFormat(format);
  }
  search_.mode = kSearchMode.Get() == 1 ? SearchMode::Like : SearchMode::Simple;
  search_.dateOrder = DateOrderOf(kDateFormat.Get());
  std::tie(search_.spanFrom, search_.spanTo, search_.spanToExcluded) = Span();
  // The window may close while a refused search or a failed read is shown, as when the program is told to end.
  const QPointer<DatabaseWindow> self(this);
  const bool shown = model_.Show(page, std::max(1, RowsShown()), search_, order_, this);
  if (!self) {
    return;
  }
  shownSearch_ = shown;
  // The page shown, from which the user types another.
  goTo_->setText(QString::number(model_.Page() + 1));
  const QString total =
      model_.Matches() == model_.Total()
          ? QStringLiteral("%1: %2").arg(Tr("ids_total")).arg(model_.Matches())
          : QStringLiteral("%1: %2/%3").arg(Tr("ids_total")).arg(model_.Matches()).arg(model_.Total());
  // No match makes no page, and the first of none is not shown as page 1.
  const QString pages = QStringLiteral("%1: %2/%3")
                            .arg(Tr("ids_page"))
                            .arg(std::min(model_.Page() + 1, model_.Pages()))
                            .arg(model_.Pages());
  SetStatus(StatusField::RecordCount, total);
  SetStatus(StatusField::Page, pages);
  first_->setEnabled(model_.Page() > 0);
  previous_->setEnabled(model_.Page() > 0);
  next_->setEnabled(model_.Page() + 1 < model_.Pages());
  last_->setEnabled(model_.Page() + 1 < model_.Pages());
}

std::tuple<SqlTime, SqlTime, bool> DatabaseWindow::Span() const {
  // A span that ends at the last second of a day takes the whole of that second, which a server counts in fractions,
  // and nothing of the next day.
  QDateTime to = to_->dateTime();
  const bool toExcluded = to.time() == QTime(23, 59, 59);
  if (toExcluded) {
    to = QDateTime(to.date().addDays(1), QTime(0, 0));
  }
  return {SqlTime{from_->dateTime().toString(SqlTimeFormat(ColumnType::Timestamp)).toStdString()},
          SqlTime{to.toString(SqlTimeFormat(ColumnType::Timestamp)).toStdString()}, toExcluded};
}

void DatabaseWindow::RememberSearch(const QString& text) {
  QStringList history{text};
  for (int number = 0; number < kSearchHistory; ++number) {
    const QString entry = SearchHistory(number).Get();
    if (!entry.isEmpty() && !history.contains(entry)) {
      history << entry;
    }
  }
  for (int number = 0; number < kSearchHistory; ++number) {
    SearchHistory(number).Set(history.value(number));
  }
  if (text_->findText(text) < 0) {
    text_->insertItem(0, text);
    if (text_->count() > kSearchHistory) {
      text_->removeItem(text_->count() - 1);
    }
  }
  text_->setCurrentText(text);
}

bool DatabaseWindow::ChangeColumns(const std::function<void(Session&)>& change, Fields fields) {
  CommitEdit();
  std::vector<std::string> listed;
  for (int i = 0; fields == Fields::KeepListed && i < field_->count(); ++i) {
    listed.push_back(session_->columns[field_->itemData(i).toInt()].name);
  }
  // The window may close while the statements run or a failure is shown, as when the program is told to end, and
  // the database be disconnected. The session is kept until they are over, and the columns are read again all the
  // same, so that the next window of this session shows them.
  const QPointer<DatabaseWindow> self(this);
  const std::shared_ptr<Session> session = session_;
  const bool written = RunStatements(this, "ids_dbwriting", [&] { change(*session); });
  std::vector<DbColumn> columns;
  if (!RunStatements(self, "ids_dbreading", [&] { columns = session->repository->LoadColumns(); })) {
    return written;
  }
  if (!self) {
    session->columns = std::move(columns);
    return written;
  }
  model_.Clear();
  session_->columns = std::move(columns);
  // A column hidden or deleted no longer orders the records: they go back to the order of their ids.
  const auto sorted = std::ranges::find(session_->columns, order_.column, &DbColumn::name);
  if (sorted == session_->columns.end() || !sorted->visible) {
    order_ = {};
    table_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  } else {
    table_->horizontalHeader()->setSortIndicator(int(sorted - session_->columns.begin()),
                                                 order_.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
  FillFields(listed);
  ShowColumns();
  Go(model_.Page());
  return written;
}

void DatabaseWindow::FillFields(const std::vector<std::string>& keep) {
  field_->clear();
  for (std::size_t i = 0; i < session_->columns.size(); ++i) {
    const DbColumn& column = session_->columns[i];
    if (IsSearchableType(column) && (column.visible || std::ranges::find(keep, column.name) != keep.end())) {
      field_->addItem(QString::fromStdString(column.displayName), int(i));
    }
  }
  const std::string chosen = search_.field.empty() ? kSearchField.Get().toStdString() : search_.field;
  // The field searched last, or the first one.
  field_->setCurrentIndex(field_->count() > 0 ? 0 : -1);
  for (int i = 0; i < field_->count(); ++i) {
    if (session_->columns[field_->itemData(i).toInt()].name == chosen) {
      field_->setCurrentIndex(i);
    }
  }
}

void DatabaseWindow::ShowColumns() {
  PlaceColumns();
  ApplyWidths();
}

void DatabaseWindow::PlaceColumns() {
  QHeaderView* header = table_->horizontalHeader();
  std::vector<int> byOrder(session_->columns.size());
  std::iota(byOrder.begin(), byOrder.end(), 0);
  std::ranges::stable_sort(byOrder, {}, [this](int c) { return session_->columns[c].order; });
  placing_ = true;
  for (int place = 0; place < int(byOrder.size()); ++place) {
    const DbColumn& column = session_->columns[byOrder[place]];
    header->moveSection(header->visualIndex(byOrder[place]), place);
    table_->setColumnHidden(byOrder[place], !column.visible);
  }
  placing_ = false;
}

void DatabaseWindow::ApplyWidths() {
  const int whole = table_->viewport()->width();
  if (whole <= 0) {
    return;
  }
  placing_ = true;
  for (std::size_t i = 0; i < session_->columns.size(); ++i) {
    if (const std::int64_t width = session_->columns[i].width; width > 0) {
      table_->horizontalHeader()->resizeSection(int(i), std::max(kNarrowestColumn, int(width * whole / kWholeWidth)));
    }
  }
  placing_ = false;
}

void DatabaseWindow::showEvent(QShowEvent* event) {
  DocumentWindow::showEvent(event);
  // The widths are shares of the list's width, known once it is shown.
  if (!shown_) {
    shown_ = true;
    QTimer::singleShot(0, this, [this] { ShowColumns(); });
  }
}

void DatabaseWindow::WhenIdle(QTimer& timer, const std::function<void()>& work) {
  if (!isVisible()) {
    return;
  }
  if (StatementsRunning()) {
    timer.start();
  } else {
    work();
  }
}

void DatabaseWindow::CommitEdit() {
  const QModelIndex cell = delegate_->Edited();
  const QPointer<QWidget> editor = cell.isValid() ? table_->indexWidget(cell) : nullptr;
  if (!editor) {
    return;
  }
  emit delegate_->commitData(editor);
  if (editor) {
    emit delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

int DatabaseWindow::RowsShown() const {
  return table_->viewport()->height() / std::max(1, table_->verticalHeader()->defaultSectionSize());
}

bool DatabaseWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == text_->lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Find();
      return true;
    }
  }
  if (watched == text_->view() && event->type() == QEvent::Show) picking_ = true;
  // The list hides before it activates what was picked, so it forgets the pick only afterwards.
  if (watched == text_->view() && event->type() == QEvent::Hide) {
    QTimer::singleShot(0, this, [this] { picking_ = false; });
  }
  if (event->type() == QEvent::MouseButtonPress && watched == table_->viewport() &&
      EditOnPress(*static_cast<QMouseEvent*>(event))) {
    return true;
  }
  // The columns keep their shares of the list's width; a width the user has just dragged is kept until it is stored.
  if (event->type() == QEvent::Resize && watched == table_->viewport() && !saveWidths_->isActive()) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    if (resize->size().width() != resize->oldSize().width()) {
      ApplyWidths();
    }
  }
  if (event->type() == QEvent::Resize && watched == table_->viewport() && isVisible() && model_.RowsPerPage() > 0 &&
      RowsShown() > 0 && RowsShown() != model_.RowsPerPage() && model_.Page() < model_.Pages()) {
    // Not within the resize: the reading shows its progress, and a drag resizes many times.
    reread_->start();
  }
  return DocumentWindow::eventFilter(watched, event);
}

bool DatabaseWindow::EditOnPress(const QMouseEvent& press) {
  // Ctrl and Shift pick rows as in any list; the fixed columns and file cells select as usual.
  const QPersistentModelIndex cell = table_->indexAt(press.position().toPoint());
  if (press.button() != Qt::LeftButton || (press.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) ||
      !(model_.flags(cell) & Qt::ItemIsEditable)) {
    return false;
  }
  // The cell becomes the current one without a change of the selection, which closes an open editor and writes it.
  table_->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
  if (cell.isValid()) {
    table_->edit(cell);
  }
  return true;
}

void DatabaseWindow::Open(const QModelIndex& index) {
  // A file cell may hold any kind of file, which a picture window could not show.
  if (IsFileCell(index)) {
    OpenFileOfCell(index);
    return;
  }
  if (!index.isValid() || !openImages) {
    return;
  }
  std::vector<std::string> ids;
  const std::string images = model_.index(index.row(), kImagesColumn).data(Qt::EditRole).toString().toStdString();
  for (const std::string_view id : SplitText(images, ";")) {
    if (!id.empty()) {
      ids.emplace_back(id);
    }
  }
  if (!ids.empty()) {
    // A copy: the window may close while the pictures are read or a failure is shown, and its members with it.
    const auto open = openImages;
    open(ids);
  }
}

}  // namespace skylarq::db
