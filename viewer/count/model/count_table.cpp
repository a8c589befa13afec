/*
 * Turns the objects of a count into the headers, text rows and row ids of the result list, and
 * keeps the widths of its columns. MakeCountTable sets the headers for the layout and hands over
 * to one of three fill functions, which push a row and its id together so that both vectors stay
 * in step. Sorting works on a vector of indexes, so the caller's objects keep their order. The
 * width functions at the end form a round trip: CountColumnWidths turns stored fractions into
 * pixels, and CountColumnFractions turns pixels back into fractions, keeping those of untouched
 * columns.
 */
#include "viewer/count/model/count_table.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

#include "viewer/count/model/decimal_budget.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

using pixwerk::CountObject;

// The index is the number of decimals, so both tables need an entry for each value from 0 to 6,
// the range their users clamp to.
constexpr std::array<const char*, 7> kFormats{"%.0f", "%.1f", "%.2f", "%.3f", "%.4f", "%.5f", "%.6f"};
constexpr std::array<const char*, 7> kPairFormats{"(%.0f, %.0f)", "(%.1f, %.1f)", "(%.2f, %.2f)", "(%.3f, %.3f)",
                                                  "(%.4f, %.4f)", "(%.5f, %.5f)", "(%.6f, %.6f)"};

// Both texts go into one arg call, so a "%2" inside the first translation would not be taken for a
// placeholder.
QString Joined(const char* first, const char* second) { return QStringLiteral("%1 (%2)").arg(Tr(first), Tr(second)); }

QString Number(double value, int decimals) { return FormatCountNumber(value, decimals); }

QString Pair(double x, double y, int decimals) {
  return langpak::Format(QString::fromLatin1(kPairFormats[std::clamp(decimals, 0, 6)]), {x, y});
}

// A category without a name shows its number counted from 1: with three names, category 4 becomes
// "5".
QString NameOf(const QStringList& names, int category) {
  return category >= 0 && category < names.size() ? names[category] : QString::number(category + 1);
}

/// The indexes of `count` elements in the order to show: sorted ascending by `key` when there is one, then reversed
/// for a descending sort.
template <typename Key>
std::vector<size_t> DisplayOrder(size_t count, const CountSort& sort, Key&& key, bool sorted) {
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  // The sort is stable, so equal keys keep the count's order; the reversal below then turns that
  // order round as well. Areas 5, 9, 5 give the indexes 0, 2, 1 ascending and 1, 2, 0 descending.
  // Without a sort key, a descending sort still shows the count's order backwards.
  if (sorted) std::ranges::stable_sort(order, [&](size_t a, size_t b) { return key(a) < key(b); });
  if (!sort.ascending) std::ranges::reverse(order);
  return order;
}

// Lists each object with its area and share, then one row for the uncovered rest of the region.
// Columns 1 and 2 both sort by area, since a share is the area over a constant; column 0 keeps the
// count's order.
void FillRegion(const CountTableInput& input, CountTable& table) {
  const auto& objects = input.objects;
  // The scale is for lengths, so areas take its square: at 0.5, 200 pixels become 50.
  const double squared = input.scale * input.scale;
  const auto order = DisplayOrder(
      objects.size(), input.sort, [&](size_t i) { return objects[i].area; }, input.sort.column > 0);
  const bool shares = input.regionArea > 0;
  // The budget makes the share column add up to exactly 100. Three objects of a third each take
  // 33.33 three times at 2 decimals and leave 0.01 for the last row, even though they cover the
  // whole region. Shares must therefore be taken in the loop, before Rest is read.
  DecimalBudget budget(100, input.decimals);
  double covered = 0;
  for (const size_t i : order) {
    const CountObject& object = objects[i];
    covered += object.area;
    table.rows.push_back({NameOf(input.categoryNames, object.category), Number(object.area * squared, input.decimals),
                          shares ? budget.Take(object.area * 100 / input.regionArea) : QString()});
    table.rowIds.push_back(object.id);
  }
  if (objects.empty()) return;
  // Objects that cover more than the region leave 0, not a negative area. The inner maximum keeps
  // the upper bound from falling below the lower one, which std::clamp requires.
  const double others = std::clamp(input.regionArea - covered, 0.0, std::max(input.regionArea, 0.0));
  table.rows.push_back({Tr("ids_oth"), Number(others * squared, input.decimals), shares ? budget.Rest() : QString()});
  table.rowIds.push_back(static_cast<int>(objects.size()) + 1);
}

