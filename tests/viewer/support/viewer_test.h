#pragma once

#include <QTest>
#include <functional>

#include "tests/viewer/support/dialog_script.h"
#include "tests/viewer/support/model/model_test.h"

namespace skylarq {

/// Runs the event loop until the condition holds. False when it has not after a very generous while.
[[nodiscard]] bool WaitFor(const std::function<bool()>& condition);

/// Writes a program at `program` that puts its arguments, one a line, into `record`: a stand-in for a program that
/// the viewer starts. The record appears whole or not at all.
void WriteArgumentRecorder(const QString& program, const QString& record);
/// The lines of the record once it is there; empty when it does not come.
QStringList WaitForArguments(const QString& record);

/// A model test that may also open widgets, and answer the dialogs they bring up.
class ViewerTest : public ModelTest {
 protected:
  DialogScript dialogs;
};

}  // namespace skylarq
