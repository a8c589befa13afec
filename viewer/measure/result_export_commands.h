#pragma once

#include <QStringList>
#include <array>
#include <utility>

#include "viewer/base/settings.h"

namespace skylarq {

class Shell;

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

/// The Measurements menu's exports of the active picture's results: to CSV, to an HTML page that opens in the
/// browser, to a workbook that opens in its program, and the segment values of the selected object.
void RegisterResultExports(Shell& shell);

}  // namespace skylarq
