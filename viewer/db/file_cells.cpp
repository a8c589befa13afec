// The commands of the file cells: open, save as, delete and replace the file that a cell holds.
#include "viewer/db/database_window.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"

namespace skylarq::db {

bool DatabaseWindow::IsFileCell(const QModelIndex& cell) const {
  return cell.isValid() && model_.Column(cell.column()).type == ColumnType::File;
}

std::optional<FileCell> DatabaseWindow::CellFile(const QModelIndex& cell) const {
  return IsFileCell(cell) ? ParseFileCell(cell.data(Qt::EditRole).toString().toStdString()) : std::nullopt;
}

std::optional<StoredFile> DatabaseWindow::ReadCellFile(const QModelIndex& cell) {
  const std::optional<FileCell> stored = CellFile(cell);
  std::optional<StoredFile> file;
  // The window may close while the file is read, and the database be disconnected: the session is kept until then.
  const std::shared_ptr<Session> session = session_;
  if (!stored || !RunStatements(this, "ids_dbreading", [&] { file = session->repository->ReadFile(stored->id); }) ||
      !file || file->bytes.empty()) {
    return std::nullopt;
  }
  file->fileName = stored->fileName;
  return file;
}

void DatabaseWindow::OpenCellFile() { OpenFileOfCell(ContextCell()); }

void DatabaseWindow::OpenFileOfCell(const QModelIndex& cell) {
  // The window may close while the file is read, as when the program is told to end: nothing is opened then.
  const QPointer<DatabaseWindow> self(this);
  const std::optional<StoredFile> file = ReadCellFile(cell);
  if (!file || !self) {
    return;
  }
  QTemporaryDir folder(QDir(QDir::tempPath()).filePath("skylarq-XXXXXX"));
  // Only the last part of a stored name, so that the file stays inside its folder.
  QString name = QString::fromStdString(file->fileName).split(QRegularExpression("[/\\\\]")).last();
  if (name.isEmpty() || name == "." || name == "..") {
    name = QStringLiteral("file");
  }
  const QString path = folder.filePath(name);
  // A file that cannot be written says so, rather than open nothing.
  const QString error = folder.isValid()
                            ? WriteWholeFile(path, file->bytes)
                            : Tr("ids_dbfilewrite", QDir::toNativeSeparators(QDir::tempPath()), folder.errorString());
  if (!error.isEmpty()) {
    ShowWarning(error);
    return;
  }
  // The other program reads the file after this returns: the folder stays, unless no program took the file.
  folder.setAutoRemove(!OpenWithDesktop(path));
}

void DatabaseWindow::SaveCellFile() {
  // The window may close while the file is read, as when the program is told to end.
  const QPointer<DatabaseWindow> self(this);
  const std::optional<StoredFile> file = ReadCellFile(ContextCell());
  if (!file || !self) {
    return;
  }
  const QString name = QString::fromStdString(file->fileName);
  const QString suffix = QFileInfo(name).suffix();
  const FileFilter filter =
      suffix.isEmpty() ? AllFilesFilter() : FileFilter{QStringLiteral("*.") + suffix, {QStringLiteral("*.") + suffix}};
  // The file dialogs belong to the main window: this one may close while they are open.
  const QString path = ChooseFileToSave(window(), Tr("ids_dbsavefileas"), filter, name);
  if (path.isEmpty()) {
    return;
  }
  if (const QString error = WriteWholeFile(path, file->bytes); !error.isEmpty()) {
    ShowWarning(error);
  }
}

void DatabaseWindow::DeleteCellFile() {
  const QModelIndex cell = ContextCell();
  const QPointer<DatabaseWindow> self(this);
  // The window may have closed meanwhile, as when the program was told to end while it asked.
  if (!CellFile(cell) || !Confirm(Tr("ids_pddeletesure")) || !self) {
    return;
  }
  ChangeCellFile(cell, [](Repository& repository, std::int64_t record, const DbColumn& column) {
    return repository.ClearFile(record, column);
  });
}

void DatabaseWindow::ReplaceCellFile() {
  const QModelIndex cell = ContextCell();
  if (!IsFileCell(cell)) {
    return;
  }
  const QPointer<DatabaseWindow> self(this);
  const QString path = ChooseFileToOpen(window(), Tr("ids_dbmodifyfile"), {AllFilesFilter()});
  if (path.isEmpty() || !self) {
    return;
  }
  QString error;
  std::optional<Blob> bytes = ReadChosenFile(window(), path, error);
  if (!self) {
    return;
  }
  if (!bytes) {
    if (!error.isEmpty()) {
      ShowWarning(error);
    }
    return;
  }
  StoredFile file{{}, QFileInfo(path).fileName().toStdString(), std::move(*bytes)};
  ChangeCellFile(cell, [&file](Repository& repository, std::int64_t record, const DbColumn& column) {
    return repository.ReplaceFile(record, column, std::move(file));
  });
}

void DatabaseWindow::ChangeCellFile(const QModelIndex& cell,
                                    const std::function<bool(Repository&, std::int64_t, const DbColumn&)>& change) {
  const std::int64_t record = model_.index(cell.row(), 0).data(Qt::EditRole).toLongLong();
  const DbColumn column = model_.Column(cell.column());
  bool changed = false;
  // The window may close while the statements run or the record's going is shown, as when the program is told to end,
  // and the database be disconnected: the session that the change writes to is kept until it is over.
  const QPointer<DatabaseWindow> self(this);
  const std::shared_ptr<Session> session = session_;
  const bool ran =
      RunStatements(this, "ids_dbwriting", [&] { changed = change(*session->repository, record, column); });
  if (!self) {
    return;
  }
  if (ran && !changed) {
    ShowWarning(Tr("ids_dbrecordgone"));
    if (!self) {
      return;
    }
  }
  // A change that fails may have been made in part, where the driver holds no transaction: the list shows what the
  // database holds either way.
  Refresh();
}

}  // namespace skylarq::db
