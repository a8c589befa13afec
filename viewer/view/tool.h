#pragma once

#include <functional>
#include <memory>

#include "viewer/base/oem_config.h"
#include "viewer/view/overlay.h"

namespace skylarq {

class ImageCanvas;
class ImageDocument;
class ImageWindow;
class Shell;

/// What a tool's instance works on: one canvas of one window.
struct ToolContext {
  Shell& shell;
  ImageWindow& window;
  ImageCanvas& canvas;
  ImageDocument& document;
};

/// A way of using the pointer on a picture. The shell adds the checkable command "tool.<id>" in `group`; choosing it
/// makes it the one tool of the whole program, in every image window, until another is chosen. Each canvas gets its
/// own instance from `make`, when the tool is chosen or the window opens. Escape, a dialog, undo, a replaced image
/// and closing the window call the instance's `Cancel`; that includes a change that the tool itself makes to the
/// document, so a tool finishes what it draws before it hands the result over.
struct Tool {
  QString id{};
  const char* text = nullptr;  ///< text key
  const char* icon = nullptr;
  const char* group = nullptr;  ///< where the layout of menus and tool bars shows it; none: only in the customisation
  const char* shortcut = nullptr;
  Modes modes = Modes::Both;
  /// Null leaves the pointer to the canvas, which pans.
  std::function<std::unique_ptr<Overlay>(ToolContext& context)> make{};
  /// False for a tool that only its own dialog chooses, through `Shell::ChooseTool`, while it is open: it has no
  /// command, since choosing it anywhere else would leave it without the dialog that gives it a meaning.
  bool offered = true;
};

}  // namespace skylarq
