#pragma once

#include <QTest>
#include <functional>

#include "tests/viewer/support/dialog_script.h"
#include "tests/viewer/support/model/model_test.h"

namespace skylarq {

/// Runs the event loop until the condition holds. False when it has not after a very generous while.
[[nodiscard]] bool WaitFor(const std::function<bool()>& condition);

/// A model test that may also open widgets, and answer the dialogs they bring up.
class ViewerTest : public ModelTest {
 protected:
  DialogScript dialogs;
};

}  // namespace skylarq
