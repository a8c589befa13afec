#pragma once

#include "viewer/app/frame/main_tool_bar.h"

namespace skylarq {

/// Lets the user choose and order the buttons of the tool bar and assign shortcuts. Changes apply at once.
void ShowCustomizeDialog(QWidget* parent, CommandRegistry& commands, MainToolBar& toolBar);

}  // namespace skylarq
