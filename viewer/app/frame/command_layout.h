#pragma once

#include "viewer/view/command_registry.h"

/// Where the commands appear. A line whose command nobody registered is left out.
namespace skylarq {

const MenuLayout& MainMenuLayout();
/// The main tool bar of the running edition, before customisation.
const MenuLayout& ToolBarLayout();
const MenuLayout& TabMenuLayout();
/// The panes' commands, in the order of their registration, which is that of their tabs.
const MenuLayout& PaneMenuLayout();

}  // namespace skylarq
