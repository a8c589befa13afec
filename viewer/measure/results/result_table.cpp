/*
 * Decides which rows a layer's results have and what each cell holds, as a text to show and as a
 * number for the statistics. RowEntries fixes the rows, and the cell functions take that list
 * back, so it must belong to the same layer as it is now. Built-in columns are described by
 * kColumns; scripts fill the cells that it leaves empty and give the user columns theirs.
 * BuildResultTable runs all this over the layers of a set and stores the texts by layout position,
 * where the export columns find them.
 */
#include "viewer/measure/results/result_table.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <unordered_map>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/custom_measurements.h"
#include "viewer/measure/model/script_columns.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

bool IsOneOf(MobjKind kind, std::initializer_list<MobjKind> kinds) {
  return std::ranges::find(kinds, kind) != kinds.end();
}

using K = MobjKind;
// These kinds get no row in RowEntries, so they are neither numbered nor counted.
const std::initializer_list<MobjKind> kAnnotations = {K::Text, K::ScaleBar, K::Arrow};
// The closed outlines, whose length is a perimeter, and the open lines, whose length is their total.
const std::initializer_list<MobjKind> kOutlines = {K::Rect,        K::Ellipse,   K::Polygon,          K::Circle,
                                                   K::Annulus,     K::TwoCircle, K::CircleHollowness, K::PolyHollowness,
                                                   K::FreePolygon, K::Ncr,       K::FreeNcr};
const std::initializer_list<MobjKind> kOpenLines = {K::Curve, K::Polyline, K::LineMulti};

// Drops NaN and infinity, as a division by zero gives, since one such number would spoil the sum
// and the mean of its whole column.
std::optional<double> Finite(std::optional<double> value) {
  return value && std::isfinite(*value) ? value : std::nullopt;
}

/// A value of the ordered pair (smaller, larger).
template <typename Of>
std::optional<double> OfPair(std::optional<std::pair<double, double>> pair, Of of) {
  if (!pair) return std::nullopt;
  // The caller's formula can rely on the smaller number coming first: areas 80 and 20, in either
  // order, reach the hollowness as 20 * 100 / 80 = 25. Two zeros give 0 / 0, which Finite turns
  // into no value.
  return Finite(of(std::min(pair->first, pair->second), std::max(pair->first, pair->second)));
}

// Both lengths or nothing. Their order is kept, which matters to the flatness ratio: it divides
// the first by the second, while the profile degree sorts them through OfPair.
std::optional<std::pair<double, double>> Lengths(const Mobj& object) {
  const auto first = object.Length(), second = object.Length2();
  if (!first || !second) return std::nullopt;
  return std::pair(*first, *second);
}

// The radius and the diameter column both take their number from here, so the two kinds left out
// give neither column a built-in value.
std::optional<double> Radius(const Mobj& object) {
  if (IsOneOf(object.GetKind(), {K::Annulus, K::TwoCircle})) return std::nullopt;
  return object.Radius();
}

/// An angle as its cell shows it, in the angle unit of the display.
std::optional<double> InAngleUnit(const Mobj& object, std::optional<double> radians) {
  return radians ? Finite(DisplayAngle(*radians, object.Display())) : std::nullopt;
}

/// The number of a cell that shows a count; none when it shows nothing.
std::optional<double> CountShown(const QString& text) {
  // Reading the cell's text back ties the number to what is shown: "12" gives 12, and an empty
  // text fails to parse and gives no value rather than 0.
  bool number = false;
  const double count = text.toDouble(&number);
  return number ? std::optional(count) : std::nullopt;
}

std::optional<double> MeanIntensity(const Mobj& object) {
  if (!object.View().image) return std::nullopt;
  const auto stats = object.RegionStatistics();
  return stats ? std::optional(stats->mean) : std::nullopt;
}