void FillObjects(const CountTableInput& input, CountTable& table) {
  const auto& objects = input.objects;
  const int column = input.sort.column;
  // Each branch returns a pair of doubles because a lambda has one return type. Only the position
  // uses the second value: it sorts by x, then by y. Columns 4 and 5, area and share, both fall to
  // the default.
  const auto key = [&](size_t i) {
    const CountObject& o = objects[i];
    switch (column) {
      case 2: return std::pair(o.x, o.y);
      case 3: return std::pair(o.perimeter, 0.0);
      case 6: return std::pair(o.intensity, 0.0);
      default: return std::pair(o.area, 0.0);
    }
  };
  // The index and category columns, 0 and 1, have no key and keep the count's order.
  const auto order = DisplayOrder(objects.size(), input.sort, key, column > 1);
  const double c = input.scale;
  const int n = input.decimals;
  const bool shares = input.regionArea > 0;
  // The sums add unrounded values, so the total can differ from the sum of the cells shown: three
  // areas of 0.333 read 0.33 each, but total 1.00 at 2 decimals.
  double perimeters = 0, areas = 0, pixels = 0, intensities = 0;
  for (const size_t i : order) {
    const CountObject& o = objects[i];
    perimeters += o.perimeter * c;
    areas += o.area * c * c;
    pixels += o.area;
    intensities += o.intensity;
    table.rows.push_back({QString::number(o.id), NameOf(input.categoryNames, o.category), Pair(o.x * c, o.y * c, n),
                          Number(o.perimeter * c, n), Number(o.area * c * c, n),
                          shares ? Number(o.area * 100 / input.regionArea, n) : QString(), Number(o.intensity, n)});
    table.rowIds.push_back(o.id);
  }
  // For a single object, the total and the average would only repeat its row. Both are added after
  // the sorted rows, so they stay last in either direction.
  if (objects.size() < 2) return;
  const auto count = static_cast<double>(objects.size());
  const double share = shares ? pixels * 100 / input.regionArea : 0;
  table.rows.push_back({Tr("ids_total"),
                        {},
                        {},
                        Number(perimeters, n),
                        Number(areas, n),
                        shares ? Number(share, n) : QString(),
                        Number(intensities, n)});
  table.rowIds.push_back(-1);
  table.rows.push_back({Tr("ids_avg"),
                        {},
                        {},
                        Number(perimeters / count, n),
                        Number(areas / count, n),
                        shares ? Number(share / count, n) : QString(),
                        Number(intensities / count, n)});
  table.rowIds.push_back(-2);
}

void FillCategories(const CountTableInput& input, CountTable& table) {
  // A count that found nothing has no rows, whatever categories it looked for.
  if (input.objects.empty()) return;
  // There is one entry per category name, so a category without objects still gets a row, while
  // objects whose category lies outside the names are left out of the counts and of the total.
  const std::vector<CountCategoryStats> stats =
      CategoryStats(input.objects, static_cast<int>(input.categoryNames.size()));
  const int column = input.sort.column;
  const auto key = [&](size_t i) {
    const CountCategoryStats& s = stats[i];
    // Holds the members for columns 3 to 6, in the order of the headers: column 5 picks entry 2,
    // the mean area.
    constexpr std::array kKeys{&CountCategoryStats::intensityMean, &CountCategoryStats::intensityDeviation,
                               &CountCategoryStats::areaMean, &CountCategoryStats::areaDeviation};
    // Column 2 is the count over a constant total, so it sorts like column 1.
    if (column <= 2) return static_cast<double>(s.count);
    if (column <= 6) return s.*kKeys[column - 3];
    // Count times mean is the summed area, which ranks the categories just as the share shown in
    // column 7 does.
    if (column == 7) return s.count * s.areaMean;
    return column == 8 ? s.perimeterMean : s.perimeterDeviation;
  };
  const auto order = DisplayOrder(stats.size(), input.sort, key, column > 0);
  const int total = std::accumulate(stats.begin(), stats.end(), 0,
                                    [](int sum, const CountCategoryStats& s) { return sum + s.count; });
  const double c = input.scale;
  const int n = input.decimals;
  for (const size_t i : order) {
    const CountCategoryStats& s = stats[i];
    QStringList row{NameOf(input.categoryNames, s.category), QString::number(s.count),
                    total > 0 ? Number(s.count * 100.0 / total, n) : QString()};
    if (s.count == 0) {
      // Fills columns 3 to 9 with blanks: a category without objects has no mean to show, yet its
      // row needs all ten cells.
      for (int empty = 3; empty < 10; ++empty) row.push_back({});
    } else {
      // An area's deviation is itself in area units and takes the squared scale like the mean;
      // perimeters take the plain scale, and intensities none.
      row << Number(s.intensityMean, n) << Number(s.intensityDeviation, n) << Number(s.areaMean * c * c, n)
          << Number(s.areaDeviation * c * c, n)
          << (input.regionArea > 0 ? Number(s.count * s.areaMean * 100 / input.regionArea, n) : QString())
          << Number(s.perimeterMean * c, n) << Number(s.perimeterDeviation * c, n);
    }
    table.rows.push_back(row);
    table.rowIds.push_back(0);
  }
}

}  // namespace

