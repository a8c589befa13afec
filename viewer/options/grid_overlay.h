#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "viewer/calibration/grids.h"
#include "viewer/libs/kavrel/video_geometry.h"
#include "viewer/view/overlay.h"

namespace skylarq {

class OptionsStore;

/// Where the top left of the picture lies in the frame that the whole sensor would give, so that guide lines keep
/// their place on the sensor when a region of interest is chosen or left.
QPointF FullFrameOffset(const kavrel::VideoGeometry& geometry);

/// The grid and guide lines of one window. Single lines are kept in full-frame pixels (see `FullFrameOffset`), and
/// drawn, dragged and burnt in the picture's pixels from its top left.
class GridOverlay : public Overlay {
 public:
  explicit GridOverlay(OptionsStore& store);

  GridMode Mode() const { return mode_; }
  void SetMode(GridMode mode);
  const std::vector<GuideLine>& Lines() const { return lines_; }
  /// Takes a preset's or a divided grid's lines, and the mode that fits them.
  void SetLines(std::vector<GuideLine> lines);
  /// Removes every line and grid record; the mode stays.
  void ClearLines();
  /// The lines that would be drawn, in picture pixels.
  GridLines Positions(QSize image, double resolution, double zoomFactor) const;

  /// A drag from a ruler: `position` in picture pixels, `grabbed` the line taken, or -1 for a new one.
  void ShowDrag(std::optional<int> position, bool vertical);
  /// Ends a drag: inside the picture the line is placed there, outside the grabbed line goes. Only the manual mode
  /// takes lines; in the others the drag changes nothing.
  void EndDrag(int position, bool vertical, int grabbed, QSize image);
  /// The list index of the line that a ruler press at `position` grabs, or -1.
  int LineAt(double position, bool vertical, double reach) const;
  /// Where the ruler along the other axis marks the single lines of one orientation, in picture pixels: those that
  /// fall inside `extent`, in list order. None outside the manual mode, where the rulers place no lines.
  std::vector<int> RulerMarks(bool vertical, int extent) const;

  void Paint(QPainter& painter, const PaintContext& context) override;

  /// The resolution of the picture under the overlay, to place physical grids.
  double resolution = 0;
  /// A live window of the astronomy edition: in the automatic mode a cross marks the middle of its picture too, in the
  /// reticle colour.
  bool reticle = false;
  /// The picture's offset in the full frame; absent for stills, whose picture is the whole frame.
  std::function<QPointF()> origin{};
  /// Told after every change of the mode or of the lines, so that the rulers can show them.
  std::function<void()> changed{};

 private:
  /// Saves the mode, and the lines unless told they are as saved.
  void Store(bool lines = true) const;
  QPointF Origin() const { return origin ? origin() : QPointF(); }
  /// The single lines moved into the picture's pixels.
  std::vector<GuideLine> InPicture() const;

  OptionsStore& store_;
  GridMode mode_;
  std::vector<GuideLine> lines_;
  std::optional<int> drag_;
  bool dragVertical_ = false;
};

}  // namespace skylarq