/// A text only for some kinds.
template <QString (*Format)(const Mobj&)>
QString ForKinds(const Mobj& object, std::initializer_list<MobjKind> kinds) {
  return IsOneOf(object.GetKind(), kinds) ? Format(object) : QString();
}

// One built-in column: the language key of its title, the unit, and how an object gives its text
// and its number. `text` is called without a test, so a column without one needs NoText; `value`
// may be null, as ObjectValue tests it.
struct ColumnRow {
  const char* title;
  ColumnUnit unit;
  QString (*text)(const Mobj&);
  std::optional<double> (*value)(const Mobj&);  ///< what the statistics take; null: nothing
};

QString NoText(const Mobj&) { return {}; }

// Indexed by the column's number.
const std::array<ColumnRow, kBuiltInColumns> kColumns{{
    {"ids_index", ColumnUnit::None, NoText, nullptr},
    {"ids_name", ColumnUnit::None, [](const Mobj& o) { return o.DisplayName(); }, nullptr},
    {"ids_sheet2", ColumnUnit::None, FormatCenter, nullptr},
    {"ids_sheet3", ColumnUnit::Length, FormatDiameter,
     [](const Mobj& o) { return Finite(Radius(o) ? std::optional(2 * *Radius(o)) : std::nullopt); }},
    {"ids_sheet4", ColumnUnit::Area, FormatArea, [](const Mobj& o) { return Finite(o.Area()); }},
    {"ids_sheet5", ColumnUnit::Length, FormatPerimeter,
     [](const Mobj& o) {
       return IsOneOf(o.GetKind(), {K::Parallel, K::Vertical, K::Parallel4}) ? std::nullopt : Finite(o.Length());
     }},
    {"ids_angle", ColumnUnit::Angle, FormatAngle,
     [](const Mobj& o) {
       const auto angle = o.Angle();
       return angle ? Finite(DisplayAngle(*angle, o.Display())) : std::nullopt;
     }},
    {"ids_sheet7", ColumnUnit::None, FormatEndPoint, nullptr},
    {"ids_sheet8", ColumnUnit::None, FormatStartPoint, nullptr},
    {"ids_sheet9", ColumnUnit::Length, FormatDistance, [](const Mobj& o) { return Finite(o.Distance()); }},
    {"ids_width", ColumnUnit::Length, FormatWidth, [](const Mobj& o) { return Finite(o.Width()); }},
    {"ids_height", ColumnUnit::Length, FormatHeight, [](const Mobj& o) { return Finite(o.Height()); }},
    {"ids_ecce", ColumnUnit::None, FormatEccentricity, [](const Mobj& o) { return Finite(o.Eccentricity()); }},
    {"ids_avgang", ColumnUnit::Angle, FormatMeanSegmentAngle,
     [](const Mobj& o) { return InAngleUnit(o, o.SegmentMean2()); }},
    {"ids_avglength", ColumnUnit::Length, FormatMeanSegmentLength,
     [](const Mobj& o) { return Finite(o.SegmentMean()); }},
    {"ids_starddev", ColumnUnit::None,
     [](const Mobj& o) {
       // One column serves both deviations: the lengths' where there is a text for it, otherwise
       // the angles'.
       const QString length = FormatSegmentLengthDeviation(o);
       return length.isEmpty() ? FormatSegmentAngleDeviation(o) : length;
     },
     [](const Mobj& o) {
       // Keeps the text's preference for the length, so that the statistics take the kind of
       // number the cell shows. The test is for presence, so a deviation of 0 counts and does not
       // fall back to the angles.
       const auto length = Finite(o.SegmentStdDev());
       return length ? length : InAngleUnit(o, o.SegmentStdDev2());
     }},
    {"ids_radius", ColumnUnit::Length, FormatRadius, [](const Mobj& o) { return Finite(Radius(o)); }},
    {"ids_hollowness", ColumnUnit::None,
     [](const Mobj& o) {
       return ForKinds<FormatHollowness>(o, {K::CircleHollowness, K::PolyHollowness});
     },
     [](const Mobj& o) { return OfPair(o.AreaPair(), [](double a, double b) { return a * 100 / b; }); }},
    {"ids_pdegree", ColumnUnit::None,
     [](const Mobj& o) { return ForKinds<FormatProfileDegree>(o, {K::ProfileDegree}); },
     [](const Mobj& o) { return OfPair(Lengths(o), [](double a, double b) { return (b - a) * 100 / b; }); }},
    {"ids_fratio", ColumnUnit::None, [](const Mobj& o) { return ForKinds<FormatFlatnessRatio>(o, {K::FlatnessRatio}); },
     [](const Mobj& o) {
       const auto lengths = Lengths(o);
       return lengths ? Finite(lengths->first / lengths->second) : std::nullopt;
     }},
    // In the workbook the perimeter's title stands without a unit; the total length's carries one.
    {"ids_perimeter", ColumnUnit::None, [](const Mobj& o) { return ForKinds<FormatPerimeter>(o, kOutlines); },
     [](const Mobj& o) { return IsOneOf(o.GetKind(), kOutlines) ? Finite(o.Length()) : std::nullopt; }},
    {"ids_ttllength", ColumnUnit::Length, [](const Mobj& o) { return ForKinds<FormatPerimeter>(o, kOpenLines); },
     [](const Mobj& o) { return IsOneOf(o.GetKind(), kOpenLines) ? Finite(o.Length()) : std::nullopt; }},
    {"ids_segts", ColumnUnit::None, FormatSegmentCount,
     [](const Mobj& o) { return CountShown(FormatSegmentCount(o)); }},
    {"ids_edges", ColumnUnit::None, FormatPointCount, [](const Mobj& o) { return CountShown(FormatPointCount(o)); }},
    {"ids_meanintensity", ColumnUnit::None,
     [](const Mobj& o) { return o.View().image ? FormatMeanIntensity(o) : QString(); }, MeanIntensity},
    {"ids_ncr", ColumnUnit::None,
     [](const Mobj& o) {
       return ForKinds<FormatNcr>(o, {K::Ncr, K::FreeNcr});
     },
     [](const Mobj& o) { return OfPair(o.AreaPair(), [](double a, double b) { return a / (b - a); }); }},
    {"ids_type", ColumnUnit::None, [](const Mobj& o) { return FormatTypeName(o.GetMeaType()); }, nullptr},
}};

