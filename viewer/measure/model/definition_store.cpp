#include "viewer/measure/model/definition_store.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "viewer/base/paths.h"
#include "viewer/calibration/digest_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/definition_names.h"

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

/// The lists that files of these contents hold (empty for no file, the others readable), read in order and completed
/// as after reading them again.
Definitions ListsOf(std::span<const QByteArray, kDefinitionFiles.size()> contents) {
  Definitions lists;
  for (const DefinitionFile file : kDefinitionFiles) {
    if (const QByteArray& bytes = contents[IndexOf(file)]; !bytes.isEmpty()) ParseDefinitionFile(file, bytes, lists);
  }
  CompleteLabelGroups(lists);
  DropOrphanScripts(lists);
  // As the lists were loaded: a label whose script went is not read as one this copy removed.
  ResolveLabelReferences(lists);
  return lists;
}

/// Whether this copy added or changed the record since `base`, or brought its list whole.
template <typename Record, typename Key>
bool IsChangedHere(const std::vector<Record>& base, const Record& record, Key key, bool brought) {
  const auto before = std::ranges::find(base, std::invoke(key, record), key);
  return brought || before == base.end() || !(*before == record);
}

/// Whether this copy moved records of the list since `base`: those that both have stand in another order.
template <typename Record, typename Key>
bool IsReordered(const std::vector<Record>& base, const std::vector<Record>& mine, Key key) {
  std::ptrdiff_t last = -1;
  for (const Record& own : mine) {
    const auto before = std::ranges::find(base, std::invoke(key, own), key);
    if (before == base.end()) continue;
    if (before - base.begin() < last) return true;
    last = before - base.begin();
  }
  return false;
}

/// Makes `mine` what another copy made of a list since `base`, as `theirs` holds it, with the records that this copy
/// added, changed or removed as this copy left them, this copy's own after the other's; with every record of `mine` as
/// it is for a list that this copy `brought` whole, and those that `needed` holds, even where the other copy removed
/// them. A list that the other copy left alone stays as this copy has it, its order included; so does the order of
/// one whose records this copy moved, or brought in another order, with what the other copy added before the record
/// after it there, or last.
template <typename Record, typename Key, typename Needed>
void TakeTheirChanges(const std::vector<Record>& base, const std::vector<Record>& theirs, std::vector<Record>& mine,
                      Key key, bool brought, Needed needed) {
  if (theirs == base) return;
  const auto find = [key](const std::vector<Record>& records, const Record& record) {
    return std::ranges::find(records, std::invoke(key, record), key);
  };
  const auto changedHere = [&](const Record& record) { return IsChangedHere(base, record, key, brought); };
  std::vector<Record> merged;
  for (const Record& their : theirs) {
    const auto own = find(mine, their);
    if (own != mine.end()) {
      merged.push_back(changedHere(*own) ? *own : their);
    } else if (find(base, their) == base.end()) {
      merged.push_back(their);  // else removed here
    }
  }
  for (const Record& own : mine) {
    if (find(theirs, own) == theirs.end() && (changedHere(own) || needed(own))) merged.push_back(own);
  }
  if (IsReordered(base, mine, key)) {
    // Every record merged is placed once, though a list may hold two by one key: this copy's in its order, each taking
    // one of them; then the rest, which the other copy added, in that copy's order.
    std::vector<Record> rest = std::move(merged), ordered;
    for (const Record& own : mine) {
      if (const auto kept = find(rest, own); kept != rest.end()) {
        ordered.push_back(std::move(*kept));
        rest.erase(kept);
      }
    }
    for (Record& added : rest) {
      auto at = ordered.cend();
      for (auto later = std::next(find(theirs, added)); later != theirs.end() && at == ordered.cend(); ++later) {
        at = find(ordered, *later);
      }
      ordered.insert(at, std::move(added));
    }
    merged = std::move(ordered);
  }
  mine = std::move(merged);
}

template <typename Record, typename Key>
void TakeTheirChanges(const std::vector<Record>& base, const std::vector<Record>& theirs, std::vector<Record>& mine,
                      Key key, bool brought) {
  TakeTheirChanges(base, theirs, mine, key, brought, [](const Record&) { return false; });
}

