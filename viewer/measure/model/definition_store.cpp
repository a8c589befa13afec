#include "viewer/measure/model/definition_store.h"

#include <QFile>
#include <algorithm>
#include <optional>
#include <vector>

#include "viewer/base/paths.h"
#include "viewer/calibration/digest_file.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

size_t IndexOf(DefinitionFile file) { return static_cast<size_t>(file); }

QString PathOf(DefinitionFile file) { return SettingsFilePath(DefinitionFileExtension(file)); }

/// Writes the content, or deletes the file for an empty one.
bool Put(DefinitionFile file, const QByteArray& content) {
  const QString path = PathOf(file);
  if (content.isEmpty()) return !QFile::exists(path) || QFile::remove(path);
  return WriteFileAtomically(path, content);
}

/// What the file holds now, to be put back when a later file cannot be written: its bytes, which may keep records
/// that were dropped when it was read; nothing when there is no file; what `kept` would write when it cannot be read.
QByteArray OnDisk(DefinitionFile file, const Definitions& kept) {
  const QString path = PathOf(file);
  if (!QFile::exists(path)) return {};
  const std::optional<QByteArray> bytes = ReadWholeFile(path);
  return bytes && !bytes->isEmpty() ? *bytes : BuildDefinitionFile(file, kept);
}

}  // namespace

void DefinitionStore::Load() {
  Definitions loaded;
  for (const DefinitionFile file : kDefinitionFiles) {
    const QString path = PathOf(file);
    if (!QFile::exists(path)) continue;
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
    if (bytes && ParseDefinitionFile(file, *bytes, loaded)) {
      seen_[IndexOf(file)] = *bytes;
      continue;
    }
    const QString setAside = SetAsideDamagedFile(path);
    blocked_[IndexOf(file)] = setAside.isEmpty();
    problems_.append(setAside.isEmpty() ? Tr("ids_optionsfiledamaged", path)
                                        : Tr("ids_optionsfilesetaside", path, setAside));
  }
  CompleteLabelGroups(loaded);
  ResolveLabelReferences(loaded);
  definitions_ = std::make_shared<const Definitions>(std::move(loaded));
  emit Changed();
}

bool DefinitionStore::Replace(Definitions next) {
  CompleteLabelGroups(next);
  DropOrphanScripts(next);
  struct Write {
    DefinitionFile file;
    QByteArray before, after;
  };
  std::vector<Write> writes;
  for (const DefinitionFile file : kDefinitionFiles) {
    QByteArray after = BuildDefinitionFile(file, next);
    if (BuildDefinitionFile(file, *definitions_) == after) continue;
    if (blocked_[IndexOf(file)]) {
      emit NotSaved(PathOf(file));
      return false;
    }
    writes.push_back({file, OnDisk(file, *definitions_), std::move(after)});
  }
  // Writing over what another copy saved would lose it without a word: its files are read again, and the user, told,
  // can make the change anew over them. Every file it changed is read, not only those to be written: its scripts
  // would otherwise be dropped for want of the custom types, columns and rows they are for.
  if (std::ranges::any_of(writes, [this](const Write& write) { return IsChangedElsewhere(write.file); })) {
    std::vector<DefinitionFile> elsewhere;
    for (const DefinitionFile file : kDefinitionFiles) {
      if (!blocked_[IndexOf(file)] && IsChangedElsewhere(file)) elsewhere.push_back(file);
    }
    QStringList paths;
    for (const DefinitionFile file : elsewhere) paths << PathOf(file);
    Reread(elsewhere);
    emit ChangedElsewhere(paths);
    return false;
  }
  for (auto write = writes.begin(); write != writes.end(); ++write) {
    if (Put(write->file, write->after)) continue;
    emit NotSaved(PathOf(write->file));
    while (write != writes.begin()) {
      --write;
      Put(write->file, write->before);
    }
    return false;
  }
  for (const Write& write : writes) seen_[IndexOf(write.file)] = write.after;
  // The lists that are not stored (the types of label groups, which columns are shown) come along as well.
  const bool changed = next != *definitions_;
  if (changed) definitions_ = std::make_shared<const Definitions>(std::move(next));
  if (changed) emit Changed();
  return true;
}

bool DefinitionStore::IsChangedElsewhere(DefinitionFile file) const {
  return IsFileChangedSince(PathOf(file), seen_[IndexOf(file)]);
}

void DefinitionStore::Reread(std::span<const DefinitionFile> files) {
  Definitions fresh = *definitions_;
  // In the order of loading: the scripts are linked to the lists read before them.
  for (const DefinitionFile file : kDefinitionFiles) {
    if (std::ranges::find(files, file) == files.end()) continue;
    const QString path = PathOf(file);
    if (!QFile::exists(path)) {
      CopyLists(Definitions{}, fresh, std::array{file});
      seen_[IndexOf(file)].clear();
      continue;
    }
    // A file that cannot be read now keeps this run's list, and stays refused.
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
    if (bytes && ParseDefinitionFile(file, *bytes, fresh)) seen_[IndexOf(file)] = *bytes;
  }
  CompleteLabelGroups(fresh);
  DropOrphanScripts(fresh);
  ResolveLabelReferences(fresh);
  if (fresh == *definitions_) return;
  definitions_ = std::make_shared<const Definitions>(std::move(fresh));
  emit Changed();
}

bool DefinitionStore::Replace(const Definitions& next, std::span<const DefinitionFile> files) {
  Definitions merged = *definitions_;
  CopyLists(next, merged, files);
  return Replace(std::move(merged));
}

void CopyLists(const Definitions& from, Definitions& into, std::span<const DefinitionFile> files) {
  for (const DefinitionFile file : files) {
    switch (file) {
      case DefinitionFile::LabelGroups: into.labelGroups = from.labelGroups; break;
      case DefinitionFile::CustomTypes: into.customTypes = from.customTypes; break;
      case DefinitionFile::Columns: into.columns = from.columns; break;
      case DefinitionFile::Rows: into.rows = from.rows; break;
      case DefinitionFile::Scripts: into.scripts = from.scripts; break;
      case DefinitionFile::Presets: into.presets = from.presets; break;
    }
  }
}

}  // namespace skylarq
