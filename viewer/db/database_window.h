#pragma once

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "viewer/db/page_model.h"
#include "viewer/view/document_window.h"
#include "viewer/view/edit_target.h"

namespace skylarq::db {

class FieldDelegate;

// The time span of the last database window closed, which the next one starts with; kept for this run only.
using SpanMemory = std::shared_ptr<std::optional<std::pair<QDateTime, QDateTime>>>;

// The records of the open database, a page at a time, with their search, their order and their commands.
class DatabaseWindow : public DocumentWindow, public EditTarget {
 public:
  // The window keeps its session: one closed may wait for a write to end, and the database may be disconnected
  // meanwhile.
  DatabaseWindow(std::shared_ptr<Session> session, SpanMemory lastSpan);

  // The next database window of this run starts with the span this one had.
  ~DatabaseWindow() override { *lastSpan_ = std::pair{from_->dateTime(), to_->dateTime()}; }

  // The commands on the columns, for the column under the pointer (-1 for none).
  void ColumnMenu(int section, QPoint where);
  void AddColumn();
  void ModifyColumn(int section);
  void DeleteColumn(int section);
  void HideColumn(int section);
  void ChooseShown();

  // Stores each column's width as millionths of the list's width.
  void SaveWidths();

  // A width dragged just now is stored before the window goes.
  bool QueryClose(SavePrompt prompt) override;

  // Stores where each column stands in the list.
  void SaveOrder();

  // The ids of the selected records, in the order of the list.
  std::vector<std::int64_t> SelectedRecords() const;
  void DeleteSelected();
  // The Delete command: asks to delete the selected records unless a cell editor or a popup list has the key.
  void DeleteUnlessEditing();
  void SelectAll() { table_->selectAll(); }
  void SelectNone() { table_->clearSelection(); }

  // The selected records as the list shows them: a line each, the shown columns in their places, split by tabs.
  void CopySelected();

  // The cell the commands of the record menu act on: the one right-clicked, else the current one.
  QModelIndex ContextCell() const { return context_.isValid() ? QModelIndex(context_) : table_->currentIndex(); }

  bool IsFileCell(const QModelIndex& cell) const;

  // The stored file behind a cell of a file column, when it holds one.
  std::optional<FileCell> CellFile(const QModelIndex& cell) const;

  // Enables the record commands for the context cell and the selection.
  void UpdateCommands();

  // A file cell's menu offers its file's commands; any other cell's, the record's.
  void RecordMenu(QPoint point);
  void OpenRecordImages() { Open(model_.index(ContextCell().row(), 0)); }

  // The blob of a file cell, read under progress; nothing when the cell or its blob row is empty.
  std::optional<StoredFile> ReadCellFile(const QModelIndex& cell);

  // Writes a file cell's file into a folder of its own and opens it with the program the desktop has for it.
  void OpenCellFile();
  void SaveCellFile();
  void DeleteCellFile();

  // Puts a file the user chooses into a file cell, in place of the one it held.
  void ReplaceCellFile();

  // Runs a change of a file cell's record on the repository it is given, as the window may go meanwhile; the record
  // is gone when it says false. Then shows the page again.
  void ChangeCellFile(const QModelIndex& cell,
                      const std::function<bool(Repository&, std::int64_t, const DbColumn&)>& change);
  bool CanEdit(Edit edit) const override;
  void RunEdit(Edit edit) override;

  // Opens the images behind a cell: a file cell's file, or the record's images.
  std::function<void(const std::vector<std::string>& ids)> openImages;
  // Shows the database options.
  std::function<void()> showOptions;
  // Deletes the records with these ids, after asking.
  std::function<void(const std::vector<std::int64_t>& records)> deleteRecords;

  // Reads the page shown again, after a change of the records.
  void Refresh() { Go(model_.Page()); }

  // A pattern typed for one search mode means something else in the other: it goes.
  void SearchModeChanged();

