#include "viewer/app/features.h"

#include "viewer/browse/browser.h"
#include "viewer/browse/thumbnail_window.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/capture/capture.h"
#include "viewer/files/files.h"
#include "viewer/live/live_commands.h"
#include "viewer/live/ser_window.h"
#include "viewer/options/options.h"
#include "viewer/panes/histogram_pane.h"
#include "viewer/panes/undo_pane.h"
#include "viewer/view/image_commands.h"

namespace skylarq {

void RegisterFeatures(Shell& shell) {
  RegisterImageView(shell);
  RegisterLiveVideo(shell);
  RegisterCameraProviders(shell);
  RegisterSerFiles(shell);
  RegisterCapture(shell);
  // The panes' tabs and the Panes menu follow this order.
  RegisterCameraPane(shell);
  RegisterUndo(shell);
  RegisterHistogramPane(shell);
  RegisterFiles(shell);
  RegisterBrowser(shell);
  RegisterThumbnails(shell);
  RegisterOptions(shell);
}

}  // namespace skylarq
