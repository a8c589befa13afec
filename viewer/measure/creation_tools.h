#pragma once

namespace skylarq {

class Shell;

/// Shows each image's measurement layers on its canvas, and offers a tool for each kind of object that the pointer
/// draws: points, lines, rectangles, ellipses, arrows, three-point lines, angles, parallels and perpendiculars, and
/// circles; then the select tool and the drawing-order commands, and the pane of layers.
void RegisterMeasureCanvas(Shell& shell);

}  // namespace skylarq
