#include "viewer/app/features.h"

#include "viewer/browse/browser.h"
#include "viewer/browse/thumbnail_window.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/capture/capture.h"
#include "viewer/compose/compose.h"
#include "viewer/count/count.h"
#include "viewer/db/database.h"
#include "viewer/files/files.h"
#include "viewer/live/live_commands.h"
#include "viewer/live/ser_window.h"
#include "viewer/measure/creation_tools.h"
#include "viewer/measure/custom_type_tool.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/result_export_commands.h"
#include "viewer/options/options.h"
#include "viewer/panes/histogram_pane.h"
#include "viewer/panes/undo_pane.h"
#include "viewer/process/process.h"
#include "viewer/process/process_analysis.h"
#include "viewer/report/reports.h"
#include "viewer/view/compare_window.h"
#include "viewer/view/image_commands.h"

namespace skylarq {

void RegisterFeatures(Shell& shell) {
  RegisterImageView(shell);
  RegisterCompareView(shell);
  RegisterLiveVideo(shell);
  RegisterCameraProviders(shell);
  RegisterSerFiles(shell);
  RegisterCapture(shell);
  RegisterMeasureLayers(shell);
  // The panes' tabs and the Panes menu follow this order.
  RegisterCameraPane(shell);
  RegisterUndo(shell);
  RegisterHistogramPane(shell);
  RegisterCount(shell);
  RegisterMeasureCanvas(shell);
  RegisterCustomTypeTool(shell);
  RegisterResultExports(shell);
  RegisterFiles(shell);
  RegisterBrowser(shell);
  RegisterThumbnails(shell);
  RegisterOptions(shell);
  RegisterDatabase(shell);
  RegisterProcess(shell);
  RegisterProcessAnalysis(shell);
  RegisterCompose(shell);
  RegisterReports(shell);
}

}  // namespace skylarq
