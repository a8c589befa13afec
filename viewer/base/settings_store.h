#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVariant>
#include <mutex>

namespace skylarq {

/// The user's settings: values under "Section/Key" names that ignore case, kept in an INI file.
///
/// Features declare typed `Setting`s (settings.h) instead of calling the store. Values may be read and written on
/// any thread; the file follows shortly after a change and when the store goes.
class SettingsStore : public QObject {
  Q_OBJECT

 public:
  /// Loads `filePath` and becomes the current store. A damaged file is set aside, so the defaults apply; one that
  /// cannot be moved aside is left as it is, and not written over: each save tries to move it again, and fails while
  /// it cannot.
  explicit SettingsStore(QString filePath);
  ~SettingsStore() override;

  static SettingsStore& Current();

  /// Whether the file, when last read or written, was damaged and could not be moved aside. One found so at start is
  /// for the caller to tell of: the saves that fail on it do not announce it.
  bool KeepsDamagedFile() const;
  /// Where a damaged file found at start was moved aside to; empty when none was. For the caller to tell of, as the
  /// store is made before there is a window to tell it in.
  QString SetAsideAtStart() const { return setAsideAtStart_; }

  /// The stored text or byte array; invalid when there is none.
  QVariant Value(const QString& key) const;
  void SetValue(const QString& key, const QVariant& value);
  void Remove(const QString& key);
  /// The names of the values in a section, without the section.
  QStringList Keys(const QString& section) const;

  /// Writes pending changes now, into the file as it is then: values that another viewer wrote meanwhile and this
  /// one did not change stay. False when the file could not be written; the file is then as it was, and the changes
  /// are kept to be written again.
  bool Save();

 signals:
  void Changed(const QString& key);
  /// The file could not be written, after it last could. `damaged`: it is damaged and could not be moved aside, and so
  /// is not written over.
  void SaveFailed(const QString& filePath, bool damaged);
  /// A save found the file damaged, or could at last move aside the damaged one that stayed, and moved it to
  /// `setAside`.
  void SetAside(const QString& filePath, const QString& setAside);

 private:
  struct Entry {
    QString spelling;
    QVariant value;
  };

  void Load();
  /// Writes the changes into the file, or all the values into a new one when `anew`; under the lock.
  bool Write(bool anew, const QStringList& stored);
  /// Moves the damaged file aside, naming in `setAside` where it went; false when it is still there.
  bool SetAsideAsDamaged(QString& setAside) const;

  const QString filePath_;
  SettingsStore* const previous_;
  QTimer saveTimer_;
  mutable std::mutex mutex_;
  QMap<QString, Entry> entries_;  // by lower-case key
  /// The lower-case keys set or removed since the last save. Only these are written, so that another viewer's
  /// changes to the same file are kept.
  QSet<QString> changed_;
  bool failing_ = false;
  bool keepsDamagedFile_ = false;
  QString setAsideAtStart_;
  /// What the damaged file held when it was last found so and could not be moved aside.
  QByteArray damagedContents_;
};

}  // namespace skylarq
