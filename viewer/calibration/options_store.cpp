#include "viewer/calibration/options_store.h"

#include <QFile>
#include <QFileInfo>

#include "viewer/base/oem_config.h"
#include "viewer/base/paths.h"
#include "viewer/calibration/targets.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

/// Whether the file may be written over: one that is there but cannot be opened, as when its permissions keep this
/// user out, would be replaced whole, and what it holds lost.
bool MayReplace(const QString& path) {
  QFile file(path);
  return !file.exists() || file.open(QIODevice::ReadOnly);
}

}  // namespace

OptionsStore::OptionsStore() {
  Load(kUnitFileExtension, units_, &ReadUnitFile);
  if (!AstronomyMode()) Load(kMagnificationFileExtension, magnifications_, &ReadMagnificationFile);
  Load(kGridFileExtension, presets_, &ReadGridFile);
  if (AstronomyMode()) Load(kTargetFileExtension, targets_, &ReadTargetFile);
}

void OptionsStore::PublishTo(CurrentMagnification& target) {
  published_ = &target;
  // Once no objective is in use, the table's current magnification calibrates again.
  connect(&target, &CurrentMagnification::ObjectivesChanged, this, [this] {
    PublishMagnification();
    FollowMagnificationUnit();
  });
  PublishMagnification();
}

template <typename T>
void OptionsStore::Load(const char* extension, T& value, FileReader<T> read) {
  const QString path = SettingsFilePath(extension);
  const std::optional<QByteArray> bytes = ReadWholeFile(path);
  if (!bytes) {
    // One that is there all the same may hold the user's settings: it is left as it is, and Save does not write it.
    if (QFileInfo::exists(path)) problems_.append(Tr("ids_optionsfilenotopened", path));
    return;
  }
  seen_[extension] = *bytes;
  if (read(*bytes, value) != DigestFileStatus::Loaded) problems_.append(SetAsideDamaged(extension));
}

template <typename T>
void OptionsStore::Reread(const char* extension, T& value, FileReader<T> read) {
  const std::optional<QByteArray> bytes = ReadWholeFile(SettingsFilePath(extension));
  if (bytes) {
    seen_[extension] = *bytes;
  } else {
    seen_.remove(extension);
  }
  // What is there now is what another copy saved.
  damaged_.remove(extension);
  // One that is gone keeps this run's value, and the next change writes it anew. So does one that another copy left
  // damaged, once it is out of the way as at start-up: it may hold what the user wants back.
  if (bytes && read(*bytes, value) != DigestFileStatus::Loaded) emit FileDamaged(SetAsideDamaged(extension));
}

QString OptionsStore::SetAsideDamaged(const char* extension) {
  const QString path = SettingsFilePath(extension);
  const QString setAside = SetAsideDamagedFile(path);
  if (setAside.isEmpty()) {
    // Save does not write over it: it may still hold what the user wants back.
    damaged_.insert(extension);
    return Tr("ids_optionsfilenotsetaside", path);
  }
  seen_.remove(extension);
  return Tr("ids_optionsfilesetaside", path, setAside);
}

template <typename T>
bool OptionsStore::RereadIfChangedElsewhere(const char* extension, T& value, FileReader<T> read) {
  if (!IsChangedElsewhere(extension)) return false;
  // Writing over what another copy saved would lose it without a word.
  Reread(extension, value, read);
  emit ChangedElsewhere(SettingsFilePath(extension));
  return true;
}

bool OptionsStore::IsChangedElsewhere(const char* extension) const {
  const QString path = SettingsFilePath(extension);
  // A damaged file kept from being written over that has gone was moved out of the way, as the user was asked to: it
  // held nothing of another copy's to keep, and what this run changed meanwhile is for the next save to write.
  if (damaged_.contains(extension) && !QFileInfo::exists(path)) return false;
  const auto seen = seen_.constFind(extension);
  // Where there was no file, one that reads now came from another copy or the user, even when it is empty: it is read
  // as loading reads it, and found damaged, not taken for the nothing that was there and written over. A damaged one
  // kept here, empty or not, is what was seen until its bytes change.
  if (seen == seen_.cend()) return QFileInfo::exists(path) && ReadWholeFile(path).has_value();
  return IsFileChangedSince(path, *seen);
}

bool OptionsStore::SetAsideKeptDamagedFile(const char* extension) {
  if (!damaged_.contains(extension)) return true;
  // A damaged file that could not be moved aside at start-up goes aside now, or stays as it is.
  const QString path = SettingsFilePath(extension);
  const QString setAside = SetAsideDamagedFile(path);
  if (setAside.isEmpty() && QFileInfo::exists(path)) return false;
  damaged_.remove(extension);
  // No file is there now, as after one set aside at start-up: should the write that follows fail, the file's absence
  // at the next change is no other copy's doing, and one that is there by then came from elsewhere.
  seen_.remove(extension);
  // The user learns where it went, as of one moved at start-up.
  if (!setAside.isEmpty()) emit FileDamaged(Tr("ids_optionsfilesetaside", path, setAside));
  return true;
}

QString OptionsStore::Write(const char* extension, const QByteArray& bytes) {
  const QString path = SettingsFilePath(extension);
  if (!SetAsideKeptDamagedFile(extension)) {
    // A folder put in its place meanwhile is told of as at start-up.
    return Tr(QFileInfo(path).isDir() ? "ids_optionsfilenotopened" : "ids_optionsfilenotsetaside", path);
  }
  if (MayReplace(path) && WriteFileAtomically(path, bytes)) {
    seen_[extension] = bytes;
    return {};
  }
  return Tr("ids_optionsfilenotsaved", path);
}

