#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

constexpr int kPatienceMs = 60'000;

}  // namespace

bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kPatienceMs); }

}  // namespace skylarq
