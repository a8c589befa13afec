#pragma once

#include <QWidget>
#include <stdexcept>

#include "viewer/camera/slider_row.h"

namespace skylarq::camera {

/// The slider row with this caption in a pane or in one of its groups.
inline SliderRow& Row(QWidget& within, const QString& caption) {
  for (SliderRow* row : within.findChildren<SliderRow*>()) {
    if (row->Slider().accessibleName() == caption) return *row;
  }
  throw std::runtime_error("There is no such slider.");
}

}  // namespace skylarq::camera