bool OptionsStore::Save(const char* extension, const QByteArray& bytes) {
  const QString failure = Write(extension, bytes);
  if (!failure.isEmpty()) emit SaveFailed(failure);
  return failure.isEmpty();
}

void OptionsStore::SetUnits(const UnitTable& units) {
  if (units == units_) return;
  if (!RereadIfChangedElsewhere(kUnitFileExtension, units_, &ReadUnitFile)) {
    units_ = units;
    // Kept at once as well as at exit, so that a crash does not take the user's units with it.
    Save(kUnitFileExtension, WriteUnitFile(units_));
  }
  emit UnitsChanged();
}

void OptionsStore::SetCurrentUnit(int row) {
  if (row < 0 || row >= kUnitCount || !units_.rows[row].used || row == units_.currentUnit) return;
  if (!RereadIfChangedElsewhere(kUnitFileExtension, units_, &ReadUnitFile)) {
    units_.currentUnit = row;
    Save(kUnitFileExtension, WriteUnitFile(units_));
  }
  emit UnitsChanged();
}

bool OptionsStore::SetMagnifications(const MagnificationTable& table) {
  const bool refused = RereadIfChangedElsewhere(kMagnificationFileExtension, magnifications_, &ReadMagnificationFile);
  if (!refused) magnifications_ = table;
  magnifications_.ClampCurrent();
  PublishMagnification();
  emit MagnificationsChanged();
  const bool saved =
      !refused && Save(kMagnificationFileExtension, WriteMagnificationFile(magnifications_, magnifications_.current));
  FollowMagnificationUnit();
  return saved;
}

void OptionsStore::SetCurrentMagnification(int index) {
  const int before = magnifications_.current;
  magnifications_.SetCurrent(index);
  if (magnifications_.current != before) {
    PublishMagnification();
    emit MagnificationsChanged();
  }
  FollowMagnificationUnit();
}

void OptionsStore::FollowMagnificationUnit() {
  // The unit of the objective in use, else that of the table's current magnification.
  QString unit;
  if (published_ && published_->GetObjectives().InUse()) {
    const CurrentMagnification::Objectives& objectives = published_->GetObjectives();
    unit = objectives.units.value(objectives.current);
  } else if (const MagnificationEntry* current = magnifications_.Current()) {
    unit = current->unit;
  }
  if (unit.isEmpty()) return;
  // Not a change of the user's, so nothing to tell: the unit follows over the units another copy saved.
  if (IsChangedElsewhere(kUnitFileExtension)) {
    Reread(kUnitFileExtension, units_, &ReadUnitFile);
    emit UnitsChanged();
  }
  for (int row = 1; row < kUnitCount && units_.rows[row].used; ++row) {
    if (units_.rows[row].symbol == unit) return SetCurrentUnit(row);
  }
}

bool OptionsStore::SetGridPresets(const QList<GridPreset>& presets) {
  if (RereadIfChangedElsewhere(kGridFileExtension, presets_, &ReadGridFile)) return false;
  presets_ = presets;
  return Save(kGridFileExtension, WriteGridFile(presets_));
}

bool OptionsStore::SetTargets(const QStringList& targets) {
  if (targets == targets_) return true;
  const bool refused = RereadIfChangedElsewhere(kTargetFileExtension, targets_, &ReadTargetFile);
  if (!refused) targets_ = targets;
  emit TargetsChanged();
  return !refused && Save(kTargetFileExtension, WriteTargetFile(targets_));
}

QStringList OptionsStore::SaveAtExit() {
  QStringList notSaved;
  if (!IsChangedElsewhere(kUnitFileExtension) && !SaveAtExit(kUnitFileExtension, WriteUnitFile(units_))) {
    notSaved.append(SettingsFilePath(kUnitFileExtension));
  }
  if (!AstronomyMode() && !SaveMagnificationsAtExit()) notSaved.append(SettingsFilePath(kMagnificationFileExtension));
  return notSaved;
}

bool OptionsStore::SaveMagnificationsAtExit() {
  if (IsChangedElsewhere(kMagnificationFileExtension)) {
    // The magnification chosen here goes on top of the other copy's table, when one was chosen and the table still
    // has it.
    MagnificationTable seen;
    ReadMagnificationFile(seen_.value(kMagnificationFileExtension), seen);
    const MagnificationEntry* chosen = magnifications_.Current();
    if (!chosen || (seen.Current() && seen.Current()->name == chosen->name)) return true;
    const QString name = chosen->name;
    Reread(kMagnificationFileExtension, magnifications_, &ReadMagnificationFile);
    const int index = magnifications_.IndexOf(name);
    if (index < 0) return true;
    magnifications_.current = index;
  }
  return SaveAtExit(kMagnificationFileExtension, WriteMagnificationFile(magnifications_, magnifications_.current));
}

bool OptionsStore::SaveAtExit(const char* extension, const QByteArray& bytes) {
  // A file that holds it already is not written again, which on a full disk would only fail.
  if (const auto seen = seen_.constFind(extension); seen != seen_.cend() && *seen == bytes) return true;
  // The user was told of a damaged file that stays when it was found: telling again at every exit would only nag.
  return !SetAsideKeptDamagedFile(extension) || Write(extension, bytes).isEmpty();
}

void OptionsStore::PublishMagnification() {
  if (!published_) return;
  // An objective of the nosepiece in use calibrates instead.
  if (published_->GetObjectives().InUse()) return;
  const MagnificationEntry* current = magnifications_.Current();
  published_->Set(current ? current->name : QString(), current ? current->resolution : 0);
}

}  // namespace skylarq
