#pragma once

#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <span>

#include "viewer/measure/model/definitions.h"

namespace skylarq {

/// The user's definitions for the run, with their six files in the user's data folder. `shell.Service<...>()`.
/// A file that cannot be read is set aside and reported once the window is up; a file that could not even be set
/// aside is never written over, so that the user keeps what it held: each change looks at it again, and once it is
/// gone, reads, or can be moved aside, writes it like the others. Files that another copy of the program changed
/// since this one last read or wrote them are read again before a change is written, and this copy's own changes go
/// on top of what the other copy saved, so that neither is lost.
class DefinitionStore : public QObject {
  Q_OBJECT

 public:
  DefinitionStore() = default;

  /// Reads every file; a file that is missing leaves its list empty.
  void Load();
  const Definitions& Get() const { return *definitions_; }
  /// What objects and results read their scripts from; a new one after every change, so that copies of layer sets
  /// made before it keep a whole set of definitions and caches can tell the change.
  std::shared_ptr<const Definitions> Shared() const { return definitions_; }

  /// Takes `next` and writes every file whose content changes, deleting those left empty; all of it or, when a file
  /// cannot be written, none of it (the files already written are put back). Where another copy of the program
  /// changed the files, what it added, changed or removed is taken as well, but for the records that `next` added,
  /// changed or removed too, which keep this change; when a file to be written holds what this copy cannot read, none
  /// of it, and every file changed elsewhere is read again. Scripts whose target went are dropped.
  bool Replace(Definitions next);
  /// The same for the lists of `files` only; the others keep theirs.
  bool Replace(const Definitions& next, std::span<const DefinitionFile> files);
  /// The same for what changed from `since` to `next`, put on top of what the store holds now: an editor that started
  /// from `since` hands its entries again so after a refusal, without taking back what was read again meanwhile.
  bool Replace(Definitions next, const Definitions& since);
  /// The same, as a settings bundle brings the lists of `files`: every record of them as `next` has it, even where
  /// another copy of the program changed or removed it meanwhile; what that copy added to them stays.
  bool Bring(const Definitions& next, std::span<const DefinitionFile> files);

  /// What went wrong while reading, for the message after start-up.
  const QStringList& Problems() const { return problems_; }

 signals:
  void Changed();
  /// A change was refused because the file at `path` could not be written (or was damaged and is still in place).
  void NotSaved(const QString& path);
  /// A change was refused because another copy of the program changed the files at `paths` into what this one cannot
  /// read; they were read again.
  void ChangedElsewhere(const QStringList& paths);
  /// A damaged file that could not be moved aside so far was moved by a change; `message` says where it went, for the
  /// user.
  void FileDamaged(const QString& message);

 private:
  std::shared_ptr<const Definitions> definitions_ = std::make_shared<const Definitions>();
  /// `Replace`, with the records of the lists of `brought` kept as `next` has them over another copy's changes.
  bool Write(Definitions next, std::span<const DefinitionFile> brought);
  /// Whether the file holds other bytes than this store last read from it or wrote into it, or is there, even empty,
  /// where there was none.
  bool IsChangedElsewhere(DefinitionFile file) const;
  /// Reads the files again into the definitions, each replacing its list.
  void Reread(std::span<const DefinitionFile> files);
  /// Looks again at the files kept from being written over: one that went, or that reads now, is written like the
  /// others, as is a damaged one that can be moved aside now; a folder stays in the way.
  void LookAgainAtBlockedFiles();

  std::array<bool, kDefinitionFiles.size()> blocked_{};  ///< damaged and still in place
  /// What each file held when this store last read or wrote it; empty for no file, as a file is never empty.
  std::array<QByteArray, kDefinitionFiles.size()> seen_{};
  QStringList problems_;
};

/// What came of a change handed to the store.
enum class Keeping {
  Kept,
  /// Another copy of the program had changed the files into what this one cannot read; they were read again, and the
  /// change can be handed again over them, from what it started from, once they can be read.
  Refused,
  /// A file could not be written; nothing was kept, and the same change can be handed again once it can be.
  NotSaved,
};

/// Hands a change to `store` with `keep`, which may write more than once, and tells what came of it.
Keeping KeepChange(DefinitionStore& store, const std::function<bool()>& keep);

/// Copies the lists of `files` from `from` into `into`.
void CopyLists(const Definitions& from, Definitions& into, std::span<const DefinitionFile> files);

}  // namespace skylarq
