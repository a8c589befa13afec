#include "viewer/browse/file_operations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <filesystem>

#include "viewer/base/paths.h"

namespace skylarq {
namespace {

const QString kGnomeFormat = "x-special/gnome-copied-files";
const QString kKdeCutFormat = "application/x-kde-cutselection";

constexpr qint64 kCopyChunk = qint64{1} << 20;

// Renames over an existing target in one step, so that a replaced file is never lost when the new one fails. The
// reason when it fails, else nothing.
QString RenameOver(const QString& from, const QString& to) {
  std::error_code error;
  std::filesystem::rename(ToStdPath(from), ToStdPath(to), error);
  return error ? QString::fromStdString(error.message()) : QString();
}

// A name beside the target for the unfinished file, one that holds nothing of the user's.
QString PartialName(const QString& target) {
  QString partial = target + ".part";
  for (int n = 2; QFileInfo::exists(partial) || QFileInfo(partial).isSymLink(); ++n) {
    partial = QString("%1.%2.part").arg(target).arg(n);
  }
  return partial;
}

// Writes the copy unbuffered, so that a full disk or a failing device is told with its own reason at the block that
// met it.
QString CopyInto(QFile& in, QFile& out) {
  QByteArray block;
  while (!in.atEnd()) {
    block = in.read(kCopyChunk);
    if (block.isEmpty() && in.error() != QFileDevice::NoError) return in.errorString();
    // A write cut short tells no reason; the next one, for the rest, meets it.
    for (qint64 written = 0; written < block.size();) {
      const qint64 step = out.write(block.constData() + written, block.size() - written);
      if (step <= 0) return out.errorString();
      written += step;
    }
  }
  if (in.error() != QFileDevice::NoError) return in.errorString();
  (void)out.setPermissions(in.permissions());
  return {};
}

QString CopyFile(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return in.errorString();
  const QString partial = PartialName(target);
  QFile out(partial);
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) return out.errorString();
  QString reason = CopyInto(in, out);
  out.close();
  if (reason.isEmpty() && out.error() != QFileDevice::NoError) reason = out.errorString();
  if (reason.isEmpty()) reason = RenameOver(partial, target);
  if (!reason.isEmpty()) QFile::remove(partial);
  return reason;
}

QString MoveFile(const QString& source, const QString& target) {
  if (RenameOver(source, target).isEmpty()) return {};
  // Another file system: the original goes only once the copy is whole.
  if (QString reason = CopyFile(source, target); !reason.isEmpty()) return reason;
  QFile original(source);
  return original.remove() ? QString() : original.errorString();
}

QString LinkFile(const QString& source, const QString& target) {
  const QString partial = PartialName(target);
  QFile file(source);
  QString reason = file.link(partial) ? RenameOver(partial, target) : file.errorString();
  if (!reason.isEmpty()) QFile::remove(partial);
  return reason;
}

}  // namespace

std::unique_ptr<QMimeData> MakeFileMime(const FileList& files) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  QByteArray gnome = files.cut ? "cut" : "copy";
  for (const QString& path : files.paths) {
    urls << QUrl::fromLocalFile(path);
    gnome += '\n' + urls.back().toEncoded();
  }
  data->setUrls(urls);
  data->setData(kGnomeFormat, gnome);
  data->setData(kKdeCutFormat, files.cut ? "1" : "0");
  return data;
}

FileList ReadFileMime(const QMimeData* data) {
  FileList files;
  if (!data) return files;
  if (data->hasFormat(kGnomeFormat)) {
    const QList<QByteArray> lines = data->data(kGnomeFormat).split('\n');
    files.cut = !lines.isEmpty() && lines.front().trimmed() == "cut";
  } else if (data->hasFormat(kKdeCutFormat)) {
    files.cut = data->data(kKdeCutFormat).startsWith('1');
  }
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files.paths << url.toLocalFile();
  }
  return files;
}

std::optional<Transfer> DropTransfer(Qt::KeyboardModifiers keys, bool fromSelf) {
  const bool link = keys & Qt::AltModifier || (keys & Qt::ControlModifier && keys & Qt::ShiftModifier);
  if (link) return Transfer::Link;
  if (fromSelf) return std::nullopt;
  return keys & Qt::ControlModifier ? Transfer::Copy : Transfer::Move;
}

