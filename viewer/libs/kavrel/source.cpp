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

}  // namespace skylarq::kavrel
