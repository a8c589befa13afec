#pragma once

#include <QStringList>
#include <array>
#include <memory>
#include <utility>

#include "viewer/base/settings.h"
#include "viewer/measure/results/result_table.h"

namespace skylarq {

class DefinitionStore;
class ImageDocument;
class OptionsStore;
class Shell;
class ToolDefaults;
struct Definitions;

/// CSV files start with the byte-order mark of UTF-8.
inline const Setting<bool> kCsvUtf8{"Settings/CSVUTF8", false};

/// Where segment values go, with the text keys of the choices, in their order.
enum class PointsTo { Clipboard, Csv, Workbook };
inline constexpr std::array<std::pair<const char*, PointsTo>, 3> kPointsDestinations{{
    {"ids_pointsclipboard", PointsTo::Clipboard},
    {"ids_pointscsv", PointsTo::Csv},
    {"ids_pointsworkbook", PointsTo::Workbook},
}};
/// Copies segment values to the clipboard or writes them to a file that the user chooses.
void ExportSegmentValues(Shell& shell, const QStringList& values, PointsTo destination);

/// The user's statistic rows, the user's own rows of `definitions`, and whether the members of custom measurements
/// have rows.
ResultOptions CurrentResultOptions(const ToolDefaults& defaults, const Definitions& definitions);
/// The user's columns of the results, with the user columns of `definitions`.
ColumnLayout CurrentColumnLayout(const Definitions& definitions);
/// A column's title: a built-in column's translated caption, a user column's name.
QString ColumnTitle(const ColumnKey& column, const Definitions& definitions);
/// The ids of the user columns, in the order of their types.
std::vector<std::string> UserColumnIds(const Definitions& definitions);
/// A copy of the document's layers with its picture and the user's display and definitions, for results; none without
/// layers.
std::shared_ptr<LayerSet> ResultLayers(const ImageDocument& document, Shell& shell);
/// The same, for callers that hold the stores rather than the shell; without definitions no script runs.
std::shared_ptr<LayerSet> ResultLayers(const ImageDocument& document, const OptionsStore& store,
                                       const DefinitionStore* definitions);

/// The Measurements menu's exports of the active picture's results: to CSV, to an HTML page that opens in the
/// browser, to a workbook that opens in its program, and the segment values of the selected object.
void RegisterResultExports(Shell& shell);

}  // namespace skylarq
