#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "viewer/calibration/calibration.h"
#include "viewer/calibration/grids.h"
#include "viewer/calibration/magnification.h"
#include "viewer/calibration/targets.h"
#include "viewer/calibration/units.h"

namespace skylarq {

/// The units, magnifications, grid presets and targets of the run, with their files in the user's data folder.
/// `shell.Service<OptionsStore>()`. A damaged file is set aside and reported once the window is up; the next save
/// then writes a fresh one instead of the file the user may still want.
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

  /// Writes the units and the magnifications, as at exit. False when a file could not be written.
  bool SaveAtExit();
  /// What went wrong while reading, for the message after start-up.
  const QStringList& Problems() const { return problems_; }

 signals:
  void UnitsChanged();
  void MagnificationsChanged();
  void TargetsChanged();
  /// A file could not be written; `message` says which, for the user.
  void SaveFailed(const QString& message);

 private:
  template <typename T>
  void Load(const char* extension, T& value, DigestFileStatus (*read)(QByteArrayView, T&));
  bool Save(const char* extension, const QByteArray& bytes);
  void PublishMagnification();
  /// Shows lengths in the unit that the current magnification was calibrated in, when it names one.
  void FollowMagnificationUnit();

  QPointer<CurrentMagnification> published_;
  UnitTable units_ = UnitTable::BuiltIn();
  MagnificationTable magnifications_;
  QList<GridPreset> presets_;
  QStringList targets_ = DefaultTargets();
  QStringList problems_;
};

inline constexpr const char* kUnitFileExtension = ".unit";
inline constexpr const char* kMagnificationFileExtension = ".magn";
inline constexpr const char* kGridFileExtension = ".grid";
inline constexpr const char* kTargetFileExtension = ".tgt";

}  // namespace skylarq
