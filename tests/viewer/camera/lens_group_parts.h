/*
 * Finds the lens group in a camera pane, and in it an axis by its accessible name or a mode by its
 * text, throwing where there is none, so that callers get references they need not check.
 */
#pragma once

#include <QRadioButton>
#include <stdexcept>

#include "viewer/camera/camera_pane.h"
#include "viewer/camera/lens_widgets.h"

namespace skylarq::camera {

/// The parts of the pane's lens group that the tests of lenses press and read.
struct LensGroupParts {
  // Only referred to, so the pane must outlive this object and what its methods return.
  CameraPane& pane;

  GroupSection& Lens() const {
    GroupSection* section = pane.Section(GroupId::Focus);
    if (!section) throw std::runtime_error("There is no lens group.");
    return *section;
  }
  LensAxis& Axis(const QString& caption) const {
    for (LensAxis* axis : Lens().findChildren<LensAxis*>()) {
      if (axis->Slider().accessibleName() == caption) return *axis;
    }
    throw std::runtime_error("There is no such axis.");
  }
  QRadioButton& Radio(const QString& text) const {
    for (QRadioButton* radio : Lens().findChildren<QRadioButton*>()) {
      if (radio->text() == text) return *radio;
    }
    throw std::runtime_error("There is no such mode.");
  }
};

}  // namespace skylarq::camera
