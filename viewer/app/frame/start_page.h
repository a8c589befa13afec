#pragma once

#include <QWidget>

#include "viewer/view/shell.h"

namespace skylarq {

/// Fills the main window while nothing is open, and offers the ways to begin.
QWidget* MakeStartPage(Shell& shell);

}  // namespace skylarq