// The phases scenario has a layout of its own, so the user's choice between objects and categories
// does not matter there.
CountLayout LayoutFor(pixwerk::CountScenario scenario, bool objectMode) {
  if (scenario == pixwerk::CountScenario::Phases) return CountLayout::Region;
  return objectMode ? CountLayout::Object : CountLayout::Category;
}

int ColumnCount(CountLayout layout) {
  // Indexed by the order of CountLayout; each number must match the headers that MakeCountTable
  // sets for that layout.
  constexpr std::array kCounts{3, 7, 10};
  return kCounts[static_cast<size_t>(layout)];
}

QString FormatCountNumber(double value, int decimals) {
  return langpak::Format(QString::fromLatin1(kFormats[std::clamp(decimals, 0, 6)]), {value});
}

// Works in passes: sums, means, squared distances from the means, then roots. The distances need
// finished means, so the loops cannot be merged as they stand. A negative number of categories
// gives an empty result.
std::vector<CountCategoryStats> CategoryStats(std::span<const CountObject> objects, int categories) {
  std::vector<CountCategoryStats> stats(std::max(categories, 0));
  for (size_t i = 0; i < stats.size(); ++i) stats[i].category = static_cast<int>(i);
  const auto valid = [&](const CountObject& o) { return o.category >= 0 && o.category < categories; };
  for (const CountObject& o : objects) {
    if (!valid(o)) continue;
    CountCategoryStats& s = stats[o.category];
    ++s.count;
    s.perimeterMean += o.perimeter;
    s.intensityMean += o.intensity;
    s.areaMean += o.area;
  }
  for (CountCategoryStats& s : stats) {
    // An empty category keeps its zeros, where 0 / 0 would give NaN.
    if (s.count == 0) continue;
    s.perimeterMean /= s.count;
    s.intensityMean /= s.count;
    s.areaMean /= s.count;
  }
  for (const CountObject& o : objects) {
    if (!valid(o)) continue;
    CountCategoryStats& s = stats[o.category];
    s.perimeterDeviation += (s.perimeterMean - o.perimeter) * (s.perimeterMean - o.perimeter);
    s.intensityDeviation += (s.intensityMean - o.intensity) * (s.intensityMean - o.intensity);
    s.areaDeviation += (s.areaMean - o.area) * (s.areaMean - o.area);
  }
  for (CountCategoryStats& s : stats) {
    if (s.count == 0) continue;
    // Divides by the count, not by one less: the values 2 and 4 have mean 3 and deviation 1, and a
    // single object has deviation 0.
    s.perimeterDeviation = std::sqrt(s.perimeterDeviation / s.count);
    s.intensityDeviation = std::sqrt(s.intensityDeviation / s.count);
    s.areaDeviation = std::sqrt(s.areaDeviation / s.count);
  }
  return stats;
}