/// The objects that a column's statistics pass over, whatever their cells show: the length of the parallels and the
/// perpendiculars is no perimeter, and only outlines have one, only open lines a total length.
bool LeftOut(const Mobj& object, const ColumnKey& column) {
  // The numbers are places in kColumns (5 is ids_sheet5, 20 ids_perimeter, 21 ids_ttllength) and
  // must move with its lines. The value functions there already give nothing for these kinds; the
  // test here also keeps ObjectValue from going on to a script's number.
  switch (column.BuiltIn()) {
    case 5: return IsOneOf(object.GetKind(), {K::Parallel, K::Vertical, K::Parallel4});
    case 20: return !IsOneOf(object.GetKind(), kOutlines);
    case 21: return !IsOneOf(object.GetKind(), kOpenLines);
    default: return false;
  }
}

// A group becomes a row only when it is typed, finished and has members. The last condition also
// guards the calls of members.back() in RowEntries, which an empty vector does not allow.
bool IsCustomMeasurement(const ObjectGroup& group) {
  return !group.typeName.empty() && group.finished && !group.members.empty();
}

// Rows without a value are passed over, so the result can be shorter than `entries` and the count
// statistic tells the values, not the rows.
std::vector<double> ColumnValues(const Layer& layer, const std::vector<RowEntry>& entries, const ColumnKey& column) {
  std::vector<double> values;
  for (const RowEntry& entry : entries) {
    if (const auto value = RowValue(layer, entry, column)) values.push_back(*value);
  }
  return values;
}

}  // namespace

