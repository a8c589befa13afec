#include "viewer/base/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QSettings>
#include <utility>

#include "viewer/base/paths.h"

namespace skylarq {
namespace {

// Long enough to gather the changes of one slider drag, short enough that a crash loses next to nothing.
constexpr int kSaveDelayMs = 1000;

SettingsStore* currentStore = nullptr;

QByteArray ReadContents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

SettingsStore::SettingsStore(QString filePath)
    : filePath_(std::move(filePath)), previous_(std::exchange(currentStore, this)) {
  saveTimer_.setSingleShot(true);
  saveTimer_.setInterval(kSaveDelayMs);
  connect(&saveTimer_, &QTimer::timeout, this, &SettingsStore::Save);
  connect(this, &SettingsStore::Changed, &saveTimer_, qOverload<>(&QTimer::start));
  Load();
}

SettingsStore::~SettingsStore() {
  Save();
  currentStore = previous_;
}

SettingsStore& SettingsStore::Current() {
  if (!currentStore) qFatal("A setting was used before the settings store was opened");
  return *currentStore;
}

void SettingsStore::Load() {
  const QSettings file(filePath_, QSettings::IniFormat);
  const QStringList keys = file.allKeys();  // the file is only parsed, and found damaged, on first use
  if (file.status() == QSettings::FormatError) {
    keepsDamagedFile_ = !SetAsideAsDamaged(setAsideAtStart_);
    if (keepsDamagedFile_) damagedContents_ = ReadContents(filePath_);
    // The user is told of it at start (KeepsDamagedFile), so that the saves it fails need not say so again.
    failing_ = keepsDamagedFile_;
    return;
  }
  for (const QString& key : keys) {
    QVariant value = file.value(key);
    // A hand-written text with commas comes back as a list.
    if (value.typeId() == QMetaType::QStringList) value = value.toStringList().join(", ");
    entries_.insert(key.toLower(), {key, value});
  }
}

bool SettingsStore::KeepsDamagedFile() const {
  const std::scoped_lock lock(mutex_);
  return keepsDamagedFile_;
}

QVariant SettingsStore::Value(const QString& key) const {
  const std::scoped_lock lock(mutex_);
  return entries_.value(key.toLower()).value;
}

void SettingsStore::SetValue(const QString& key, const QVariant& value) {
  {
    const std::scoped_lock lock(mutex_);
    Entry& entry = entries_[key.toLower()];
    if (entry.value == value) return;
    entry = {key, value};
    changed_.insert(key.toLower());
  }
  emit Changed(key);
}

void SettingsStore::Remove(const QString& key) {
  {
    const std::scoped_lock lock(mutex_);
    // Another viewer may have written it into the file: the next save takes it out there too.
    changed_.insert(key.toLower());
    if (entries_.remove(key.toLower()) == 0) return;
  }
  emit Changed(key);
}

QStringList SettingsStore::Keys(const QString& section) const {
  const QString prefix = section + '/';
  const std::scoped_lock lock(mutex_);
  QStringList keys;
  for (const Entry& entry : entries_) {
    if (entry.spelling.startsWith(prefix, Qt::CaseInsensitive)) keys << entry.spelling.mid(prefix.size());
  }
  return keys;
}

bool SettingsStore::Save() {
  bool failed = false;
  bool announce = false;
  bool damaged = false;
  QString setAside;
  {
    const std::scoped_lock lock(mutex_);
    if (changed_.isEmpty()) return true;
    // What the file holds now, as another viewer may have written it meanwhile; it is found damaged only once read.
    QStringList stored;
    bool anew = !QFileInfo::exists(filePath_);
    if (!anew) {
      const QSettings probe(filePath_, QSettings::IniFormat);
      stored = probe.allKeys();
      // One left damaged since it was read is not parsed again while it stays as it was, and so probes as sound; one
      // that another viewer wrote in its place meanwhile is sound, and takes the changes like any other.
      anew = probe.status() == QSettings::FormatError ||
             (keepsDamagedFile_ && ReadContents(filePath_) == damagedContents_);
      // One that cannot be moved aside is not written over: it may hold what the user wants back.
      damaged = anew && !SetAsideAsDamaged(setAside);
    }
    keepsDamagedFile_ = damaged;
    if (damaged) damagedContents_ = ReadContents(filePath_);
    failed = damaged || !Write(anew, stored);
    if (!failed) changed_.clear();
    // Once for a run of failures: every later change tries again, and a full disk would otherwise ask each second.
    announce = failed && !failing_;
    failing_ = failed;
  }
  // The user learns where the settings they may still want went, as of a file moved at start.
  if (!setAside.isEmpty()) emit SetAside(filePath_, setAside);
  if (announce) emit SaveFailed(filePath_, damaged);
  return !failed;
}

bool SettingsStore::Write(bool anew, const QStringList& stored) {
  // QSettings merges these changes into the file as it finds it on disk, under its lock. A file that is gone or
  // damaged is written anew from all this viewer holds, so that none of it is lost.
  QSettings file(filePath_, QSettings::IniFormat);
  if (anew) {
    for (const Entry& entry : std::as_const(entries_)) file.setValue(entry.spelling, entry.value);
  } else {
    QMultiHash<QString, QString> spellings;  // by lower-case key
    for (const QString& spelling : stored) spellings.insert(spelling.toLower(), spelling);
    for (const QString& key : std::as_const(changed_)) {
      const auto entry = entries_.constFind(key);
      for (const QString& spelling : spellings.values(key)) {
        if (entry == entries_.cend() || spelling != entry->spelling) file.remove(spelling);
      }
      if (entry != entries_.cend()) file.setValue(entry->spelling, entry->value);
    }
  }
  file.sync();
  return file.status() == QSettings::NoError;
}

bool SettingsStore::SetAsideAsDamaged(QString& setAside) const {
  setAside = SetAsideDamagedFile(filePath_);
  return !setAside.isEmpty() || !QFileInfo::exists(filePath_);
}

}  // namespace skylarq
