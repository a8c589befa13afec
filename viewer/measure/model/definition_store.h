#pragma once

#include <QObject>
#include <QStringList>
#include <array>
#include <memory>
#include <span>

#include "viewer/measure/model/definitions.h"

namespace skylarq {

/// The user's definitions for the run, with their six files in the user's data folder. `shell.Service<...>()`.
/// A file that cannot be read is set aside and reported once the window is up; a file that could not even be set
/// aside is never written over, so that the user keeps what it held.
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
  /// cannot be written, none of it (the files already written are put back). Scripts whose target went are dropped.
  bool Replace(Definitions next);
  /// The same for the lists of `files` only; the others keep theirs.
  bool Replace(const Definitions& next, std::span<const DefinitionFile> files);

  /// What went wrong while reading, for the message after start-up.
  const QStringList& Problems() const { return problems_; }

 signals:
  void Changed();
  /// A change was refused because the file at `path` could not be written (or was damaged and is still in place).
  void NotSaved(const QString& path);

 private:
  std::shared_ptr<const Definitions> definitions_ = std::make_shared<const Definitions>();
  std::array<bool, kDefinitionFiles.size()> blocked_{};  ///< damaged and still in place
  QStringList problems_;
};

/// Copies the lists of `files` from `from` into `into`.
void CopyLists(const Definitions& from, Definitions& into, std::span<const DefinitionFile> files);

}  // namespace skylarq