// Rows follow the layer's order, and a custom measurement stands where its last member does. With
// objects A, B, C and a finished group of A and C, showing the members gives A, B, C, group;
// hiding them gives B, group.
std::vector<RowEntry> RowEntries(const Layer& layer, bool showMembers) {
  // Each object's custom measurements are looked up once, so that the walk costs the objects and members, not their
  // product: the list walks the layer again on every change.
  const auto& groups = layer.Groups();
  std::unordered_map<ObjectHandle, int> firstGroup;           // the first custom measurement that lists the object
  std::unordered_map<ObjectHandle, std::vector<int>> endsAt;  // the custom measurements whose last member it is
  for (size_t g = 0; g < groups.size(); ++g) {
    // One still being drawn has no row yet, but its members are already its own.
    if (groups[g].typeName.empty()) continue;
    // try_emplace leaves an earlier entry alone: an object listed in groups 0 and 2 stays with 0.
    for (const ObjectHandle member : groups[g].members) firstGroup.try_emplace(member, static_cast<int>(g));
    // Several measurements may end at the same object, hence a list; it fills in group order,
    // which is then the order of their rows.
    if (IsCustomMeasurement(groups[g])) endsAt[groups[g].members.back()].push_back(static_cast<int>(g));
  }
  std::vector<RowEntry> entries;
  entries.reserve(layer.Count());
  for (int i = 0; i < layer.Count(); ++i) {
    if (IsOneOf(layer.At(i).GetKind(), kAnnotations)) continue;
    const ObjectHandle object = layer.HandleAt(i);
    if (showMembers) {
      entries.push_back({.object = object});
      if (const auto ending = endsAt.find(object); ending != endsAt.end()) {
        for (const int group : ending->second) entries.push_back({.group = group});
      }
      continue;
    }
    // With the members hidden, an object of no typed group keeps its own row. Members are folded
    // into one row, added on reaching the last of them, and a group still being drawn shows
    // nothing until it is finished.
    const auto found = firstGroup.find(object);
    if (found == firstGroup.end()) {
      entries.push_back({.object = object});
    } else if (IsCustomMeasurement(groups[found->second]) && groups[found->second].members.back() == object) {
      entries.push_back({.group = found->second});
    }
  }
  return entries;
}

// Null for a column outside the table, which ColumnTitle turns into an empty title.
const char* ColumnTitleKey(const ColumnKey& column) {
  return column.BuiltIn() < kColumns.size() ? kColumns[column.builtIn].title : nullptr;
}

ColumnUnit UnitOfColumn(const ColumnKey& column) {
  return column.BuiltIn() < kColumns.size() ? kColumns[column.builtIn].unit : ColumnUnit::None;
}

ColumnUnit UnitOfColumn(const ColumnKey& column, const Definitions& definitions) {
  if (!column.IsUser()) return UnitOfColumn(column);
  // The first script that fills the column decides its unit, so the order of the definitions
  // matters when several do. A column that no script fills has no unit.
  const auto first = std::ranges::find_if(definitions.scripts, [&column](const ScriptDefinition& script) {
    return script.column == kScriptUserColumn && script.columnId == column.user;
  });
  if (first == definitions.scripts.end()) return ColumnUnit::None;
  switch (first->kind) {
    case ValueKind::Length: return ColumnUnit::Length;
    case ValueKind::Area: return ColumnUnit::Area;
    case ValueKind::Angle: return ColumnUnit::Angle;
    default: return ColumnUnit::None;
  }
}

QString ObjectCellText(const Mobj& object, const ColumnKey& column) {
  // The row number belongs to the row, not to the object; ResultCell supplies it.
  if (column == kIndexColumn) return {};
  // The measured text comes first, and a script is asked only where that is empty, so it cannot
  // replace a measurement.
  QString text = column.BuiltIn() < kColumns.size() ? kColumns[column.builtIn].text(object) : QString();
  // A script may give a kind of object the value of a built-in column that it has none of.
  return text.isEmpty() ? ScriptCellText(object, column).value_or(QString()) : text;
}

