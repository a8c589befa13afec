#pragma once

#include <gtest/gtest.h>

#include "viewer/view/overlay.h"

namespace skylarq {

/// Presses the tool at `from`, drags it through the middle and releases it at `to`, with the left button in image
/// pixels at zoom 1.
inline void DragTool(Overlay& tool, QPoint from, QPoint to) {
  const auto at = [](QPoint p) { return PointerEvent{.image = p, .zoom = {1, 1}, .button = Qt::LeftButton}; };
  ASSERT_TRUE(tool.Press(at(from)));
  tool.Drag(at((from + to) / 2));
  tool.Release(at(to));
}

}  // namespace skylarq
