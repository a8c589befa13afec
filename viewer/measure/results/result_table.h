#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "viewer/measure/model/column_layout.h"
#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/layer_set.h"

namespace skylarq {

// The results of a layer as a table: a row for each measured object and each custom measurement, in the order of
// the layer's list, then the statistic rows. Cells are computed from the objects whenever they are asked for; the
// list, the exports and the statistics all take them from `ResultCell`.

/// One row of a layer's results: an object, or the custom measurement that a group of the layer is.
struct RowEntry {
  ObjectHandle object = kNoObject;
  int group = -1;  ///< the index of the group in the layer's list, when the row is a custom measurement

  bool operator==(const RowEntry&) const = default;
};

struct ResultOptions {
  /// The members of a custom measurement have rows of their own before its row; off, its row stands for them.
  bool showMembers = true;
  std::vector<StatisticRow> statistics;
  /// The user's rows, after the statistic rows: each cell is its row's script for the column over the whole layer.
  std::vector<RowType> userRows;
};

/// The rows of the objects and the custom measurements of a layer, in order. Texts, scale bars and arrows have none.
std::vector<RowEntry> RowEntries(const Layer& layer, bool showMembers);

/// The built-in columns by number: 0 the row number, 1 the name, up to 26 the type.
inline constexpr uint32_t kIndexColumn = 0;
inline constexpr uint32_t kNameColumn = 1;
inline constexpr uint32_t kMeanIntensityColumn = 24;
/// The text key of a built-in column's title; null for another column.
const char* ColumnTitleKey(const ColumnKey& column);
/// Whether the column's value is a length, an area or an angle: what its title's unit is.
enum class ColumnUnit { None, Length, Area, Angle };
/// Of a built-in column; none for a user column.
ColumnUnit UnitOfColumn(const ColumnKey& column);
/// Of any column: a user column's is the kind of value of the first script that fills it.
ColumnUnit UnitOfColumn(const ColumnKey& column, const Definitions& definitions);

/// What a cell shows, and the number that the statistics of its column take from it.
struct Cell {
  QString text;
  std::optional<double> value;
};

/// The text of an object's cell in a column, in the object's units; empty when the object has no such value.
QString ObjectCellText(const Mobj& object, const ColumnKey& column);

/// The number that the statistics of a column take from an object; none when the object has none there.
std::optional<double> ObjectValue(const Mobj& object, const ColumnKey& column);
/// The number that the statistics of a column take from a row: an object's, or what a custom measurement's script
/// gave; none for the mean intensity while the set has no picture.
std::optional<double> RowValue(const Layer& layer, const RowEntry& entry, const ColumnKey& column);
/// Whether the statistics of a column may take anything from its cells: any but the row number's, as a script may
/// give a value to a column that has none of its own.
bool ColumnHasValues(const ColumnKey& column);
/// A statistic of a column's values in row order; empty when there is none (a count of 0 is empty too).
QString FormatStatistic(std::span<const double> values, StatisticRow row, int decimals);
/// The texts of several statistics of the same values, in the order of `rows`.
std::vector<QString> FormatStatistics(std::span<const double> values, std::span<const StatisticRow> rows, int decimals);

/// The statistic of a column over the rows; empty when no row has a value there (and a count of 0 is empty too).
QString ColumnStatistic(const Layer& layer, const std::vector<RowEntry>& entries, const ColumnKey& column,
                        StatisticRow row);

/// The text of any row of a layer's results: `row` counts the entries first, then the statistic rows and the user's
/// rows, which follow only when there is at least one entry.
QString ResultCell(const Layer& layer, const std::vector<RowEntry>& entries, const ResultOptions& options, int row,
                   const ColumnKey& column);
/// A cell of a user's row: its name, or the text of its script for the column.
QString UserRowCell(const Layer& layer, const RowType& row, const ColumnKey& column);
/// The number of rows, the statistic and the user's rows included.
int ResultRowCount(const std::vector<RowEntry>& entries, const ResultOptions& options);

/// The texts of one row, by the positions of the column layout, and the values of the object's segments.
struct RowTexts {
  std::array<QString, kColumnPositions> cells;
  QString segments;  ///< the segment values, separated by ";"
  int layer = 0;     ///< of the layer in its set
};

/// The rows of every layer of a set, in the order of the layers.
struct ResultTable {
  std::vector<RowTexts> rows;
  bool calibrated = false;
};

/// The rows of one layer and its statistic rows, appended.
void AppendLayerRows(const LayerSet& set, int layer, const ColumnLayout& columns, const ResultOptions& options,
                     ResultTable& table);
ResultTable BuildResultTable(const LayerSet& set, const ColumnLayout& columns, const ResultOptions& options);

/// A column that an export writes.
struct ExportColumn {
  int position = 0;  ///< in the layout, and in `RowTexts::cells`
  ColumnKey column;
  QString title;
  ColumnUnit unit = ColumnUnit::None;  ///< what its value is, which a workbook's title tells
};
/// A column's title: a built-in column's translated caption, a user column's name, as the list shows them.
QString ColumnTitle(const ColumnKey& column, const Definitions& definitions);
/// The shown columns of the layout, in its order.
std::vector<ExportColumn> ShownColumns(const ColumnLayout& columns, const Definitions& definitions);
/// The shown columns of the layout that have a text in some row of the tables; the row number always.
std::vector<ExportColumn> BuildExportColumns(const ColumnLayout& columns, const Definitions& definitions,
                                             const std::vector<const ResultTable*>& tables);

/// The six texts of a statistics record as the property pane shows them: count, mean, minimum, maximum and the two
/// deviations, the decimal ones with the user's decimals.
std::array<QString, 6> FormatStatisticsRow(const RegionStats& stats, int decimals);
/// Their captions, as text keys.
extern const std::array<const char*, 6> kStatisticsCaptions;

/// The values of an object's segments, or of its second series (the angles, in the angle unit), in the decimals.
QStringList SegmentValues(const Mobj& object, bool second);

}  // namespace skylarq