std::optional<double> ObjectValue(const Mobj& object, const ColumnKey& column) {
  if (column == kIndexColumn || LeftOut(object, column)) return std::nullopt;
  // A column with no value function, such as the type, and a function that finds nothing for this
  // object both go on to the script below.
  if (column.BuiltIn() < kColumns.size() && kColumns[column.builtIn].value) {
    if (auto value = kColumns[column.builtIn].value(object)) return value;
  }
  // A script may give the column a value, a user column's or one of a kind that has none of its own.
  return ScriptCellNumber(object, column);
}

std::optional<double> RowValue(const Layer& layer, const RowEntry& entry, const ColumnKey& column) {
  // Without a picture there are no intensities, and a script's numbers do not stand in for them.
  if (column == kIndexColumn || (column == kMeanIntensityColumn && !layer.View().image)) return std::nullopt;
  // An entry is either an object or a group, and a missing object handle marks the latter. A group
  // index outside the layer's groups gives no value.
  if (entry.object == kNoObject) {
    // A custom measurement's values come from its definitions' scripts alone.
    return entry.group >= 0 && entry.group < std::ssize(layer.Groups())
               ? GroupCellNumber(layer, layer.Groups()[entry.group], column)
               : std::nullopt;
  }
  // The statistic takes the number of what the cell shows, a script's included.
  const Mobj* object = layer.Find(entry.object);
  return object ? ObjectValue(*object, column) : std::nullopt;
}

// True even for columns whose `value` is null, such as the name, because a script may still give
// them numbers. The row number and numbers beyond the table have none.
bool ColumnHasValues(const ColumnKey& column) {
  return column.IsUser() || (column != kIndexColumn && column.builtIn < kColumns.size());
}

std::vector<QString> FormatStatistics(std::span<const double> values, std::span<const StatisticRow> rows,
                                      int decimals) {
  std::vector<QString> texts(rows.size());
  // Without values even the count stays empty instead of "0". The return must come before the
  // first value is read below.
  if (values.empty()) return texts;
  // Two walks over the values give all six, however many rows ask for them.
  const auto n = static_cast<double>(values.size());
  // The extremes start from the first value, not from 0: for -3 and -1 the maximum has to be -1.
  double sum = 0, minimum = values.front(), maximum = values.front();
  for (const double value : values) {
    sum += value;
    minimum = std::min(minimum, value);
    maximum = std::max(maximum, value);
  }
  const double mean = sum / n;
  // The deviations need the finished mean, hence the second walk. For 2, 4, 4, 6 the mean is 4 and
  // the squares add up to 8, so StdDev is sqrt(8 / 4), about 1.414, and SampleStdDev sqrt(8 / 3),
  // about 1.633.
  double squares = 0;
  for (const double value : values) squares += (value - mean) * (value - mean);
  for (size_t i = 0; i < rows.size(); ++i) {
    switch (rows[i]) {
      case StatisticRow::Count: texts[i] = QString::number(values.size()); break;
      case StatisticRow::Mean: texts[i] = FormatNumber(mean, decimals); break;
      case StatisticRow::Maximum: texts[i] = FormatNumber(maximum, decimals); break;
      case StatisticRow::Minimum: texts[i] = FormatNumber(minimum, decimals); break;
      case StatisticRow::StdDev: texts[i] = FormatNumber(std::sqrt(squares / n), decimals); break;
      case StatisticRow::SampleStdDev:
        // A single value would divide by n - 1 = 0; its cell stays empty, while StdDev shows zero.
        if (values.size() > 1) texts[i] = FormatNumber(std::sqrt(squares / (n - 1)), decimals);
        break;
    }
  }
  return texts;
}

QString FormatStatistic(std::span<const double> values, StatisticRow row, int decimals) {
  // front() has an element even when there are no values, as FormatStatistics returns one text for
  // each row asked for.
  return FormatStatistics(values, std::span(&row, 1), decimals).front();
}

