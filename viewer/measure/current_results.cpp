/*
 * Turns the user's settings, the statistic switches, the stored column layout and the custom
 * definitions, into the plain values that a result table is built from. The ids of the user
 * columns tie the parts together: a stored layout is fitted to them before it is used. The layers
 * come as a set of their own, so that giving them the current display leaves the document's
 * annotation as it was.
 */
#include "viewer/measure/current_results.h"

#include <algorithm>
#include <array>

#include "viewer/calibration/options_store.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/view/shell.h"

namespace skylarq {

ResultOptions CurrentResultOptions(const ToolDefaults& defaults, const Definitions& definitions) {
  ResultOptions options{.showMembers = kShowGroupMembers.Get()};
  const auto& switches = defaults.Display().statistics;
  for (const StatisticRowInfo& row : kStatisticRows) {
    // The position of a row's entry in kStatisticSwitches is the index of its switch, so that
    // table and the switches must keep one order. Every statistic row needs an entry there: a
    // failed search would give the table's length as the index.
    const auto at = std::ranges::find(kStatisticSwitches, row.row, &StatisticSwitch::row) - kStatisticSwitches.begin();
    if (switches[at]) options.statistics.push_back(row.row);
  }
  // Statistic rows can stand among the definitions too. They are passed over by their id, as the
  // switches above have already decided on them.
  for (const RowType& row : definitions.rows) {
    if (!IsStatisticRowGuid(row.id)) options.userRows.push_back(row);
  }
  return options;
}

ColumnLayout CurrentColumnLayout(const Definitions& definitions) {
  // A user column added since the layout was kept joins it shown; one that went leaves it.
  const std::vector<std::string> userColumns = UserColumnIds(definitions);
  const std::optional<ColumnLayout> stored = StoredColumnLayout(userColumns);
  // Fitting comes before validation, so that a layout is judged with today's user columns. With no
  // stored layout, or one that fails, the built-in layout takes its place, fitted in the same way.
  const std::optional<ColumnLayout> fitted =
      stored ? ValidateColumnLayout(FitUserColumns(*stored, userColumns, true), userColumns) : std::nullopt;
  return fitted.value_or(FitUserColumns(BuiltInColumnLayout(), userColumns, true));
}

std::vector<std::string> UserColumnIds(const Definitions& definitions) {
  std::vector<std::string> ids;
  ids.reserve(definitions.columns.size());
  for (const ColumnType& type : definitions.columns) ids.push_back(type.id);
  return ids;
}

std::shared_ptr<LayerSet> ResultLayers(const ImageDocument& document, Shell& shell) {
  return ResultLayers(document, shell.Service<OptionsStore>(), &shell.Service<DefinitionStore>());
}

std::shared_ptr<LayerSet> ResultLayers(const ImageDocument& document, const OptionsStore& store,
                                       const DefinitionStore* definitions) {
  if (!document.AnnotationAs<LayerSet>(kMeasureLayers)) return nullptr;
  std::shared_ptr<LayerSet> set = EditableLayers(document);
  set->SetDisplay(CurrentMeasureDisplay(store, definitions));
  return set;
}

}  // namespace skylarq
