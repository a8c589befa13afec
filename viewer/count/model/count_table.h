#pragma once

#include <QByteArray>
#include <QStringList>
#include <span>
#include <vector>

#include "viewer/base/settings.h"
#include "viewer/libs/pixwerk/segmentation.h"

namespace skylarq {

/// What the result list shows: the phases' shares, one row per object, or one row per category.
enum class CountLayout { Region, Object, Category };

CountLayout LayoutFor(pixwerk::CountScenario scenario, bool objectMode);

/// One category's objects: their count, and the mean and population deviation of each value.
struct CountCategoryStats {
  int category = 0;
  int count = 0;
  double perimeterMean = 0, perimeterDeviation = 0;
  double intensityMean = 0, intensityDeviation = 0;
  double areaMean = 0, areaDeviation = 0;
};

std::vector<CountCategoryStats> CategoryStats(std::span<const pixwerk::CountObject> objects, int categories);

struct CountSort {
  int column = -1;  ///< -1: the count's own order
  bool ascending = true;
  bool operator==(const CountSort&) const = default;
};

struct CountTableInput {
  std::span<const pixwerk::CountObject> objects;
  QStringList categoryNames;
  double regionArea = 0;  ///< pixels
  CountLayout layout = CountLayout::Object;
  double scale = 1;  ///< of a length in pixels into the current unit
  int decimals = 2;
  CountSort sort;
};

/// The rows of the result list, as the pane and the exports show them.
struct CountTable {
  QStringList headers;
  std::vector<QStringList> rows;
  /// Per row: the object's number, -1 for the total, -2 for the average, the row count for "others", 0 for a category.
  std::vector<int> rowIds;
};

CountTable MakeCountTable(const CountTableInput& input);

/// The columns of a layout.
int ColumnCount(CountLayout layout);

/// `value` with `decimals` as C's printf writes it, with the user's decimal point and no grouping.
QString FormatCountNumber(double value, int decimals);

/// The longest text a cell of the result list shows; the exports write the whole text.
inline constexpr int kCountCellCharacters = 255;

/// The column widths of the result list with `columns` columns, each stored as a fraction of the width they share (one
/// little-endian double per column), so that each layout keeps its own.
Setting<QByteArray> CountColumnWidthsSetting(int columns);

/// The widths of `columns` columns sharing `available` pixels by the stored fractions; an equal share each when the
/// value does not hold exactly one fraction per column, and for a fraction too small to see. No column gets less
/// than `minimum`, and an equal share no less than the width of its column's header in `headers`, when given: the
/// columns may then outgrow `available`.
std::vector<int> CountColumnWidths(const QByteArray& stored, int columns, int available, int minimum,
                                   std::span<const int> headers = {});

/// What is stored of the columns' `widths` now: the fractions of `available` that `CountColumnWidths` reads, of the
/// widths the user set alone. `applied` are the widths that `CountColumnWidths` gave from `stored`; a column still as
/// wide keeps its stored fraction, or none when it had none, and goes on sharing out the width. A column resized since
/// gets its fraction. Empty when no column has a width that the user set.
QByteArray CountColumnFractions(std::span<const int> widths, int available, const QByteArray& stored,
                                std::span<const int> applied);

}  // namespace skylarq