// Gathers the column's values anew at each call. A caller with several statistics to show can
// gather them once through RowValue and pass them to FormatStatistics.
QString ColumnStatistic(const Layer& layer, const std::vector<RowEntry>& entries, const ColumnKey& column,
                        StatisticRow row) {
  return FormatStatistic(ColumnValues(layer, entries, column), row, layer.Display().decimals);
}

// The rows are the entries, then the statistics, then the user rows: 5 entries, 2 statistics and 1
// user row give 8, with the statistics at 5 and 6 and the user row at 7. A layer without entries
// shows none of the others either.
int ResultRowCount(const std::vector<RowEntry>& entries, const ResultOptions& options) {
  if (entries.empty()) return 0;
  return static_cast<int>(entries.size() + options.statistics.size() + options.userRows.size());
}

QString UserRowCell(const Layer& layer, const RowType& row, const ColumnKey& column) {
  if (column == kNameColumn) return row.name;
  return RowCellText(layer, row.id, column).value_or(QString());
}

QString ResultCell(const Layer& layer, const std::vector<RowEntry>& entries, const ResultOptions& options, int row,
                   const ColumnKey& column) {
  // Past this test `row` is known to fall in one of the three blocks, on which the indexing below
  // depends.
  if (row < 0 || row >= ResultRowCount(entries, options)) return {};
  if (column == kIndexColumn) return QString::number(row + 1);
  // The subtraction is unsigned, so one comparison finds the user rows. With 5 entries and 2
  // statistics, row 7 gives 0, while row 6 wraps round to the largest size_t and fails the test.
  if (const size_t user = row - entries.size() - options.statistics.size(); user < options.userRows.size()) {
    return UserRowCell(layer, options.userRows[user], column);
  }
  if (row >= static_cast<int>(entries.size())) {
    const StatisticRow statistic = options.statistics[row - entries.size()];
    if (column == kNameColumn) return Tr(kStatisticRows[static_cast<size_t>(statistic)].name);
    return ColumnStatistic(layer, entries, column, statistic);
  }
  const RowEntry& entry = entries[row];
  if (entry.object == kNoObject) {
    // A custom measurement shows its name; its values come from the scripts of its type.
    return GroupCellText(layer, layer.Groups()[entry.group], column);
  }
  // An object that the layer no longer finds leaves its cell empty.
  const Mobj* object = layer.Find(entry.object);
  return object ? ObjectCellText(*object, column) : QString();
}

void AppendLayerRows(const LayerSet& set, int layerIndex, const ColumnLayout& columns, const ResultOptions& options,
                     ResultTable& table) {
  const Layer& layer = set.LayerAt(layerIndex);
  const std::vector<RowEntry> entries = RowEntries(layer, options.showMembers);
  const int count = ResultRowCount(entries, options);
  for (int row = 0; row < count; ++row) {
    RowTexts texts;
    texts.layer = layerIndex;
    for (int position = 0; position < kColumnPositions; ++position) {
      const ColumnKey& column = columns.order[position];
      // The index column is the row number only at position 0; met again later, it ends the used
      // part of the order. ShownColumns stops at the same place, so both agree on the positions.
      if (position > 0 && column == kIndexColumn) break;
      // A hidden column leaves its cell empty instead of moving the later ones up, so a position
      // means the same in each row.
      if (columns.visible[position]) texts.cells[position] = ResultCell(layer, entries, options, row, column);
    }
    if (row < static_cast<int>(entries.size()) && entries[row].object != kNoObject) {
      const Mobj& object = *layer.Find(entries[row].object);
      if (IsOneOf(object.GetKind(), {K::Polygon, K::Polyline, K::LineMulti})) {
        // Joined into one text here and split again at the semicolons by WriteResultsWorkbook,
        // which puts each value in a cell of its own.
        texts.segments = SegmentValues(object, false).join(u';');
      }
    }
    table.rows.push_back(std::move(texts));
  }
}

