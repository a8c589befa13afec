// The filter driver is a Windows driver.

#include "sdk/gige/stream/driver_engine.h"

namespace orvex::gige {

std::unique_ptr<FilterDriver> OpenFilterDriver() { return nullptr; }

}  // namespace orvex::gige