template <typename Record>
std::vector<QString> NamesOf(const std::vector<Record>& records) {
  std::vector<QString> names;
  names.reserve(records.size());
  for (const Record& record : records) names.push_back(record.name);
  return names;
}

template <typename Presets>
auto FindPreset(Presets& presets, const QString& name) {
  return std::ranges::find(presets, name, &ColumnPreset::name);
}

bool HasPreset(const std::vector<ColumnPreset>& presets, const QString& name) {
  return FindPreset(presets, name) != presets.end();
}

/// Whether `in` has the preset under its name with its columns.
bool KeptIn(const std::vector<ColumnPreset>& in, const ColumnPreset& preset) {
  const auto kept = FindPreset(in, preset.name);
  return kept != in.end() && kept->items == preset.items;
}

struct PresetRename {
  QString before, after;
};

/// The presets that `changed` renamed since `base`. A preset of `changed` that `base` does not have as it is under its
/// name, whose columns are those of the one preset of `base` that no longer stands in `changed` under its own name,
/// and of no other such preset of `changed`, is that preset renamed; so a name passed on (A renamed D, then B renamed
/// A) is two renames.
std::vector<PresetRename> RenamesOf(const std::vector<ColumnPreset>& base, const std::vector<ColumnPreset>& changed) {
  std::vector<PresetRename> renames;
  for (const ColumnPreset& renamed : changed) {
    if (KeptIn(base, renamed)) continue;
    const auto sameColumns = [&renamed](const ColumnPreset& preset) { return preset.items == renamed.items; };
    const auto gone = [&](const ColumnPreset& preset) { return sameColumns(preset) && !KeptIn(changed, preset); };
    const auto added = [&](const ColumnPreset& preset) { return sameColumns(preset) && !KeptIn(base, preset); };
    if (std::ranges::count_if(base, gone) != 1 || std::ranges::count_if(changed, added) != 1) continue;
    renames.push_back({std::ranges::find_if(base, gone)->name, renamed.name});
  }
  return renames;
}

/// Gives the presets of `lists` their new names, every rename at once, so that a name passed on goes to the right one.
void RenamePresets(std::span<const PresetRename> renames, std::initializer_list<std::vector<ColumnPreset>*> lists) {
  for (std::vector<ColumnPreset>* presets : lists) {
    std::vector<ColumnPreset*> renamed;
    renamed.reserve(renames.size());
    for (const PresetRename& rename : renames) renamed.push_back(&*FindPreset(*presets, rename.before));
    for (size_t index = 0; index < renames.size(); ++index) renamed[index]->name = renames[index].after;
  }
}

/// Presets are known by their names: one that this copy renamed would otherwise look removed here and added anew, and
/// would lose the other copy's change of it under the old name and its place in the list. Where the other copy kept
/// the preset, and no preset there or in `base` keeps the new name but one that no longer stands here, it takes the
/// new name in `base` and `theirs`, every rename at once; the one that held the name, removed or renamed here, goes
/// from both, as a removal here wins over a change there.
void FollowRenames(std::vector<ColumnPreset>& base, std::vector<ColumnPreset>& theirs,
                   const std::vector<ColumnPreset>& mine) {
  std::vector<PresetRename> renames = RenamesOf(base, mine);
  std::erase_if(renames, [&](const PresetRename& rename) {
    if (!HasPreset(theirs, rename.before)) return true;
    // A new name that a preset keeps here or that the other copy gave one would stand twice.
    const auto held = FindPreset(base, rename.after);
    return held != base.end() ? KeptIn(mine, *held) : HasPreset(theirs, rename.after);
  });
  const auto freed = [&renames](const ColumnPreset& preset) {
    return std::ranges::find(renames, preset.name, &PresetRename::after) != renames.end() &&
           std::ranges::find(renames, preset.name, &PresetRename::before) == renames.end();
  };
  for (std::vector<ColumnPreset>* presets : {&base, &theirs}) std::erase_if(*presets, freed);
  RenamePresets(renames, {&base, &theirs});
}