ResultTable BuildResultTable(const LayerSet& set, const ColumnLayout& columns, const ResultOptions& options) {
  ResultTable table;
  // Going through the layers one by one keeps each layer's rows together, which ResultsHtml needs
  // for its blocks. The row numbers start again at 1 in each layer, as ResultCell counts within
  // that layer's entries.
  for (int layer = 0; layer < set.LayerCount(); ++layer) AppendLayerRows(set, layer, columns, options, table);
  table.calibrated = set.IsCalibrated();
  return table;
}

QString ColumnTitle(const ColumnKey& column, const Definitions& definitions) {
  if (!column.IsUser()) {
    const char* key = ColumnTitleKey(column);
    return key ? Tr(key) : QString();
  }
  // User columns are matched by id; one that the definitions do not hold gets an empty title.
  const auto found = std::ranges::find(definitions.columns, column.user, &ColumnType::id);
  return found != definitions.columns.end() ? found->name : QString();
}

std::vector<ExportColumn> ShownColumns(const ColumnLayout& columns, const Definitions& definitions) {
  std::vector<ExportColumn> shown;
  for (int position = 0; position < kColumnPositions; ++position) {
    const ColumnKey& column = columns.order[position];
    if (position > 0 && column == kIndexColumn) break;
    if (!columns.visible[position]) continue;
    shown.push_back({.position = position,
                     .column = column,
                     .title = ColumnTitle(column, definitions),
                     .unit = UnitOfColumn(column, definitions)});
  }
  return shown;
}

std::vector<ExportColumn> BuildExportColumns(const ColumnLayout& columns, const Definitions& definitions,
                                             const std::vector<const ResultTable*>& tables) {
  std::vector<ExportColumn> exported = ShownColumns(columns, definitions);
  // A column goes when no row of any table has a text in it. Statistic and user rows count as
  // well, so a text in one of them is enough to keep it. Position 0 is exempt, and with no tables
  // at all it is the only one that can remain.
  std::erase_if(exported, [&tables](const ExportColumn& column) {
    return column.position > 0 && std::ranges::none_of(tables, [&column](const ResultTable* table) {
             return std::ranges::any_of(
                 table->rows, [&column](const RowTexts& row) { return !row.cells[column.position].isEmpty(); });
           });
  });
  return exported;
}

// In the order in which FormatStatisticsRow returns its texts; the two are paired by index and
// must change together.
const std::array<const char*, 6> kStatisticsCaptions{"ids_count", "ids_mean",     "ids_min",
                                                     "ids_max",   "ids_starddev", "ids_samstarddev"};

std::array<QString, 6> FormatStatisticsRow(const RegionStats& stats, int decimals) {
  return {QString::number(stats.pixelCount),    FormatNumber(stats.mean, decimals),
          QString::number(stats.minValue),      QString::number(stats.maxValue),
          FormatNumber(stats.stdDev, decimals), FormatNumber(stats.sampleStdDev, decimals)};
}

// `second` picks the other series of the object, whose values are angles and are converted to the
// display's unit; the first series is written as it comes.
QStringList SegmentValues(const Mobj& object, bool second) {
  QStringList values;
  const MeasureDisplay& display = object.Display();
  const uint32_t count = second ? object.SegmentCount2() : object.SegmentCount();
  for (uint32_t i = 0; i < count; ++i) {
    const auto value = second ? object.SegmentValue2(i) : object.SegmentValue(i);
    // A segment without a usable value is left out, not written as an empty text, so an index in
    // the result need not be the segment's: if the second of three has none, the third becomes
    // values[1].
    if (!value || !std::isfinite(*value)) continue;
    values.push_back(FormatNumber(second ? DisplayAngle(*value, display) : *value, display.decimals));
  }
  return values;
}

}  // namespace skylarq