Qt::DropAction DropActionOf(Transfer kind) {
  static constexpr Qt::DropAction kActions[] = {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction};
  return kActions[static_cast<int>(kind)];
}

std::optional<Transfer> OfferedTransfer(Transfer wanted, Qt::DropActions offered, Qt::DropAction proposed) {
  if (offered & DropActionOf(wanted)) return wanted;
  for (const Transfer kind : {Transfer::Copy, Transfer::Move, Transfer::Link}) {
    if (proposed == DropActionOf(kind) && (offered & proposed)) return kind;
  }
  return std::nullopt;
}

QString FreeCopyName(const QString& folder, const QString& name, const QSet<QString>& planned) {
  const QFileInfo info(name);
  const QString base = info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : '.' + info.suffix();
  const QDir dir(folder);
  for (int n = 2;; ++n) {
    QString candidate = QString("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    const QString path = dir.filePath(candidate);
    // A link whose file is gone holds the name too.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink() && !planned.contains(path)) return candidate;
  }
}

std::optional<std::vector<TransferStep>> PlanTransfer(const QStringList& sources, const QString& folder, Transfer kind,
                                                      const AskConflict& ask) {
  std::vector<TransferStep> plan;
  std::optional<Conflict> forAll;
  const QDir dir(folder);
  const QString here = QFileInfo(folder).canonicalFilePath();
  QSet<QString> planned;  // two files of one name from different folders must not land on each other unasked
  for (const QString& source : sources) {
    const QFileInfo info(source);
    if (!info.exists() && !info.isSymLink()) continue;
    const bool sameFolder = QFileInfo(info.absolutePath()).canonicalFilePath() == here;
    TransferStep step{.source = kind == Transfer::Link ? info.canonicalFilePath() : info.absoluteFilePath()};
    if (step.source.isEmpty()) continue;
    if (sameFolder && kind == Transfer::Move) continue;
    // A copy or a link beside the file takes a free name: under the file's own name it would replace the file.
    if (sameFolder) {
      step.target = dir.filePath(FreeCopyName(folder, info.fileName(), planned));
      planned.insert(step.target);
      plan.push_back(step);
      continue;
    }
    step.target = dir.filePath(info.fileName());
    // A link whose file is the one of that name there would replace its own file, as would a copy or a move of it.
    if (const QString resolved = info.canonicalFilePath();
        info.isSymLink() && !resolved.isEmpty() && QFileInfo(step.target).canonicalFilePath() == resolved) {
      step.target = dir.filePath(FreeCopyName(folder, info.fileName(), planned));
      planned.insert(step.target);
      plan.push_back(step);
      continue;
    }
    if (QFileInfo::exists(step.target) || QFileInfo(step.target).isSymLink() || planned.contains(step.target)) {
      Conflict choice = Conflict::Skip;
      if (forAll) {
        choice = *forAll;
      } else {
        bool all = false;
        choice = ask(info.fileName(), all);
        if (all) forAll = choice;
      }
      if (choice == Conflict::Cancel) return std::nullopt;
      if (choice == Conflict::Skip) continue;
      step.replace = true;
    }
    planned.insert(step.target);
    plan.push_back(step);
  }
  return plan;
}

QStringList RunTransfer(const std::vector<TransferStep>& plan, Transfer kind, JobControl& job) {
  QStringList failed;
  for (size_t i = 0; i < plan.size() && !job.IsCancelled(); ++i) {
    const TransferStep& step = plan[i];
    job.Report(static_cast<int64_t>(i), static_cast<int64_t>(plan.size()));
    QString reason;
    switch (kind) {
      case Transfer::Copy: reason = CopyFile(step.source, step.target); break;
      case Transfer::Move: reason = MoveFile(step.source, step.target); break;
      case Transfer::Link: reason = LinkFile(step.source, step.target); break;
    }
    if (!reason.isEmpty()) failed << FailureLine(step.source, reason);
  }
  return failed;
}

QString FailureLine(const QString& path, const QString& reason) {
  return QDir::toNativeSeparators(path) + ": " + reason;
}

}  // namespace skylarq
