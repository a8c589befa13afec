#pragma once

#include <QString>
#include <array>
#include <optional>

#include "viewer/calibration/digest_file.h"

namespace skylarq {

/// A named magnification and the calibration that it gives.
struct MagnificationEntry {
  QString name;           ///< empty: a free entry
  double resolution = 0;  ///< pixels per metre
  QString unit;           ///< symbol of the length unit that the calibration was entered in

  bool operator==(const MagnificationEntry&) const = default;
};

inline constexpr int kMagnificationCount = 1024;
inline constexpr int kMagnificationNameUnits = 32;  ///< UTF-16 code units of a stored name, with its NUL
inline constexpr int kMagnificationUnitUnits = 16;
inline constexpr int kMaxMagnificationName = kMagnificationNameUnits - 1;

/// The magnifications of the whole run. The used entries form a prefix.
struct MagnificationTable {
  std::array<MagnificationEntry, kMagnificationCount> entries;
  int current = -1;  ///< -1: none

  bool operator==(const MagnificationTable&) const = default;

  int Count() const;
  bool IsFull() const { return Count() == kMagnificationCount; }
  /// The current entry, when the index points at a used one.
  const MagnificationEntry* Current() const;
  /// Sets the current index, or -1 when it names no used entry.
  void SetCurrent(int index);
  /// Whether a used entry has this name, in any letter case.
  bool Exists(const QString& name) const { return IndexOf(name) >= 0; }
  /// The used entry of this name, in any letter case; -1 for none.
  int IndexOf(const QString& name) const;
  /// Adds an entry behind the used ones and makes it current. False when the table is full.
  bool Add(const MagnificationEntry& entry);
  /// Removes an entry and moves the ones behind it up; the current index follows its entry.
  void Remove(int index);
  /// Exchanges two used entries; the current index follows its entry.
  void Swap(int first, int second);
  /// Keeps the index inside the used entries (when there are any).
  void ClampCurrent();
};

/// The current layout: 1024 records of 104 bytes, the index and the MD5 digest.
QByteArray WriteMagnificationFile(const MagnificationTable& table, int current);
/// Reads any of the four layouts, known by their sizes, into `table`. Older layouts of fewer records overwrite only
/// as many leading entries as they hold. A damaged file changes nothing.
DigestFileStatus ReadMagnificationFile(QByteArrayView bytes, MagnificationTable& table);

/// A typed magnification name as it is stored: a bare number, or a number with a lower-case "x", gets an "X".
QString NormalizeMagnificationName(const QString& typed);

/// The resolution that a line of `pixels` gives when it is `lengthText` long in a unit of `unitRatio` per metre.
struct CalibrationResult {
  double resolution = -1;  ///< pixels per metre; -1 when there is none
  const char* error = "";  ///< text key to show in place of the resolution; empty for none
};
CalibrationResult ComputeCalibration(double pixels, const QString& lengthText, double unitRatio);

}  // namespace skylarq
