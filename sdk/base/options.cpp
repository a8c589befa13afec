#include "sdk/base/options.h"

namespace orvex {

SdkOptions& Options() {
  static SdkOptions options;
  return options;
}

TecTargets TecTargetRange(const Model& model) {
  const auto optionOr = [](int32_t option, int32_t fallback) { return option >= kAbsoluteZero ? option : fallback; };
  const SdkOptions& options = Options();
  return {.min = optionOr(options.minTecTarget, model.tecTargetMin),
          .max = optionOr(options.maxTecTarget, model.tecTargetMax),
          .def = optionOr(options.defTecTarget, model.tecTargetDefault)};
}

}  // namespace orvex