CountTable MakeCountTable(const CountTableInput& input) {
  CountTable table;
  switch (input.layout) {
    case CountLayout::Region:
      table.headers = {Tr("ids_cate"), Tr("ids_sheet4"), Tr("ids_perct")};
      FillRegion(input, table);
      break;
    case CountLayout::Object:
      table.headers = {Tr("ids_index"),  Tr("ids_cate"),  Tr("ids_sheet2"),       Tr("ids_perimeter"),
                       Tr("ids_sheet4"), Tr("ids_perct"), Tr("ids_meanintensity")};
      FillObjects(input, table);
      break;
    case CountLayout::Category:
      table.headers = {Tr("ids_cate"),
                       Tr("ids_count"),
                       Joined("ids_count", "ids_perct"),
                       Joined("ids_intensity", "ids_mean"),
                       Joined("ids_intensity", "ids_sstd"),
                       Joined("ids_sheet4", "ids_mean"),
                       Joined("ids_sheet4", "ids_sstd"),
                       Joined("ids_sheet4", "ids_perct"),
                       Joined("ids_perimeter", "ids_mean"),
                       Joined("ids_perimeter", "ids_sstd")};
      FillCategories(input, table);
      break;
  }
  return table;
}

namespace {

/// A stored fraction below this is a column dragged shut, not a width to keep.
constexpr double kSmallestFraction = 0.001;

/// The fraction that `stored` holds for a column of `columns`, when it holds one for each and this one can be seen.
std::optional<double> StoredFraction(const QByteArray& stored, int columns, int column) {
  // The exact size is checked before the read below, so that read stays inside the bytes as long
  // as the column is less than the number of columns. For three columns, only 24 bytes will do.
  if (stored.size() != static_cast<qsizetype>(columns) * static_cast<qsizetype>(sizeof(double))) return std::nullopt;
  const double kept = qFromLittleEndian<double>(stored.constData() + column * sizeof(double));
  // Also catches a value that is no number at all.
  if (!(kept >= kSmallestFraction)) return std::nullopt;
  return kept;
}

}  // namespace

Setting<QByteArray> CountColumnWidthsSetting(int columns) {
  // The number of columns is part of the key; the layouts have 3, 7 and 10, so their widths do not
  // overwrite each other.
  return Setting<QByteArray>(QStringLiteral("Workspace/CountResult%1").arg(columns));
}

std::vector<int> CountColumnWidths(const QByteArray& stored, int columns, int available, int minimum,
                                   std::span<const int> headers) {
  const double equal = columns > 0 ? 1.0 / columns : 0;
  std::vector<int> widths;
  for (int column = 0; column < columns; ++column) {
    const std::optional<double> given = StoredFraction(stored, columns, column);
    // The cap at 1 also stops an infinite stored fraction from reaching lround. With 7 columns in
    // 700 pixels and nothing stored, each share is 100; a header of 130 then widens its column to
    // 130.
    int width = std::max(minimum, static_cast<int>(std::lround(std::min(given.value_or(equal), 1.0) * available)));
    // A width the user gave is kept, however narrow; an equal share does not clip the header's text.
    if (!given && std::cmp_less(column, headers.size())) width = std::max(width, headers[column]);
    widths.push_back(width);
  }
  return widths;
}

QByteArray CountColumnFractions(std::span<const int> widths, int available, const QByteArray& stored,
                                std::span<const int> applied) {
  const int columns = static_cast<int>(widths.size());
  // Holds a double for each column, even those the user never touched, because StoredFraction
  // rejects any other size.
  QByteArray bytes(static_cast<qsizetype>(widths.size() * sizeof(double)), Qt::Uninitialized);
  bool userSet = false;
  for (int column = 0; column < columns; ++column) {
    // Widened to its header or squeezed into a pane not yet laid out, a share is no width the user chose.
    const bool resized = std::cmp_greater_equal(column, applied.size()) || widths[column] != applied[column];
    const std::optional<double> kept = StoredFraction(stored, columns, column);
    // A column dragged to 150 of 600 pixels stores 0.25. An untouched one without a stored
    // fraction writes 0, which StoredFraction later reads as none, so the column goes on getting
    // an equal share.
    const double fraction = resized ? static_cast<double>(widths[column]) / available : kept.value_or(0);
    userSet = userSet || resized || kept;
    qToLittleEndian(fraction, bytes.data() + column * sizeof(double));
  }
  return userSet ? bytes : QByteArray();
}

}  // namespace skylarq
