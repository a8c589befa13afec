#include "viewer/libs/kavrel/source.h"

#include <new>

namespace skylarq::kavrel {

HRESULT ResultOfCurrentException() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return ORVEX_E_OUTOFMEMORY;
  } catch (...) {
    return ORVEX_E_FAIL;
  }
}

void TellFailure(SourceListener& listener, HRESULT reason) noexcept {
  try {
    listener.OnFailure(reason);
  } catch (...) {  // NOLINT(bugprone-empty-catch): there is no one else to tell
  }
}

}  // namespace skylarq::kavrel
