// One turn of the loop in each_target.h; it has no include guard on purpose.

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "sdk/kernels/rows.h"

HWY_BEFORE_NAMESPACE();
namespace orvex::HWY_NAMESPACE {
namespace {

using namespace hwy::HWY_NAMESPACE;

#include "sdk/kernels/vector/ops.h"
// The operations come first.
#include ORVEX_VECTOR_SOURCE

}  // namespace
}  // namespace orvex::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
