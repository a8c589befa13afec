#pragma once

#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <vector>

#include "viewer/base/zoom.h"
#include "viewer/view/document_window.h"

namespace skylarq {

class LiveSession;
class Shell;

/// The width of the gap between the panes, in logical pixels.
inline constexpr int kCompareGap = 4;

/// The geometry of the panes of a compare window, apart from any widget.
struct CompareLayout {
  QSize client;
  QSize compareSize;
  int panes = 2;
  Zoom zoom;
  QPoint scroll;  ///< top left of what is seen, in zoomed pixels

  QRect Pane(int index) const;
  QSize Scaled() const;
  /// Where the picture lies in a pane: centred where the pane is larger, the whole pane otherwise.
  QRect ImageRect(int index) const;
  /// The largest zoom at which the picture fits a pane: by width, height or both. At least 1 %, since a zoom of
  /// nothing would show nothing and could not be zoomed back from.
  Zoom Fit(FitMode mode) const;
  /// The scroll position kept within the scaled picture.
  QPoint Clamped(QPoint position) const;
};

/// Two or four pictures of one size side by side, with one zoom and one position for all. A source is a still's
/// window or the live window; a source that closes leaves its pane empty, and the window closes when fewer than two
/// are left.
class CompareWindow : public DocumentWindow {
  Q_OBJECT

 public:
  CompareWindow(Shell& shell, const std::vector<DocumentWindow*>& sources);

  std::optional<Zoom> CurrentZoom() const override { return layout_.zoom; }
  void SetZoom(Zoom zoom) override;
  void FitZoom(FitMode mode) override;
  QPointF ViewCentre() const override;
  void CentreOn(QPointF imagePoint) override;

  const CompareLayout& Layout() const { return layout_; }
  /// The sources in pane order; null where one has closed.
  std::vector<DocumentWindow*> Sources() const;
  bool ShowsLive() const;
  void ScrollBy(QPoint delta);
  QScrollBar& HorizontalBar() const { return *horizontal_; }
  QScrollBar& VerticalBar() const { return *vertical_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  struct PaneSource {
    QPointer<DocumentWindow> window;
    bool live = false;
    QImage shown;  ///< the scaled part last painted
    SharedImage shownFrom;
    QRect shownRect;
    QPoint shownScroll;
    Zoom shownZoom;
  };

  SharedImage PictureOf(const PaneSource& source) const;
  void Remove(DocumentWindow* window);
  void UpdateStatus();
  bool CanScroll() const;
  /// Shows the bars that the zoomed panes need, and gives the panes what is left of the window.
  void UpdateScrollBars();
  /// Moves the bars to the scroll position.
  void ShowScroll();
  void SetScroll(QPoint scroll);

  Shell& shell_;
  std::vector<PaneSource> sources_;
  CompareLayout layout_;
  std::optional<QPoint> dragFrom_;
  QScrollBar* horizontal_;
  QScrollBar* vertical_;
};

/// The windows among these, in this order, when they can fill a compare window: two or four pictures of one size, the
/// live video only while no compare window shows it. Empty otherwise.
std::vector<DocumentWindow*> CompareList(Shell& shell, const QList<DocumentWindow*>& windows);

/// "view.compare": a dialog of the pictures of the active one's size, then a compare window of those picked.
void RegisterCompareView(Shell& shell);

}  // namespace skylarq
