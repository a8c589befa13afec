#include "viewer/compose/compose.h"

#include "viewer/base/settings.h"
#include "viewer/compose/dye_dialogs.h"
#include "viewer/compose/dye_list_dialog.h"
#include "viewer/compose/dyeing.h"
#include "viewer/compose/focus_stacking.h"
#include "viewer/compose/hdr.h"
#include "viewer/compose/mosaic.h"
#include "viewer/compose/stitching.h"
#include "viewer/compose/video_stacking.h"
#include "viewer/view/document_window.h"
#include "viewer/view/live_video.h"
#include "viewer/view/shell.h"

namespace skylarq {
namespace {

inline const Setting<int> kDyeColour{"Settings/DyeColor", 255};
inline const Setting<QString> kDyeName{"Settings/DyeName"};

bool IsStillWindow(const DocumentWindow* window) {
  if (!window || !window->Document()) return false;
  const WindowKind kind = window->Kind();
  return kind == WindowKind::Image || kind == WindowKind::Stitch || kind == WindowKind::Edf;
}

bool IsLiveWindow(const DocumentWindow* window) { return window && window->Kind() == WindowKind::Video; }

std::optional<DyeChoice> AskForDye(Shell& shell) {
  std::optional<DyeChoice> choice = SelectDyeColour(
      shell.MainWindow(), {.colour = static_cast<DyeColour>(kDyeColour.Get()) & kWhiteDye, .dyeName = kDyeName.Get()});
  if (choice) {
    kDyeColour.Set(static_cast<int>(choice->colour));
    kDyeName.Set(choice->dyeName);
  }
  return choice;
}

void Dye(Shell& shell) {
  DocumentWindow* const window = shell.ActiveWindow();
  if (IsLiveWindow(window)) {
    LiveDyeTint& tint = shell.Service<LiveDyeTint>();
    if (tint.On()) return tint.Stop();
    LiveSession* const session = shell.Service<LiveVideo>().Session();
    if (!session) return;
    if (const std::optional<DyeChoice> choice = AskForDye(shell)) tint.Start(*session, choice->colour);
    return;
  }
  if (!IsStillWindow(window)) return;
  const DocumentPtr document = window->Document();
  if (!document->HasImage() || !document->CanEdit() || !CanDye(*document->Image())) return;
  const std::optional<DyeChoice> choice = AskForDye(shell);
  // The window may have closed or changed its picture while the dialog was open.
  if (!choice || !document->HasImage() || !CanDye(*document->Image())) return;
  document->ReplaceImage(Share(DyedCopy(*document->Image(), choice->colour)), DyeingLabel(choice->colour));
}

bool CanDyeActive(Shell& shell) {
  DocumentWindow* const window = shell.ActiveWindow();
  if (IsLiveWindow(window)) return shell.Service<LiveDyeTint>().On() || shell.Service<LiveVideo>().Session();
  if (!IsStillWindow(window)) return false;
  const DocumentPtr& document = window->Document();
  return document->HasImage() && document->CanEdit() && CanDye(*document->Image());
}

}  // namespace

void RegisterCompose(Shell& shell) {
  RegisterFocusStacking(shell);
  RegisterHdr(shell);
  RegisterStitching(shell);
  RegisterMosaic(shell);
  RegisterVideoStacking(shell);
  shell.AddCommand({.id = "image.dyeing",
                    .text = "ids_cmddyeing",
                    .run = [&shell] { Dye(shell); },
                    .enabled = [&shell] { return CanDyeActive(shell); },
                    .checked = [&shell] { return shell.Service<LiveDyeTint>().On(); }});
  shell.AddCommand({.id = "setup.dyelist",
                    .text = "ids_cmddyelist",
                    .run =
                        [&shell] {
                          DyeListDialog dialog(shell.MainWindow());
                          dialog.exec();
                        },
                    .enabled = [] { return DyeListExists(); }});
}

}  // namespace skylarq
