#pragma once

#include <QString>

namespace skylarq {

/// The fields of the status bar. Which of them a kind of window has, their icons and what a click on them does is
/// said in viewer/app/frame/status_layout.cpp. A field without text takes no room.
enum class StatusField {
  Product,        ///< with no window open
  File,           ///< the document's path; filled by the shell
  Size,           ///< width and height; filled by the shell
  Pixel,          ///< the position and colour under the pointer
  Zoom,           ///< filled by the shell
  Selection,      ///< the size of the selection
  SerFrame,       ///< "3/120"
  Unit,           ///< the length unit
  Resolution,     ///< the calibration of a still
  Source,         ///< the camera's name or the video's path, and what it is doing
  Progress,       ///< a long exposure, a recording or a run of triggers
  FrameCounters,  ///< frame rate and frame count
  VideoSize,
  Magnification,
  Temperature,
  Quality,  ///< of live stitching
  SelectedFile,
  LoaderProgress,
  SelectionCount,
  Page,
  RecordCount,
};

struct StatusValue {
  static constexpr int kNoProgress = -1;

  StatusValue(QString shownText = {}, int shownPercent = kNoProgress, const char* shownIcon = nullptr)
      : text(std::move(shownText)), percent(shownPercent), icon(shownIcon) {}

  QString text;
  int percent;       ///< 0 to 100 draws a progress bar behind the text
  const char* icon;  ///< replaces the field's own
};

}  // namespace skylarq
