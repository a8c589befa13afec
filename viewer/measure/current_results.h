#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/measure/results/result_table.h"

namespace skylarq {

class DefinitionStore;
class ImageDocument;
class OptionsStore;
class Shell;
class ToolDefaults;
struct Definitions;

// The results as the user's settings shape them, for the results pane, its exports and the reports.

/// The user's statistic rows, the user's own rows of `definitions`, and whether the members of custom measurements
/// have rows.
ResultOptions CurrentResultOptions(const ToolDefaults& defaults, const Definitions& definitions);
/// The user's columns of the results, with the user columns of `definitions`.
ColumnLayout CurrentColumnLayout(const Definitions& definitions);
/// The ids of the user columns, in the order of their types.
std::vector<std::string> UserColumnIds(const Definitions& definitions);
/// A copy of the document's layers with its picture and the user's display and definitions, for results; none without
/// layers.
std::shared_ptr<LayerSet> ResultLayers(const ImageDocument& document, Shell& shell);
/// The same, for callers that hold the stores rather than the shell; without definitions no script runs.
std::shared_ptr<LayerSet> ResultLayers(const ImageDocument& document, const OptionsStore& store,
                                       const DefinitionStore* definitions);

}  // namespace skylarq
