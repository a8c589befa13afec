#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "viewer/db/model/odbc.h"
#include "viewer/db/model/repository.h"

class QLineEdit;
class QObject;
class QWidget;

namespace skylarq {
class JobControl;
}

namespace skylarq::db {

// The open database: its connection and its columns. The connection is used by one thread at a time.
struct Session {
  Environment environment;
  std::unique_ptr<Connection> connection;
  std::unique_ptr<Repository> repository;
  std::vector<DbColumn> columns;
  // Which database this is, the same for every connection to it: blob ids mean something only there.
  std::string origin;
};

// Runs statements away from the user-interface thread; a failure is shown and gives false.
bool RunStatements(QWidget* parent, const char* text, const std::function<void()>& work);

// The same, but a failure is left to the caller to show: its text, or nothing when the statements ran.
std::optional<QString> TryStatements(QWidget* parent, const char* text, const std::function<void()>& work);

// Whether statements run now; the connection takes one piece of work at a time.
bool StatementsRunning();

// A file's bytes, or the reason there are none: a file that is empty or cannot be read whole is refused. With a
// job, the reading tells how far it is and stops, giving nothing, when the job is cancelled.
std::optional<Blob> ReadWholeFile(const QString& path, QString& error, JobControl* job = nullptr);

// The same away from the user-interface thread, with a progress dialog from which the user may cancel it: a file the
// user chose may be of any size. A cancel, or a read that threw, of which the user has been told, gives nothing and
// leaves `error` empty.
std::optional<Blob> ReadChosenFile(QWidget* parent, const QString& path, QString& error);

// Writes bytes to a file, replacing what it held; the reason when it cannot.
QString WriteWholeFile(const QString& path, const Blob& bytes);

// Deletes an object that held back its own deferred deletion, once the event loop is back where it stands now, as
// deleteLater() would: Qt need not post that deletion a second time. The object is asked again then, and may hold it
// back again.
void DeleteHeldBack(QObject& object);

// A line for a field's text, which holds any length: the default limit would cut a longer text, and a field edited
// in its cell would then be written back shorter.
void TakeAnyLength(QLineEdit* line);

// The form a date or a timestamp is written in to the database.
QString SqlTimeFormat(ColumnType type);
// A stored date and time as a clock shows it, in no time zone: none moves it, nor makes an hour that the change to
// summer time skips there invalid. Invalid when the text holds no date and time.
QDateTime StoredTime(const QString& stored);

bool HasValueList(ColumnType type);

// The warning for an integer beyond what a column of this type holds, with its bounds.
QString RangeProblem(ColumnType type);
// The warning for a number that the column cannot take; empty when it can.
QString NumberProblem(ColumnType type, const std::string& text);

}  // namespace skylarq::db
