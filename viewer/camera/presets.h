#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "common/preset_codec.h"
#include "include/orvex/icam.h"

namespace skylarq::camera {

/// Moves a preset file that cannot be read out of the way, under a name of its own beside it, so that the next save
/// does not overwrite what the user may still recover. A folder where the file belongs is no damaged file and stays as
/// it is. Answers what the user is told: where the file went or, once a run, that it could not be moved and is not
/// written over, or that a folder is in the way.
std::optional<QString> SetPresetFileAside(const QString& path);

/// Before a preset file is written: one there that does not read, as `reads` tells, is set aside first, and `told`
/// gets what the user is told of it, at every save it stays in the way of. False then: it must not be written over.
bool SetPresetFileAsideBeforeWrite(const QString& path, const std::function<bool()>& reads,
                                   std::optional<QString>& told);

/// The presets that an SDK camera keeps, as a list the user edits. Edits change a copy; `Commit` hands the whole
/// list to the camera. Results are `orvex::PresetStatus` codes: 0 for success, negative for failure.
///
/// An SDK that has no store for a camera forgets its presets when the camera closes. The viewer then keeps them itself,
/// in a preset file of the camera's model in the user's data folder, and hands them back when the camera opens again.
class PresetList {
 public:
  /// Reads the camera's list and owner, with the presets kept for it when the camera has forgotten them. Without
  /// `IPreset` the list is empty and `Exists` is false.
  explicit PresetList(orvex::ICam& camera);

  bool Exists() const { return store_ != nullptr; }
  /// The model and white-balance mode that the presets belong to.
  const std::u16string& Owner() const { return owner_; }
  const std::vector<orvex::PresetRecord>& Records() const { return records_; }
  QStringList Names() const;

  // On the camera at once.

  /// Stores the settings in force under a new name, and reads the list again.
  int Save(const QString& name);
  /// `orvex::IPreset::kDefaults` loads the camera's factory settings.
  int Load(int index);
  int Overwrite(int index);

  // On the copy.

  int Remove(int index);
  int Swap(int from, int to);
  /// A name taken by another preset of the copy is refused.
  int Rename(int index, const QString& name);
  /// Replaces the copy by the file's presets. A file of another model, or a damaged one, changes nothing.
  int Import(const QString& path);
  int Export(const QString& path) const;
  /// Hands the copy to the camera, and reads the camera's list again once it took it; a refusal leaves the copy.
  int Commit();

  /// Where the viewer keeps the presets of a camera whose SDK has no store for them; empty when it has one.
  const QString& KeptFile() const { return keptFile_; }

  /// The message for a result, or empty for success.
  static QString ErrorText(int status);

 private:
  void Reload();
  /// Writes the camera's list to the kept file, if there is one, after a change that succeeded with `result`, and
  /// warns when it cannot. Returns `result`.
  int Keep(int result) const;

  orvex::IPreset* store_;
  std::u16string owner_;
  QString keptFile_;
  std::vector<orvex::PresetRecord> records_;
};

}  // namespace skylarq::camera
