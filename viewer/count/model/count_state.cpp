/*
 * Turns four stored integers into the typed settings of a count, where any non-zero number
 * switches a flag on.
 */
#include "viewer/count/model/count_state.h"

namespace skylarq {

pixwerk::CountGlobals StoredCountGlobals() {
  return {.scenario = static_cast<pixwerk::CountScenario>(kCountScenario.Get()),
          .outline = static_cast<pixwerk::OutlineStyle>(kCountOutline.Get()),
          .fillHoles = kCountFillHoles.Get() != 0,
          .cleanBorders = kCountCleanBorders.Get() != 0};
}

}  // namespace skylarq
