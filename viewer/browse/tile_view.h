#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <functional>
#include <optional>
#include <vector>

namespace skylarq {

enum class TileMode { Large, Small };

/// The sizes of a tile in logical pixels.
struct TileGeometry {
  int box = 0;     ///< the largest edge of a thumbnail
  int margin = 0;  ///< inset of the thumbnail and caption, and of the rectangle that a click hits
  QSize tile;

  static TileGeometry Of(TileMode mode);
  /// The window of open images, which has one size: tiles of 128 pixels with a caption line of `captionHeight`.
  static TileGeometry OfWindows(int captionHeight);
};

/// One file or window as a tile.
struct Tile {
  QString caption;
  QImage large;  ///< at the device pixel ratio; null until made
  QImage small;
  bool selected = false;
  int selectionOrder = 0;  ///< the selection counter when it was last selected
};

/// How the grid falls for a number of tiles in a viewport.
struct TileGrid {
  int columns = 0;
  int rows = 0;
  QSize total{0, 0};

  /// `width` and `height` are those of the viewport without scroll bars; `scrollBar` is the width one takes.
  static TileGrid Lay(int count, QSize viewport, int scrollBar, QSize tile);
  QRect TileRect(int index, QSize tile) const;
};

/// What a press does on a tile that is already selected: the browser starts a drag of the selection; the window of
/// open images, which drags nothing out, keeps that tile alone as a click on any other tile does.
struct TileClickRules {
  bool dragSelection = true;
  /// A double click opens the tile under the pointer, as in the window of open images; the browser opens the one tile
  /// selected.
  bool openUnderPointer = false;
  /// Select All numbers the tiles selected already again, as the browser does; the window of open images keeps their
  /// place in the order of selection.
  bool renumberOnSelectAll = true;
};

/// A grid of tiles with a thumbnail and a caption each, a rubber band, and a selection whose order is kept. The owner
/// fills the tiles and is told what the user does.
class TileView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TileView(QWidget* parent = nullptr, TileClickRules rules = {});

  std::vector<Tile>& Tiles() { return tiles_; }
  const std::vector<Tile>& Tiles() const { return tiles_; }
  /// After tiles were added, removed or moved.
  void Relayout();
  /// After one tile's picture or caption changed.
  void UpdateTile(int index);

  TileMode Mode() const { return mode_; }
  void SetMode(TileMode mode);
  /// Sizes of the owner's own, kept until the mode changes.
  void SetGeometry(const TileGeometry& geometry);
  const TileGeometry& Geometry() const { return geometry_; }
  const TileGrid& Grid() const { return grid_; }

  /// The first tile of the top row that shows.
  int FirstVisible() const;
  /// The tile whose hit rectangle holds the point of the view (not of the viewport), or -1.
  int HitTest(QPoint viewPoint) const;
  QRect HitRect(int index) const;

  void Select(int index);
  void Deselect(int index);
  void SelectAll();
  void SelectNone();
  int SelectedCount() const;
  /// The selected tiles in tile order, or in the order of their selection.
  std::vector<int> Selected(bool inSelectionOrder = false) const;

  /// Whether the viewport takes drops; the owner handles them.
  /// What a drag over the view would do, one of the actions that its source offers; Qt::IgnoreAction refuses it.
  std::function<Qt::DropAction(const QDropEvent&)> dropAction;
  std::function<void(QDropEvent*)> drop;

 signals:
  void SelectionChanged();
  void Activated(int index);
  void DragRequested();
  void ContextMenuRequested(QPoint globalPosition);
  void FirstVisibleChanged(int index);
  void DeletePressed(bool forGood);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QPoint ToView(QPoint viewportPoint) const;
  /// The rubber band, empty when it has no width or no height.
  QRect Band() const;
  void ApplyBand(bool add);
  void PaintTile(QPainter& painter, int index) const;

  TileClickRules rules_;
  std::vector<Tile> tiles_;
  TileMode mode_ = TileMode::Large;
  TileGeometry geometry_ = TileGeometry::Of(TileMode::Large);
  TileGrid grid_;
  int counter_ = 0;
  bool banding_ = false;
  std::optional<QPoint> dragFrom_;  ///< where a press on the selection was, until the pointer moves far enough
  QPoint anchor_;
  QPoint current_;
  int lastFirstVisible_ = 0;
};

}  // namespace skylarq
