#pragma once

#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/process/process_analysis.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"

namespace skylarq {

/// The main window with images and the Process menu's analysis.
class AnalysisTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    StartShell({RegisterImageView, RegisterProcessAnalysis});
  }

  ImageWindow& Open(ImageDib image) {
    auto* window = dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(std::move(image))}));
    QCoreApplication::processEvents();
    return *window;
  }
};

}  // namespace skylarq
