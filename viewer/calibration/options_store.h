#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include "viewer/calibration/calibration.h"
#include "viewer/calibration/grids.h"
#include "viewer/calibration/magnification.h"
#include "viewer/calibration/targets.h"
#include "viewer/calibration/units.h"

namespace skylarq {

/// The units, magnifications, grid presets and targets of the run, with their files in the user's data folder.
/// `shell.Service<OptionsStore>()`. A damaged file is set aside and reported once the window is up; the next save
/// then writes a fresh one instead of the file the user may still want. One that cannot be moved aside is reported
/// so, and is not written over: each save first tries to move it aside again, and fails while it cannot; once the
/// user has moved it away, the save writes what this run holds. A change to a file that another copy of the program
/// changed since this one last read or wrote it is refused: the file is read again instead, so that what the other
/// copy saved stays, and the user told. One that the other copy left damaged is treated as at start-up, and the user
/// told of it at once.
class OptionsStore : public QObject {
  Q_OBJECT

 public:
  OptionsStore();

  /// Keeps `target` on the current magnification from now on, starting at once.
  void PublishTo(CurrentMagnification& target);

  const UnitTable& Units() const { return units_; }
  void SetUnits(const UnitTable& units);
  void SetCurrentUnit(int row);

  const MagnificationTable& Magnifications() const { return magnifications_; }
  /// Replaces the table and saves it; false (after telling the user) when the file could not be written. The length
  /// unit follows the current entry's, as it does when an entry is chosen.
  bool SetMagnifications(const MagnificationTable& table);
  void SetCurrentMagnification(int index);

  const QList<GridPreset>& GridPresets() const { return presets_; }
  bool SetGridPresets(const QList<GridPreset>& presets);

  const QStringList& Targets() const { return targets_; }
  bool SetTargets(const QStringList& targets);

  /// Writes the units and the magnifications, as at exit, where they differ from what their files hold. A file that
  /// another copy of the program changed is left as that copy saved it, with its current unit or magnification: the
  /// window is going, and so is the way to tell the user. Only a magnification chosen here since the file was last
  /// read or written, and still in that copy's table, becomes its current one. A damaged file that still cannot be
  /// moved aside is left as it is without a word, as the user was told of it already. Returns the paths of the files
  /// that could not be written, for the caller to tell of in one message with whatever else the exit could not keep;
  /// no SaveFailed comes of them.
  QStringList SaveAtExit();
  /// What went wrong while reading, for the message after start-up.
  const QStringList& Problems() const { return problems_; }

 signals:
  void UnitsChanged();
  void MagnificationsChanged();
  void TargetsChanged();
  /// A file could not be written; `message` says which, for the user.
  void SaveFailed(const QString& message);
  /// A change was refused because another copy of the program changed the file at `path`, which was read again.
  void ChangedElsewhere(const QString& path);
  /// A file read again while the program runs was found damaged, or a damaged one that could not be moved aside so far
  /// was moved by a save; `message` says what became of it, for the user.
  void FileDamaged(const QString& message);

 private:
  template <typename T>
  using FileReader = DigestFileStatus (*)(QByteArrayView, T&);
  template <typename T>
  void Load(const char* extension, T& value, FileReader<T> read);
  /// Reads the file again into `value`; one found damaged is set aside or kept as at start-up, and the user told.
  template <typename T>
  void Reread(const char* extension, T& value, FileReader<T> read);
  /// Moves the damaged file aside, or else keeps it from being written over; what the user is to be told of it.
  QString SetAsideDamaged(const char* extension);
  /// When another copy of the program changed the file, reads it again into `value` and says so; true then.
  template <typename T>
  bool RereadIfChangedElsewhere(const char* extension, T& value, FileReader<T> read);
  /// Whether the file holds other bytes than this store last read from it or wrote into it, or is there, even empty,
  /// where there was none.
  bool IsChangedElsewhere(const char* extension) const;
  /// Moves a damaged file that could not be moved aside so far out of the way of a save; false while it stays.
  bool SetAsideKeptDamagedFile(const char* extension);
  /// Writes the file; what the user is to be told when it is not written, else empty.
  QString Write(const char* extension, const QByteArray& bytes);
  /// Writes the file; false, after telling the user, when it is not written.
  bool Save(const char* extension, const QByteArray& bytes);
  /// The same at exit, without a word: false only when the file could not be written. A file that holds `bytes`
  /// already, or a damaged one that stays, of which the user was told when it was found, is left as it is.
  bool SaveAtExit(const char* extension, const QByteArray& bytes);
  /// False only when the file could not be written.
  bool SaveMagnificationsAtExit();
  void PublishMagnification();
  /// Shows lengths in the unit that the current magnification was calibrated in, when it names one.
  void FollowMagnificationUnit();

  QPointer<CurrentMagnification> published_;
  UnitTable units_ = UnitTable::BuiltIn();
  MagnificationTable magnifications_;
  QList<GridPreset> presets_;
  QStringList targets_ = DefaultTargets();
  QStringList problems_;
  /// What each file held when this store last read or wrote it, by extension; none for no file, nor for one that
  /// could not be read or was set aside. A damaged file kept where it is may have been seen empty.
  QHash<QString, QByteArray> seen_;
  /// The extensions of damaged files that could not be moved aside, and so are not written over.
  QSet<QString> damaged_;
};

inline constexpr const char* kUnitFileExtension = ".unit";
inline constexpr const char* kMagnificationFileExtension = ".magn";
inline constexpr const char* kGridFileExtension = ".grid";
inline constexpr const char* kTargetFileExtension = ".tgt";

}  // namespace skylarq