  // Takes the chosen field and typed text as the search, and shows its first page.
  void Find();
  void Go(long long page);
  // Shows the first page, once no statements run: a window closed while it writes may still run them on this
  // window's connection, which takes one piece of work at a time.
  void ShowFirstPage();

 private:
  // The time span of the two fields as the records are searched with it.
  /// The pickers' span: its first moment, its last or the first after it, and which of the two.
  std::tuple<SqlTime, SqlTime, bool> Span() const;

  // The newest search text first; ten are kept.
  void RememberSearch(const QString& text);

  // Runs a change of the columns on the session it is given, as the window may go meanwhile, then reads them again
  // and shows the list as they now are. A change of which columns are shown leaves the fields to search by as they
  // were, a hidden one too, so that the field of the search that runs is still the one chosen. Whether the change
  // was written.
  enum class Fields { Refill, KeepListed };
  bool ChangeColumns(const std::function<void(Session&)>& change, Fields fields = Fields::Refill);
  // The fields that can be searched, and the names of hidden ones that stay listed.
  void FillFields(const std::vector<std::string>& keep = {});

  // Hides the hidden columns and puts each in its stored place, with its share of the list's width.
  void ShowColumns();
  // The same without the widths.
  void PlaceColumns();
  void ApplyWidths();
  void showEvent(QShowEvent* event) override;

  // The timers fire while other statements wait for their progress to end: those go first, and the timer again.
  // A window closed has lost its connection and does nothing.
  void WhenIdle(QTimer& timer, const std::function<void()>& work);

  // The rows the list shows whole, which make a page.
  int RowsShown() const;

  // Writes what a cell's open editor holds and closes it, as leaving it does: the records read again would close it
  // and drop what the user typed.
  void CommitEdit();

  // A page holds as many records as the list can show: when that changes, the page is read again.
  bool eventFilter(QObject* watched, QEvent* event) override;

  // A window closed while a field typed in a cell, or the order of the columns, is written goes once the write is over.
  bool event(QEvent* event) override;

  // A click on a field opens its editor at once and is taken; true when it was.
  bool EditOnPress(const QMouseEvent& press);

  // A file cell opens its file with the desktop's program for it, any other cell the record's images.
  void Open(const QModelIndex& index);
  void OpenFileOfCell(const QModelIndex& cell);
  std::shared_ptr<Session> session_;
  SpanMemory lastSpan_;
  QTableView* table_ = nullptr;
  FieldDelegate* delegate_ = nullptr;
  QPersistentModelIndex context_;  // the cell right-clicked while its menu is up
  QAction* openFile_ = nullptr;
  QAction* saveFile_ = nullptr;
  QAction* deleteFile_ = nullptr;
  QAction* replaceFile_ = nullptr;
  QAction* openImage_ = nullptr;
  QAction* copy_ = nullptr;
  QAction* delete_ = nullptr;
  QAction* selectAll_ = nullptr;
  QAction* selectNone_ = nullptr;
  QAction* refresh_ = nullptr;
  QTimer* saveWidths_ = new QTimer(this);
  QTimer* reread_ = new QTimer(this);
  QTimer* firstPage_ = new QTimer(this);
  bool placing_ = false;          // while the stored places and widths are applied, which stores nothing
  bool ordering_ = false;         // while the order of the columns is written
  bool goAfterOrdering_ = false;  // the window was closed meanwhile
  bool shown_ = false;
  bool picking_ = false;      // the list of earlier searches is open: what is activated next is picked there
  bool shownSearch_ = false;  // the records of the search held were read, not refused
  PageModel model_;
  Search search_;
  db::Order order_;
  QLineEdit* goTo_ = new QLineEdit;
  QComboBox* field_ = new QComboBox;
  QComboBox* text_ = new QComboBox;
  QDateTimeEdit* from_ = new QDateTimeEdit;
  QDateTimeEdit* to_ = new QDateTimeEdit;
  QAction* first_ = nullptr;
  QAction* previous_ = nullptr;
  QAction* next_ = nullptr;
  QAction* last_ = nullptr;
};

}  // namespace skylarq::db
