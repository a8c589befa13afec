#pragma once

namespace skylarq {

class Shell;

/// Object counting: the automatic count, splitting and deleting objects, the count region, the result pane and its
/// export, and the settings of every count.
void RegisterCount(Shell& shell);

/// The tool that splits counted objects along a drawn line.
inline constexpr const char* kCountSplitTool = "count.split";

}  // namespace skylarq