/// The same for the presets that the other copy renamed, before this copy's are followed. Where this copy renamed or
/// removed the preset too (it has none under the old name, or its own renames pass that name on), its own change wins:
/// the other copy's renames of such presets are taken back in `theirs`, all at once. One whose old name another preset
/// there keeps goes from `base` instead, as it has the columns it had: in `theirs` it takes this copy's new name in its
/// place, or goes too where this copy removed it or a preset there has that name. Where this copy kept it, it takes
/// the new name in `base` and `mine`, every rename at once; a preset here that holds the new name, and is not renamed
/// there too, goes as the other copy removed it, or, when this copy changed it, takes a free name beside the one
/// renamed there. One that this copy added under that name is the same preset, as it has the columns
/// (`RenameClashingPresets` gave another a free name).
void FollowTheirRenames(std::vector<ColumnPreset>& base, std::vector<ColumnPreset>& theirs,
                        std::vector<ColumnPreset>& mine) {
  std::vector<PresetRename> renames = RenamesOf(base, theirs);
  const std::vector<PresetRename> ownRenames = RenamesOf(base, mine);
  const auto renamedHere = [&](const PresetRename& rename) {
    const auto touches = [&rename](const PresetRename& own) {
      return own.before == rename.before || own.after == rename.before;
    };
    return !HasPreset(mine, rename.before) || std::ranges::any_of(ownRenames, touches);
  };
  std::vector<PresetRename> takenBack;
  std::ranges::copy_if(renames, std::back_inserter(takenBack), renamedHere);
  std::erase_if(renames, [&](const PresetRename& rename) {
    return renamedHere(rename) || (HasPreset(mine, rename.after) && !HasPreset(base, rename.after));
  });
  const auto kept = [&](const PresetRename& rename) {
    return HasPreset(theirs, rename.before) &&
           std::ranges::find(takenBack, rename.before, &PresetRename::after) == takenBack.end();
  };
  for (auto stuck = std::ranges::find_if(takenBack, kept); stuck != takenBack.end();
       stuck = std::ranges::find_if(takenBack, kept)) {
    const auto own = std::ranges::find(ownRenames, stuck->before, &PresetRename::before);
    if (own != ownRenames.end() && !HasPreset(theirs, own->after)) {
      FindPreset(theirs, stuck->after)->name = own->after;
    } else {
      std::erase_if(theirs, [&stuck](const ColumnPreset& preset) { return preset.name == stuck->after; });
    }
    std::erase_if(base, [&stuck](const ColumnPreset& preset) { return preset.name == stuck->before; });
    takenBack.erase(stuck);
  }
  for (PresetRename& rename : takenBack) std::swap(rename.before, rename.after);
  RenamePresets(takenBack, {&theirs});
  const auto held = [&renames](const ColumnPreset& preset) {
    return std::ranges::find(renames, preset.name, &PresetRename::after) != renames.end() &&
           std::ranges::find(renames, preset.name, &PresetRename::before) == renames.end();
  };
  std::vector<QString> names = NamesOf(mine), theirNames = NamesOf(theirs);
  names.insert(names.end(), theirNames.begin(), theirNames.end());
  for (ColumnPreset& own : mine) {
    if (!held(own) || KeptIn(base, own)) continue;
    own.name = FreePresetName(own.name, names);
    names.push_back(own.name);
  }
  std::erase_if(mine, held);
  std::erase_if(base, held);
  RenamePresets(renames, {&base, &mine});
}

/// Puts back into the records of `merged` the label items that this copy's records, `own`, have for `scripts`: the
/// other copy dropped them with those scripts, which this copy keeps over its removal.
template <typename Record, typename Key>
void KeepLabelItems(const std::vector<Record>& own, std::vector<Record>& merged, Key key,
                    const std::vector<std::string>& scripts) {
  for (Record& record : merged) {
    const auto mine = std::ranges::find(own, std::invoke(key, record), key);
    if (mine == own.end()) continue;
    for (const LabelItem& item : mine->labels) {
      if (std::ranges::find(scripts, item.scriptId) != scripts.end() &&
          std::ranges::find(record.labels, item.scriptId, &LabelItem::scriptId) == record.labels.end()) {
        record.labels.push_back(item);
      }
    }
  }
}

