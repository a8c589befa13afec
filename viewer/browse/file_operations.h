#pragma once

#include <QMimeData>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "viewer/base/jobs.h"

namespace skylarq {

enum class Transfer { Copy, Move, Link };

/// Files on the clipboard or in a drag, and whether they were cut.
struct FileList {
  QStringList paths;
  bool cut = false;
};

/// The URI list, and the two forms in which desktops say that the files were cut.
std::unique_ptr<QMimeData> MakeFileMime(const FileList& files);
/// The local files of a drop or the clipboard; empty when it holds none.
FileList ReadFileMime(const QMimeData* data);

/// What a drop does by the keys held: links with Alt or Ctrl+Shift, copies with Ctrl, moves without keys. Files
/// dragged from the folder itself can only be linked there; anything else is refused.
std::optional<Transfer> DropTransfer(Qt::KeyboardModifiers keys, bool fromSelf);
/// What a drop of that kind does when the source offers only some actions: the one the keys ask for when it is
/// offered, else the source's own proposal, else nothing. A source that offers only a copy keeps its files.
std::optional<Transfer> OfferedTransfer(Transfer wanted, Qt::DropActions offered, Qt::DropAction proposed);
/// The drop action that carries out a transfer.
Qt::DropAction DropActionOf(Transfer kind);

/// "a (2).png", "a (3).png", ...: the first name that the folder does not hold.
QString FreeCopyName(const QString& folder, const QString& name, const QSet<QString>& planned = {});

/// What to do with a file whose name the target folder holds already.
enum class Conflict { Replace, Skip, Cancel };
/// Asked once for each such name until it answers for all.
using AskConflict = std::function<Conflict(const QString& name, bool& forAll)>;

/// One step of a transfer, decided before any file is touched.
struct TransferStep {
  QString source;
  QString target;
  bool replace = false;
};

/// Decides where each file goes. A copy or a link into the file's own folder takes a free name, a move there is left
/// out; a link elsewhere is named after the file; a link points at the file's canonical path. Nothing when the user
/// cancels.
std::optional<std::vector<TransferStep>> PlanTransfer(const QStringList& sources, const QString& folder, Transfer kind,
                                                      const AskConflict& ask);
/// Carries out the plan; it stops between files when cancelled. Each file that failed comes back as its line of
/// `FailureLine`. Neither a file nor the one it was to replace is lost by a failure: a copy is made beside its target
/// and renamed over it once whole.
QStringList RunTransfer(const std::vector<TransferStep>& plan, Transfer kind, JobControl& job);
/// A file that could not be handled and why, as the user is told it: "/data/a.png: No space left on device".
QString FailureLine(const QString& path, const QString& reason);

}  // namespace skylarq
