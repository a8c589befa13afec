#pragma once

#include <memory>

#include "tests/viewer/support/model/model_test.h"
#include "viewer/calibration/units.h"
#include "viewer/measure/model/layer_set.h"
#include "viewer/measure/model/rect.h"

namespace skylarq {

/// A layer set of a 640 x 480 picture in pixels, without layers, that finished objects are added to.
class ResultsTest : public ModelTest {
 protected:
  ResultsTest() {
    units = UnitTable::BuiltIn();
    MeasureDisplay display;
    display.units = &units;
    set.SetDisplay(display);
    set.SetImageRect({0, 0, 640, 480});
  }

  /// To the current layer.
  ObjectHandle Add(std::unique_ptr<Mobj> object) {
    object->finished = true;
    return set.AddToCurrentLayer(object);
  }
  ObjectHandle AddRect(Box box, const QString& name = {}) {
    auto rect = std::make_unique<RectMobj>(RectSubtype::Rect2);
    rect->box = box;
    rect->name = name;
    return Add(std::move(rect));
  }

  UnitTable units;
  LayerSet set;
};

}  // namespace skylarq
