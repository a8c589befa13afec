#include "viewer/widgets/progress_dialog.h"

#include "tests/viewer/support/address_space.h"
#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

using ProgressDialogTest = ViewerTest;

TEST_F(ProgressDialogTest, DoesTheWorkHereWhenNoThreadCanStart) {
  bool done = false;
  const NoNewThreads noThreads;
  ASSERT_TRUE(noThreads.IsSet());
  EXPECT_TRUE(RunWithProgress(
      nullptr, "work", [&](JobControl&) { done = true; }, Cancellable::No));
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace skylarq