/// A record of this copy's whose name the other copy gave another record since `base`, adding or renaming it, would
/// stand twice by one name in every list the user picks from, which the editors never allow: this copy's takes the
/// name that `free` makes of it.
template <typename Record, typename Free>
void RenameClashes(const std::vector<Record>& base, const std::vector<Record>& theirs, std::vector<Record>& merged,
                   Free free) {
  const auto namedThere = [&](const Record& record) {
    const auto their = std::ranges::find(theirs, record.id, &Record::id);
    return their != theirs.end() && their->name == record.name;
  };
  const auto newThere = [&](const Record& record) {
    const auto before = std::ranges::find(base, record.id, &Record::id);
    return namedThere(record) && (before == base.end() || before->name != record.name);
  };
  for (Record& own : merged) {
    if (namedThere(own)) continue;
    const bool clash = std::ranges::any_of(
        merged, [&](const Record& other) { return &other != &own && other.name == own.name && newThere(other); });
    if (clash) own.name = free(own.name);
  }
}

/// A preset added here under a name that the other copy gave another preset since `base`, adding or renaming it, would
/// take that preset's place and columns without a word: this copy's takes the name that a custom type, column or row
/// takes beside one of the other copy's. One with the same columns is the same preset.
void RenameClashingPresets(const std::vector<ColumnPreset>& base, const std::vector<ColumnPreset>& theirs,
                           std::vector<ColumnPreset>& mine) {
  std::vector<QString> names = NamesOf(mine), theirNames = NamesOf(theirs);
  names.insert(names.end(), theirNames.begin(), theirNames.end());
  for (ColumnPreset& own : mine) {
    const auto their = std::ranges::find(theirs, own.name, &ColumnPreset::name);
    if (their == theirs.end() || their->items == own.items ||
        std::ranges::find(base, own.name, &ColumnPreset::name) != base.end()) {
      continue;
    }
    own.name = FreePresetName(own.name, names);
    names.push_back(own.name);
  }
}

void TakeTheirChanges(const Definitions& base, const Definitions& theirs, Definitions& mine,
                      std::span<const DefinitionFile> brought) {
  const auto whole = [brought](DefinitionFile file) { return std::ranges::find(brought, file) != brought.end(); };
  // A script that this copy changed wins over the other copy's removal of it, and keeps the custom type, column and
  // row it is for as this copy has them, though the other copy removed those: it would be dropped for want of them.
  std::vector<ScriptDefinition> changedScripts;
  std::ranges::copy_if(mine.scripts, std::back_inserter(changedScripts), [&](const ScriptDefinition& script) {
    return IsChangedHere(base.scripts, script, &ScriptDefinition::id, whole(DefinitionFile::Scripts));
  });
  const auto neededBy = [&changedScripts](std::string ScriptDefinition::*link) {
    return [&changedScripts, link](const auto& record) {
      return std::ranges::find(changedScripts, record.id, link) != changedScripts.end();
    };
  };
  // The label groups and custom types that come as the other copy has them lack the label items of the scripts it
  // removed: those of the scripts kept here stay as this copy has them.
  std::vector<std::string> keptScripts;
  for (const ScriptDefinition& script : changedScripts) {
    if (!theirs.FindScript(script.id)) keptScripts.push_back(script.id);
  }
  const std::vector<LabelGroupSetting> ownGroups = mine.labelGroups;
  const std::vector<CustomMeaType> ownTypes = mine.customTypes;
  TakeTheirChanges(base.labelGroups, theirs.labelGroups, mine.labelGroups, &LabelGroupSetting::group,
                   whole(DefinitionFile::LabelGroups));
  KeepLabelItems(ownGroups, mine.labelGroups, &LabelGroupSetting::group, keptScripts);
  TakeTheirChanges(base.customTypes, theirs.customTypes, mine.customTypes, &CustomMeaType::id,
                   whole(DefinitionFile::CustomTypes), neededBy(&ScriptDefinition::customTypeId));
  KeepLabelItems(ownTypes, mine.customTypes, &CustomMeaType::id, keptScripts);
  TakeTheirChanges(base.columns, theirs.columns, mine.columns, &ColumnType::id, whole(DefinitionFile::Columns),
                   neededBy(&ScriptDefinition::columnId));
  TakeTheirChanges(base.rows, theirs.rows, mine.rows, &RowType::id, whole(DefinitionFile::Rows),
                   neededBy(&ScriptDefinition::rowId));
  TakeTheirChanges(base.scripts, theirs.scripts, mine.scripts, &ScriptDefinition::id, whole(DefinitionFile::Scripts));
  // One script fills a column for a target, as the editors allow: where the other copy added another for the target of
  // one that this copy added or changed, this copy's wins, and the other would only stand unseen behind it.
  std::erase_if(mine.scripts, [&changedScripts](const ScriptDefinition& script) {
    const auto clashes = [&script](const ScriptDefinition& own) {
      return own.id != script.id && SameTarget(own, script);
    };
    return std::ranges::find(changedScripts, script.id, &ScriptDefinition::id) == changedScripts.end() &&
           std::ranges::any_of(changedScripts, clashes);
  });
  std::vector<ColumnPreset> basePresets = base.presets, theirPresets = theirs.presets;
  // Before the renames are followed: one here to the name of a preset that the other copy added is followed under the
  // free name.
  RenameClashingPresets(basePresets, theirPresets, mine.presets);
  if (!whole(DefinitionFile::Presets)) {
    FollowTheirRenames(basePresets, theirPresets, mine.presets);
    // A name that the other copy gave another preset in the place of one renamed or removed in both copies is new
    // there now, as one added there is.
    RenameClashingPresets(basePresets, theirPresets, mine.presets);
    FollowRenames(basePresets, theirPresets, mine.presets);
  }
  TakeTheirChanges(basePresets, theirPresets, mine.presets, &ColumnPreset::name, whole(DefinitionFile::Presets));
  RenameClashes(base.customTypes, theirs.customTypes, mine.customTypes,
                [&mine](const QString& name) { return FreeTypeName(name, mine); });
  RenameClashes(base.columns, theirs.columns, mine.columns,
                [&mine](const QString& name) { return FreeColumnName(name, NamesOf(mine.columns)); });
  RenameClashes(base.rows, theirs.rows, mine.rows,
                [&mine](const QString& name) { return FreeColumnName(name, NamesOf(mine.rows)); });
}

}  // namespace

