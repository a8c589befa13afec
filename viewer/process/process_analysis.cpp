#include "viewer/process/process_analysis.h"

#include "viewer/document/image_document.h"
#include "viewer/process/profile_window.h"
#include "viewer/view/image_window.h"
#include "viewer/view/shell.h"
#include "viewer/view/tool.h"

namespace skylarq {

void RegisterProcessAnalysis(Shell& shell) {
  shell.AddTool({.id = kProfileTool, .text = "ids_cmdprofile", .make = MakeProfileLine, .offered = false});
  shell.AddCommand({.id = "process.profile",
                    .text = "ids_cmdprofile",
                    .group = "process.filters",
                    .run = [&shell] { ProfileWindow::Open(shell); },
                    .enabled =
                        [&shell] {
                          const auto* window = shell.ActiveWindowAs<ImageWindow>();
                          return window && window->Document() && window->Document()->HasImage();
                        }});
}

}  // namespace skylarq
