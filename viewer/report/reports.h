#pragma once

namespace skylarq {

class Shell;

/// The commands "report.current" (the stored template) and "report.templates" (a sub-menu of all), and the page of
/// the preferences that manages the templates.
void RegisterReports(Shell& shell);

}  // namespace skylarq
