#pragma once

#include <QDialog>
#include <QOpenGLWidget>
#include <map>

#include "viewer/compose/surface/surface_mesh.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace skylarq {

/// A 24-bit picture as a relief that the left button turns and tilts, the right one moves and the wheel zooms.
class SurfaceView : public QOpenGLWidget {
  Q_OBJECT

 public:
  SurfaceView(SharedImage image, QWidget* parent);

  SurfaceSettings& Settings() { return settings_; }
  const SurfaceStats& Stats() const { return stats_; }
  const ImageDib& Image() const { return *image_; }
  void Reset();
  /// Draws again after a change of the settings.
  void Changed();

 signals:
  /// The angles changed under the pointer.
  void Turned();

 protected:
  void initializeGL() override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void BuildGlyphs();
  void DrawText(const QString& text, float x, float y, float z, float scaleX, float scaleY);
  void BlendEdges();
  void DrawPanel(int length, int step, float scaleX, float scaleY, char name);
  void DrawAxes();

  SharedImage image_;
  SurfaceStats stats_;
  SurfaceSettings settings_;
  std::optional<QPoint> rotateFrom_;
  std::optional<QPoint> panFrom_;
  int wheelRest_ = 0;                ///< of the wheel turned short of a notch
  std::map<char, unsigned> glyphs_;  ///< the textures of the axis labels
};

/// The surface with its angle sliders, the axes switch, Reset and the pages of drawing and lighting.
class SurfacePlotDialog : public QDialog {
  Q_OBJECT

 public:
  SurfacePlotDialog(SharedImage image, QWidget* parent);

  SurfaceView& View() { return *view_; }

 private:
  QWidget* BuildRenderPage();
  QWidget* BuildLightingPage();
  /// Every control from the settings, as at the start and after Reset.
  void SyncControls();
  void SyncAngles();
  void SyncLighting();
  void SetLighting(bool on);

  SurfaceView* view_ = nullptr;
  QSlider* turn_ = nullptr;
  QSlider* tilt_ = nullptr;
  QLabel* turnText_ = nullptr;
  QLabel* tiltText_ = nullptr;
  QCheckBox* axes_ = nullptr;
  QPushButton* expand_ = nullptr;
  QTabWidget* pages_ = nullptr;
  std::array<QRadioButton*, 3> modes_{};
  QCheckBox* polygon_ = nullptr;
  QCheckBox* trueColour_ = nullptr;
  QSlider* colStep_ = nullptr;
  QSlider* rowStep_ = nullptr;
  QLabel* colStepText_ = nullptr;
  QLabel* rowStepText_ = nullptr;
  QCheckBox* light_ = nullptr;
  struct LightSlider {
    QSlider* slider;
    QLabel* text;
  };
  std::vector<LightSlider> lightSliders_;
  std::vector<QWidget*> lightGroups_;  ///< the coefficients' and the position's, enabled while the light is on
};

}  // namespace skylarq
