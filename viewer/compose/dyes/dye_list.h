#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

#include "viewer/compose/composite/composite.h"

namespace skylarq {

struct DyeEntry {
  int excitation = 546;  ///< nm
  int emission = 647;    ///< nm
  DyeColour colour = 0x0000FF;
  QString name;

  bool operator==(const DyeEntry&) const = default;
};

inline constexpr int kLeastWavelength = 300;
inline constexpr int kMostWavelength = 800;
/// A dye's name takes 1 to this many bytes in the file.
inline constexpr int kMostDyeNameBytes = 198;

/// Whether a name fits a line of the file.
bool IsValidDyeName(const QString& name);

struct DyeList {
  QByteArray header;  ///< the free first line, kept as it was, without its line end
  std::vector<DyeEntry> dyes;
  /// Lines (counted from 1) that could not be read; the dyes after them are kept.
  std::vector<int> damagedLines;
  /// The dyes of damaged lines whose only fault is a wavelength outside 300..800: the editor cannot hold them, but
  /// their colours may still be chosen.
  std::vector<DyeEntry> outOfRange;
};

/// Reads lines ending in CR LF or LF alike. Names are UTF-8 where they are valid, otherwise Latin-1.
DyeList ParseDyeList(QByteArrayView bytes);
/// The header, the dyes sorted by name without regard to case, and the terminator, with CR LF line ends and UTF-8
/// names. Dyes whose names do not fit are left out.
QByteArray SerializeDyeList(const DyeList& list);

enum class DyeSource { User, Shipped, None };

struct LoadedDyeList {
  DyeList list;
  DyeSource source = DyeSource::None;
  QString path;
};

/// The user's list, or the shipped one when the user has none yet.
LoadedDyeList LoadDyeList();
/// The shipped list alone.
LoadedDyeList LoadShippedDyeList();
/// Writes the user's list in one step. When the user's file had damaged lines, it is set aside first, so that what
/// could not be read survives, and `loaded` then has none. False when it could not be written.
bool SaveDyeList(LoadedDyeList& loaded, const DyeList& list);

/// Whether there is a list to edit: the user's or the shipped one.
bool DyeListExists();

/// The names of the dyes by their colours; the first dye of a colour wins.
std::map<DyeColour, QString> LoadDyeNames();

}  // namespace skylarq
