#pragma once

#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/measure/creation_tools.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"

namespace skylarq {

/// A shell with the measurement tools on its image windows.
class MeasureWindowTest : public ShellTest {
 protected:
  MeasureWindowTest() { StartShell({RegisterImageView, RegisterMeasureLayers, RegisterMeasureCanvas}); }

  /// A 640 x 480 still of noise, shown at `zoom`.
  ImageWindow& NoiseStill(Zoom zoom) {
    auto* window = dynamic_cast<ImageWindow*>(shell->OpenImageWindow({.image = Share(NoiseImage(640, 480, {24}))}));
    EXPECT_TRUE(window);
    window->Canvas().SetZoom(zoom);
    return *window;
  }
};

}  // namespace skylarq
