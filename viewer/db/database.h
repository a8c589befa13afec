#pragma once

namespace skylarq {

class Shell;

// View > Database: connect to an image database, show its records a page at a time, and disconnect.
void RegisterDatabase(Shell& shell);

}  // namespace skylarq
