/*
 * Holds the process-wide options, constructed on first use, and combines them with a model's
 * cooler targets.
 */
#include "sdk/base/options.h"

namespace orvex {

SdkOptions& Options() {
  static SdkOptions options;
  return options;
}

TecTargets TecTargetRange(const Model& model) {
  // The unset marker, -2733, lies below -2730 and so selects the model's value.
  const auto optionOr = [](int32_t option, int32_t fallback) { return option >= kAbsoluteZero ? option : fallback; };
  return {.min = optionOr(LiveOption(&SdkOptions::minTecTarget), model.tecTargetMin),
          .max = optionOr(LiveOption(&SdkOptions::maxTecTarget), model.tecTargetMax),
          .def = optionOr(Options().defTecTarget, model.tecTargetDefault)};
}

}  // namespace orvex
