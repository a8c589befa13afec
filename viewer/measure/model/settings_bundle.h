#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

#include "viewer/measure/model/column_layout.h"

namespace skylarq {

/// The measurement set-up that a user carries to another computer: the files of the shareable definition lists, as
/// the user's data folder keeps them (empty for a list that there is none of), and the columns of the results.
struct SettingsBundle {
  QByteArray measureTypes;  ///< "meatype"
  QByteArray columnTypes;   ///< "coltype"
  QByteArray rowTypes;      ///< "rowtype": the user's own rows, as their file holds them; the statistic rows are not
  QByteArray scripts;       ///< "luaobj"
  QByteArray presets;       ///< "colpreset"
  ColumnLayout columns;

  bool operator==(const SettingsBundle&) const = default;
};

/// The bundle file: the 16 bytes that name its kind, then one JSON object without white space.
QByteArray WriteSettingsBundle(const SettingsBundle& bundle);

/// Why a bundle file was refused.
enum class BundleRefusal { None, NotABundle, Damaged, Columns };

struct BundleReadResult {
  std::optional<SettingsBundle> bundle;
  BundleRefusal refusal = BundleRefusal::None;
};
/// The whole bundle, or none: every key must be there and well formed, and the three column tables hold 128 entries
/// each that make a list of the results. Row numbers 1 to 26 left 0 in the order are their own columns, as older
/// versions wrote them. `userColumns` is the number of user columns the bundle's column types give; with -1 the
/// columns are taken as they are, for a caller that checks them once it knows.
BundleReadResult ReadSettingsBundle(QByteArrayView file, int userColumns = 0);

}  // namespace skylarq
