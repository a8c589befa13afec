/*
 * Decides which fields the status bar shows for each kind of window, and gives each field its
 * icon, double-click command and menu. StatusLayout picks the list from the window's kind and, for
 * images and video, from the astronomy mode; TraitsOf depends on the field alone. Neither keeps
 * state, so a change of kind or mode shows only when they are called again.
 */
#include "viewer/app/frame/status_layout.h"

#include "viewer/app/frame/branding.h"

namespace skylarq {

std::vector<StatusField> StatusLayout(WindowKind kind) {
  using enum StatusField;
  switch (kind) {
    case WindowKind::Image:
      // Astronomy mode drops Unit and Resolution here, and Magnification and Unit for video.
      if (AstronomyMode()) return {File, Pixel, Selection, SerFrame, Size, Zoom};
      return {File, Pixel, Selection, SerFrame, Size, Zoom, Unit, Resolution};
    case WindowKind::Video:
      if (AstronomyMode()) return {Source, Progress, FrameCounters, VideoSize, Temperature};
      return {Source, Progress, FrameCounters, VideoSize, Magnification, Unit, Temperature};
    case WindowKind::Browse: return {SelectedFile, LoaderProgress, SelectionCount};
    case WindowKind::Thumbnail: return {SelectionCount};
    case WindowKind::Stitch: return {Size, Quality, Zoom};
    case WindowKind::Edf: return {Size, Zoom};
    case WindowKind::Compare: return {Zoom, Size};
    case WindowKind::Database: return {Page, RecordCount};
  }
  // Reached by a kind without a case: no fields at all.
  return {};
}

StatusFieldTraits TraitsOf(StatusField field) {
  switch (field) {
    case StatusField::Product: return {.icon = ProductIconName()};
    // The order is icon, double click, menu. The commands are named by id, so an id renamed where
    // it is registered must change here too.
    case StatusField::File: return {"file", "file.properties", {"file.properties", "file.copypath", "file.openfolder"}};
    case StatusField::Size:
    case StatusField::VideoSize: return {.icon = "size"};
    case StatusField::Pixel: return {.icon = "crosshair"};
    case StatusField::Selection: return {.icon = "select"};
    case StatusField::Zoom:
      return {
          "zoom", "view.actualsize", {"view.zoomto", kSeparator, "view.fitwidth", "view.fitheight", "view.fitwindow"}};
    case StatusField::Unit:
      return {"ruler",
              "setup.units",
              {"view.unit", "setup.angleunit", kSeparator, "grid.none", "grid.auto", "grid.manual", "grid.presets"}};
    case StatusField::Resolution: return {"calibrate", "image.resolution"};
    case StatusField::Source: return {.icon = "live"};
    case StatusField::FrameCounters: return {.doubleClick = "setup.diagnose"};
    case StatusField::Magnification: return {"magnification", "setup.magnification"};
    case StatusField::Temperature: return {.icon = "temperature"};
    case StatusField::SelectionCount: return {.icon = "thumbnails"};
    // Fields such as Progress or Page end here: no icon, no command and an empty menu.
    default: return {};
  }
}

}  // namespace skylarq
