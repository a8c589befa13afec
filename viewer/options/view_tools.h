#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "viewer/libs/kavrel/video_geometry.h"
#include "viewer/options/grids.h"
#include "viewer/view/overlay.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace skylarq {

class ImageWindow;
class OptionsStore;
class Shell;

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
  /// The lines that would be drawn, in picture pixels.
  GridLines Positions(QSize image, double resolution, double zoomFactor) const;

  /// A drag from a ruler: `position` in picture pixels, `grabbed` the line taken, or -1 for a new one.
  void ShowDrag(std::optional<int> position, bool vertical);
  /// Ends a drag: inside the picture the line is placed there, outside the grabbed line goes.
  void EndDrag(int position, bool vertical, int grabbed, QSize image);
  /// The list index of the line that a ruler press at `position` grabs, or -1.
  int LineAt(double position, bool vertical, double reach) const;
  /// Where the ruler along the other axis marks the single lines of one orientation, in picture pixels: those that
  /// fall inside `extent`, in list order. None outside the manual mode, where the rulers place no lines.
  std::vector<int> RulerMarks(bool vertical, int extent) const;

  void Paint(QPainter& painter, const PaintContext& context) override;

  /// The resolution of the picture under the overlay, to place physical grids.
  double resolution = 0;
  /// The picture's offset in the full frame; absent for stills, whose picture is the whole frame.
  std::function<QPointF()> origin{};
  /// Told after every change of the mode or of the lines, so that the rulers can show them.
  std::function<void()> changed{};

 private:
  void Store() const;
  QPointF Origin() const { return origin ? origin() : QPointF(); }
  /// The single lines moved into the picture's pixels.
  std::vector<GuideLine> InPicture() const;

  OptionsStore& store_;
  GridMode mode_;
  std::vector<GuideLine> lines_;
  std::optional<int> drag_;
  bool dragVertical_ = false;
};

/// A ruler along the top or the left of an image window, in the current length unit when the picture is calibrated.
/// Dragging out of it places a guide line.
class Ruler : public QWidget {
 public:
  Ruler(ImageWindow& window, OptionsStore& store, Qt::Orientation orientation);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double ToImage(QPoint point) const;
  std::shared_ptr<GridOverlay> Grid() const;

  ImageWindow& window_;
  OptionsStore& store_;
  Qt::Orientation orientation_;
  bool dragging_ = false;
  int grabbed_ = -1;
};

/// How the calibration line's ends are drawn: 0 with small circles, 1 with bars across (an "H").
inline const Setting<int> kCalibrationEndStyle{"Settings/EndPoint"};
/// The item of the calibration dialog's unit list (item i is unit i + 1) that it opens on.
int CalibrationUnitItem(int currentUnit, int items);
/// Whether the ends are bars: what the user chose, else what is usual in the user's country.
bool CalibrationEndsAreBars();

/// The line that the user draws over a feature of known length.
class CalibrationLine : public Overlay {
 public:
  std::function<void(QPointF, QPointF)> changed;
  QString label;
  bool barEnds = false;

  void Paint(QPainter& painter, const PaintContext& context) override;
  bool Press(const PointerEvent& event) override;
  void Drag(const PointerEvent& event) override;
  void Release(const PointerEvent& event) override;

 private:
  std::optional<QPointF> start_;
  std::optional<QPointF> end_;
};

/// Calibrates by a drawn line: stores a new magnification, which becomes current, and calibrates a still at once.
class CalibrationDialog : public QDialog {
 public:
  CalibrationDialog(Shell& shell, OptionsStore& store, ImageWindow& window);
  ~CalibrationDialog() override;

  void SetMeasuredLine(QPointF from, QPointF to);
  /// Pixels per metre, or -1 after showing why there is none.
  double ComputeResolution();
  /// Stores the calibration; stays open with a message when it cannot.
  void accept() override;

 private:
  void Apply();
  QString LineLabel() const;

  Shell& shell_;
  OptionsStore& store_;
  QPointer<ImageWindow> window_;
  std::shared_ptr<CalibrationLine> line_;
  double pixels_ = 0;
  QComboBox* name_;
  QLineEdit* length_;
  QComboBox* unit_;
  QLineEdit* pixelText_;
  QLineEdit* resolutionText_;
  QPushButton* ok_;
  QPushButton* apply_;
  QPushButton* ends_;
};

}  // namespace skylarq
