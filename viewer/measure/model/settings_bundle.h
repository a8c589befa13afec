#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
  ColumnTables columns;     ///< user columns by their index in the column types above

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
/// each. Row numbers 1 to 26 left 0 in the order are their own columns, as older versions wrote them. Whether the
/// tables make a list can be told only over the bundle's column types, which its caller reads (`LayoutOfTables`,
/// `ValidateColumnLayout`).
BundleReadResult ReadSettingsBundle(QByteArrayView file);

}  // namespace skylarq
