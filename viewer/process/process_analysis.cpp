/*
 * Adds the Process menu's threshold, pseudo-colour and line profile entries to the shell. The two
 * dialogs share one template, which looks up the editable window and runs a dialog on it. The
 * profile takes two registrations, a tool that makes the line and a command that opens the window
 * choosing that tool.
 */
#include "viewer/process/process_analysis.h"

#include "viewer/document/image_document.h"
#include "viewer/process/profile_window.h"
#include "viewer/process/pseudo_colour_dialog.h"
#include "viewer/process/threshold_dialog.h"
#include "viewer/view/image_window.h"
#include "viewer/view/shell.h"
#include "viewer/view/tool.h"

namespace skylarq {
namespace {

constexpr const char* kGroup = "process.filters";

template <typename Dialog>
void AddDialog(Shell& shell, const char* id, const char* text) {
  shell.AddCommand({.id = id,
                    .text = text,
                    .group = kGroup,
                    .run =
                        [&shell] {
                          // Asked for again at run time, since the enabled check keeps no window;
                          // without an editable one the command does nothing.
                          if (ImageWindow* window = EditableWindow(shell)) {
                            shell.CancelTools();
                            Dialog dialog(*window);
                            dialog.exec();
                          }
                        },
                    .enabled = [&shell] { return EditableWindow(shell) != nullptr; }});
}

}  // namespace

void RegisterProcessAnalysis(Shell& shell) {
  AddDialog<ThresholdDialog>(shell, "process.threshold", "ids_cmdthreshold");
  AddDialog<PseudoColourDialog>(shell, "process.pseudocolour", "ids_cmdpseudocolour");
  // Not offered, since the line depends on the profile window: MakeProfileLine gives null while
  // none is open.
  shell.AddTool({.id = kProfileTool, .text = "ids_cmdprofile", .make = MakeProfileLine, .offered = false});
  shell.AddCommand({.id = "process.profile",
                    .text = "ids_cmdprofile",
                    .group = kGroup,
                    .run = [&shell] { ProfileWindow::Open(shell); },
                    .enabled =
                        [&shell] {
                          // A profile only reads samples, so an active image window with a picture
                          // is enough; it need not be editable.
                          const auto* window = shell.ActiveWindowAs<ImageWindow>();
                          return window && window->Document() && window->Document()->HasImage();
                        }});
}

}  // namespace skylarq
