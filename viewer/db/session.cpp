#include "viewer/db/session.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <limits>

#include "common/file_io.h"
#include "viewer/base/paths.h"
#include "viewer/db/model/values.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq::db {
namespace {

// Statements that run now; the connection takes one piece of work at a time.
int runningStatements = 0;

}  // namespace

bool RunStatements(QWidget* parent, const char* text, const std::function<void()>& work) {
  // The statements count as running until their failure has been shown.
  ++runningStatements;
  const auto done = qScopeGuard([] { --runningStatements; });
  const std::optional<QString> error = TryStatements(parent, text, work);
  if (error) {
    ShowWarning(*error);
  }
  return !error;
}

std::optional<QString> TryStatements(QWidget* parent, const char* text, const std::function<void()>& work) {
  std::optional<QString> error;
  ++runningStatements;
  const auto done = qScopeGuard([] { --runningStatements; });
  // Whatever the work throws ends it as a failure: thrown out of the worker's thread it would end the program.
  RunWithProgress(
      parent, Tr(text),
      [&](JobControl&) {
        try {
          work();
        } catch (const OdbcError& failure) {
          error = QString::fromStdString(failure.Text());
        } catch (const DigitsNotKept& refused) {
          error = Tr("ids_dbdigits", QString::fromStdString(refused.column), refused.digits);
        } catch (const std::bad_alloc&) {
          error = Tr("ids_memory");
        } catch (const std::exception& failure) {
          error = QString::fromLocal8Bit(failure.what());
        } catch (...) {
          error = Tr("ids_workfailed", Tr(text));
        }
      },
      Cancellable::No);
  return error;
}

bool StatementsRunning() { return runningStatements > 0; }

void DeleteHeldBack(QObject& object) {
  // A carrier of its own, whose first deferred deletion this is, hands the object its deletion as it goes. The object
  // takes that as its own: one that is still busy holds it back again, as while another write of it is on the stack.
  auto carrier = std::make_unique<QObject>();
  QObject::connect(carrier.get(), &QObject::destroyed, [held = QPointer<QObject>(&object)] {
    if (held) {
      QDeferredDeleteEvent deletion;
      QCoreApplication::sendEvent(held, &deletion);
    }
  });
  carrier.release()->deleteLater();
}

void TakeAnyLength(QLineEdit* line) {
  if (line) {
    line->setMaxLength(std::numeric_limits<int>::max());
  }
}

QString SqlTimeFormat(ColumnType type) {
  return type == ColumnType::Date ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

QDateTime StoredTime(const QString& stored) {
  const QDate day = QDate::fromString(stored.left(10), Qt::ISODate);
  const QTime time = QTime::fromString(stored.mid(11, 8), Qt::ISODate);
  if (!day.isValid() || !time.isValid() || (stored[10] != ' ' && stored[10] != 'T')) {
    return {};
  }
  return QDateTime(day, time, Qt::UTC);
}

bool HasValueList(ColumnType type) {
  switch (type) {
    case ColumnType::BigInt:
    case ColumnType::Int:
    case ColumnType::SmallInt:
    case ColumnType::Text:
    case ColumnType::Decimal:
    case ColumnType::Double: return true;
    default: return false;
  }
}

QString RangeProblem(ColumnType type) {
  const bool small = type == ColumnType::SmallInt;
  return Tr("ids_intminmax",
            small ? std::numeric_limits<std::int16_t>::min() : std::numeric_limits<std::int32_t>::min(),
            small ? std::numeric_limits<std::int16_t>::max() : std::numeric_limits<std::int32_t>::max());
}

QString NumberProblem(ColumnType type, const std::string& text) {
  if (IsInteger(type)) {
    const std::optional<std::int64_t> value = ParseInteger(text);
    if (!value) {
      return Tr("ids_integerinvalid");
    }
    if (!FitsColumn(type, *value)) {
      return RangeProblem(type);
    }
    return {};
  }
  return IsNumberText(text) ? QString() : Tr("ids_inputv");
}

std::optional<Blob> ReadWholeFile(const QString& path, QString& error, JobControl* job) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return std::nullopt;
  }
  // Read in steps straight into the blob, which is the one copy of the file held: a step at a time, the reading can
  // be followed and stopped.
  constexpr qint64 kStep = qint64{1} << 22;
  const qint64 size = file.size();
  Blob bytes(static_cast<std::size_t>(std::max<qint64>(size, 0)));
  qint64 done = 0;
  while (done < size) {
    if (job && job->IsCancelled()) {
      return std::nullopt;
    }
    const qint64 read = file.read(reinterpret_cast<char*>(bytes.data()) + done, std::min(kStep, size - done));
    if (read <= 0) {
      break;
    }
    done += read;
    if (job) {
      job->Report(done, size);
    }
  }
  // A file that shrank or grew while it was read is not the file it was.
  char more = 0;
  if (done == 0 || done != size || file.read(&more, 1) != 0) {
    error = Tr("ids_dbfileempty", path);
    return std::nullopt;
  }
  return bytes;
}

std::optional<Blob> ReadChosenFile(QWidget* parent, const QString& path, QString& error) {
  std::optional<Blob> bytes;
  QString failure;
  if (!RunWithProgress(parent, Tr("ids_dbreadingfile", QFileInfo(path).fileName()),
                       [&](JobControl& job) { bytes = ReadWholeFile(path, failure, &job); })) {
    return std::nullopt;
  }
  error = failure;
  return bytes;
}

QString WriteWholeFile(const QString& path, const Blob& bytes) {
  // Beside the target and renamed over it: a full disk or a crash midway leaves a file of that name as it was.
  if (const std::error_code error = orvex::WriteFileAtomically(ToStdPath(path), orvex::ByteSpan(bytes))) {
    return Tr("ids_dbfilewrite", path, QString::fromStdString(error.message()));
  }
  return {};
}

}  // namespace skylarq::db