void DefinitionStore::Load() {
  Definitions loaded;
  for (const DefinitionFile file : kDefinitionFiles) {
    const QString path = PathOf(file);
    if (!QFile::exists(path)) continue;
    // A folder in the file's place stays, with what it holds; nothing is written there.
    if (QFileInfo(path).isDir()) {
      blocked_[IndexOf(file)] = true;
      problems_.append(Tr("ids_definitionfolder", path));
      continue;
    }
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
    if (bytes && ParseDefinitionFile(file, *bytes, loaded)) {
      seen_[IndexOf(file)] = *bytes;
      continue;
    }
    const QString setAside = SetAsideDamagedFile(path);
    blocked_[IndexOf(file)] = setAside.isEmpty();
    problems_.append(setAside.isEmpty() ? Tr("ids_optionsfilenotsetaside", path)
                                        : Tr("ids_optionsfilesetaside", path, setAside));
  }
  CompleteLabelGroups(loaded);
  ResolveLabelReferences(loaded);
  definitions_ = std::make_shared<const Definitions>(std::move(loaded));
  emit Changed();
}

bool DefinitionStore::Replace(Definitions next) { return Write(std::move(next), {}); }

bool DefinitionStore::Write(Definitions next, std::span<const DefinitionFile> brought) {
  LookAgainAtBlockedFiles();
  CompleteLabelGroups(next);
  DropOrphanScripts(next);
  // Writing over what another copy saved would lose it without a word: this copy's changes since it last read or
  // wrote the files go on top of what they hold now. Every file the other copy changed is taken, not only those to be
  // written: the scripts would otherwise be dropped for want of the custom types, columns and rows they are for.
  std::vector<DefinitionFile> elsewhere, unreadable;
  std::array<QByteArray, kDefinitionFiles.size()> now = seen_;
  for (const DefinitionFile file : kDefinitionFiles) {
    if (blocked_[IndexOf(file)] || !IsChangedElsewhere(file)) continue;
    elsewhere.push_back(file);
    // A file that is there is read as loading reads it: one that reads empty or not at all is damaged, not a list
    // the other copy emptied.
    const bool gone = !QFile::exists(PathOf(file));
    const std::optional<QByteArray> bytes = gone ? QByteArray() : ReadWholeFile(PathOf(file));
    if (Definitions scratch; bytes && (gone || ParseDefinitionFile(file, *bytes, scratch))) {
      now[IndexOf(file)] = *bytes;
    } else {
      unreadable.push_back(file);
    }
  }
  // What the files hold now, as this copy reads them.
  std::optional<Definitions> theirs;
  if (!elsewhere.empty()) {
    theirs = ListsOf(now);
    TakeTheirChanges(ListsOf(seen_), *theirs, next, brought);
    CompleteLabelGroups(next);
    DropOrphanScripts(next);
  }
  const Definitions& onDisk = theirs ? *theirs : *definitions_;
  struct Write {
    DefinitionFile file;
    QByteArray before, after;
  };
  std::vector<Write> writes;
  for (const DefinitionFile file : kDefinitionFiles) {
    QByteArray after = BuildDefinitionFile(file, next);
    if (BuildDefinitionFile(file, onDisk) == after) continue;
    if (blocked_[IndexOf(file)]) {
      emit NotSaved(PathOf(file));
      return false;
    }
    writes.push_back({file, OnDisk(file, onDisk), std::move(after)});
  }
  // Nor can this copy's changes go on top of a file it cannot read: the files are read again, and the user, told, can
  // hand the change again over them once they can be read.
  if (std::ranges::any_of(writes, [&unreadable](const Write& write) {
        return std::ranges::find(unreadable, write.file) != unreadable.end();
      })) {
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
  for (const DefinitionFile file : elsewhere) seen_[IndexOf(file)] = now[IndexOf(file)];
  for (const Write& write : writes) seen_[IndexOf(write.file)] = write.after;
  // The lists that are not stored (the types of label groups, which columns are shown) come along as well.
  const bool changed = next != *definitions_;
  if (changed) definitions_ = std::make_shared<const Definitions>(std::move(next));
  if (changed) emit Changed();
  return true;
}

void DefinitionStore::LookAgainAtBlockedFiles() {
  QStringList setAside;
  for (const DefinitionFile file : kDefinitionFiles) {
    const QString path = PathOf(file);
    if (!blocked_[IndexOf(file)] || QFileInfo(path).isDir()) continue;
    // One moved away, as the user was asked, is written anew; one mended is taken as another copy's changes are, as
    // nothing of it was read.
    Definitions scratch;
    if (const std::optional<QByteArray> bytes = ReadWholeFile(path);
        QFile::exists(path) && !(bytes && ParseDefinitionFile(file, *bytes, scratch))) {
      const QString aside = SetAsideDamagedFile(path);
      if (aside.isEmpty()) continue;
      setAside.append(Tr("ids_optionsfilesetaside", path, aside));
    }
    blocked_[IndexOf(file)] = false;
  }
  // Told once every file is looked at: while a message is up, other events run.
  for (const QString& message : setAside) emit FileDamaged(message);
}

bool DefinitionStore::IsChangedElsewhere(DefinitionFile file) const {
  const QString path = PathOf(file);
  const QByteArray& seen = seen_[IndexOf(file)];
  // Where there was no file, one that reads now came from another copy or the user, even when it is empty: it is read
  // as loading reads it, and found damaged, not taken for the nothing that was there and written over.
  if (seen.isEmpty() && QFile::exists(path)) return ReadWholeFile(path).has_value();
  return IsFileChangedSince(path, seen);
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
  return Write(std::move(merged), {});
}

bool DefinitionStore::Replace(Definitions next, const Definitions& since) {
  TakeTheirChanges(since, *definitions_, next, {});
  return Write(std::move(next), {});
}

bool DefinitionStore::Bring(const Definitions& next, std::span<const DefinitionFile> files) {
  Definitions merged = *definitions_;
  CopyLists(next, merged, files);
  return Write(std::move(merged), files);
}

Keeping KeepChange(DefinitionStore& store, const std::function<bool()>& keep) {
  bool notSaved = false;
  const QMetaObject::Connection told =
      QObject::connect(&store, &DefinitionStore::NotSaved, &store, [&notSaved] { notSaved = true; });
  const bool kept = keep();
  QObject::disconnect(told);
  if (notSaved) return Keeping::NotSaved;
  return kept ? Keeping::Kept : Keeping::Refused;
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
