/*
 * Lays tiles out in a scrolling grid, paints them and turns mouse and keys into selection changes
 * and signals. Relayout derives the grid and the scroll ranges from the tile count and the
 * viewport's size; painting and hit testing take their rectangles from that grid, so it must run
 * after the number of tiles changes. Those rectangles lie in view coordinates, which include the
 * scroll offset, and ToView converts pointer positions to them. A left press prepares a drag or a
 * rubber band, moves advance it, and the release settles the selection.
 */
#include "viewer/browse/tile_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace skylarq {
namespace {

constexpr int kLargeBox = 96;
constexpr int kLargeMargin = 8;
constexpr int kLargeCaption = 24;
constexpr int kSmallBox = 32;
constexpr int kSmallMargin = 6;
constexpr int kSmallSpacing = 8;
constexpr int kSmallText = 144;
constexpr int kWindowsBox = 128;
constexpr int kWindowsMargin = 4;

}  // namespace

TileGeometry TileGeometry::Of(TileMode mode) {
  if (mode == TileMode::Large) {
    // A large tile comes to 112 by 136: 96 + 2 * 8 across, and the same plus 24 for the caption
    // down.
    return {.box = kLargeBox,
            .margin = kLargeMargin,
            .tile = QSize(kLargeBox + 2 * kLargeMargin, kLargeBox + 2 * kLargeMargin + kLargeCaption)};
  }
  return {.box = kSmallBox,
          .margin = kSmallMargin,
          .tile = QSize(2 * kSmallMargin + kSmallSpacing + kSmallText, kSmallBox + 2 * kSmallMargin)};
}

TileGeometry TileGeometry::OfWindows(int captionHeight) {
  return {.box = kWindowsBox,
          .margin = kWindowsMargin,
          .tile = QSize(kWindowsBox + 2 * kWindowsMargin, kWindowsBox + 2 * kWindowsMargin + captionHeight)};
}

TileGrid TileGrid::Lay(int count, QSize viewport, int scrollBar, QSize tile) {
  TileGrid grid;
  // The grid returned here has no columns, which the other methods test for before they divide by
  // the column count.
  if (count <= 0 || tile.isEmpty()) return grid;
  const int width = viewport.width();
  const auto rowsFor = [count](int columns) { return (count + columns - 1) / columns; };
  grid.columns = std::max(1, width / tile.width());
  grid.rows = rowsFor(grid.columns);
  // The rows overflow, so a vertical bar will take width and the columns are counted again. Ten
  // tiles of 112 by 136 in 350 by 300 with a bar of 17 first give 3 columns and 4 rows, 544 high;
  // with 333 left they become 2 columns and 5 rows.
  if (grid.rows * tile.height() > viewport.height()) {
    grid.columns = std::max(1, (width - scrollBar) / tile.width());
    grid.rows = rowsFor(grid.columns);
  }
  grid.total = QSize(grid.columns * tile.width(), grid.rows * tile.height());
  return grid;
}

QRect TileGrid::TileRect(int index, QSize tile) const {
  if (columns <= 0) return {};
  // With 2 columns, index 5 falls in column 1 of row 2.
  return {QPoint(index % columns * tile.width(), index / columns * tile.height()), tile};
}

TileView::TileView(QWidget* parent, TileClickRules rules) : QAbstractScrollArea(parent), rules_(rules) {
  setFrameShape(QFrame::NoFrame);
  viewport()->setAcceptDrops(true);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TileView::Relayout() {
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  QSize area = viewport()->size();
  // Bars that show have already narrowed the viewport. Their size is added back because Lay
  // subtracts the bar itself; otherwise it would count twice and could cost a column.
  if (verticalScrollBar()->isVisible()) area.rwidth() += verticalScrollBar()->width();
  if (horizontalScrollBar()->isVisible()) area.rheight() += horizontalScrollBar()->height();
  grid_ = TileGrid::Lay(static_cast<int>(tiles_.size()), area, bar, geometry_.tile);
  const QSize page = viewport()->size();
  verticalScrollBar()->setRange(0, std::max(0, grid_.total.height() - page.height()));
  verticalScrollBar()->setPageStep(std::max(geometry_.tile.height(), page.height()));
  verticalScrollBar()->setSingleStep(geometry_.tile.height() / 4);
  horizontalScrollBar()->setRange(0, std::max(0, grid_.total.width() - page.width()));
  horizontalScrollBar()->setPageStep(std::max(geometry_.tile.width(), page.width()));
  horizontalScrollBar()->setSingleStep(geometry_.tile.width() / 4);
  viewport()->update();
  const int first = FirstVisible();
  // The new index is stored before the signal goes out, so a slot that causes another layout does
  // not get the same change again.
  if (first != lastFirstVisible_) emit FirstVisibleChanged(lastFirstVisible_ = first);
}

void TileView::UpdateTile(int index) {
  if (index < 0 || index >= static_cast<int>(tiles_.size())) return;
  // ToView of the origin is the scroll offset; moving the rectangle back by it gives viewport
  // coordinates, which update expects.
  viewport()->update(grid_.TileRect(index, geometry_.tile).translated(-ToView({})));
}

void TileView::SetMode(TileMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  geometry_ = TileGeometry::Of(mode);
  Relayout();
}

void TileView::SetGeometry(const TileGeometry& geometry) {
  // The mode stays as it is, so SetMode with that same mode returns early and leaves these sizes
  // in place.
  geometry_ = geometry;
  Relayout();
}

int TileView::FirstVisible() const {
  if (grid_.columns <= 0) return 0;
  // A row scrolled partly out still counts as the first: at 200 with tiles 136 high and 3 columns,
  // the row is 1 and the index 3.
  return std::max(0, verticalScrollBar()->value() / geometry_.tile.height()) * grid_.columns;
}

QPoint TileView::ToView(QPoint viewportPoint) const {
  return viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QRect TileView::HitRect(int index) const {
  const int m = geometry_.margin;
  return grid_.TileRect(index, geometry_.tile).adjusted(m, m, -m, -m);
}

int TileView::HitTest(QPoint viewPoint) const {
  if (grid_.columns <= 0) return -1;
  const int column = viewPoint.x() / geometry_.tile.width();
  const int row = viewPoint.y() / geometry_.tile.height();
  // Division rounds toward zero, so a point slightly left of or above the grid would land in
  // column or row 0 without the sign checks.
  if (viewPoint.x() < 0 || viewPoint.y() < 0 || column >= grid_.columns) return -1;
  const int index = row * grid_.columns + column;
  if (index >= static_cast<int>(tiles_.size())) return -1;
  // A point in the margin between tiles belongs to a cell but hits nothing, so a press there
  // counts as one on empty ground.
  return HitRect(index).contains(viewPoint) ? index : -1;
}

// The index must be valid. Selecting a tile again gives it a new number and so moves it to the end
// of the selection order. No signal is emitted, so that callers can change several tiles and
// report once.
void TileView::Select(int index) {
  Tile& tile = tiles_[static_cast<size_t>(index)];
  tile.selected = true;
  tile.selectionOrder = ++counter_;
  UpdateTile(index);
}

void TileView::Deselect(int index) {
  // The old order number stays behind, harmless because Selected sorts only tiles that are
  // selected.
  tiles_[static_cast<size_t>(index)].selected = false;
  UpdateTile(index);
}

void TileView::SelectAll() {
  for (size_t i = 0; i < tiles_.size(); ++i) {
    if (rules_.renumberOnSelectAll || !tiles_[i].selected) Select(static_cast<int>(i));
  }
  emit SelectionChanged();
}

void TileView::SelectNone() {
  for (Tile& tile : tiles_) tile.selected = false;
  viewport()->update();
  emit SelectionChanged();
}

int TileView::SelectedCount() const { return static_cast<int>(std::ranges::count_if(tiles_, &Tile::selected)); }

std::vector<int> TileView::Selected(bool inSelectionOrder) const {
  std::vector<int> chosen;
  for (size_t i = 0; i < tiles_.size(); ++i) {
    if (tiles_[i].selected) chosen.push_back(static_cast<int>(i));
  }
  if (inSelectionOrder) {
    std::ranges::stable_sort(chosen, {}, [this](int i) { return tiles_[static_cast<size_t>(i)].selectionOrder; });
  }
  return chosen;
}

void TileView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QPoint offset = ToView({});
  // From here on tiles and band are drawn in view coordinates, and the clip is moved to match.
  painter.translate(-offset);
  const QRect clip = event->rect().translated(offset);
  const QSize tile = geometry_.tile;
  if (grid_.columns > 0) {
    // Only rows that touch the clip are visited: a clip from 150 to 299 with tiles 136 high needs
    // rows 1 and 2.
    const int firstRow = std::max(0, clip.top() / tile.height());
    const int lastRow = std::min(grid_.rows - 1, clip.bottom() / tile.height());
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int column = 0; column < grid_.columns; ++column) {
        const int index = row * grid_.columns + column;
        if (index >= static_cast<int>(tiles_.size())) break;
        if (grid_.TileRect(index, tile).intersects(clip)) PaintTile(painter, index);
      }
    }
  }
  if (banding_) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(anchor_, current_).normalized());
  }
}

void TileView::PaintTile(QPainter& painter, int index) const {
  const Tile& item = tiles_[static_cast<size_t>(index)];
  const QRect r = grid_.TileRect(index, geometry_.tile);
  const int m = geometry_.margin;
  const int box = geometry_.box;
  if (item.selected) painter.fillRect(r.adjusted(m, m, -m, -m), palette().color(QPalette::Highlight));
  painter.setPen(palette().color(item.selected ? QPalette::HighlightedText : QPalette::Text));
  const bool large = mode_ == TileMode::Large;
  const QImage& picture = large ? item.large : item.small;
  QRect caption;
  if (large) {
    const int height = r.height() - box - 2 * m;
    // QRect's bottom is the last row inside, hence the + 1. In a large tile the caption starts at
    // 136 - 24 - 8 = 104, right where the picture box ends.
    caption = QRect(r.left() + m, r.bottom() + 1 - height - m, r.width() - 2 * m, height);
  } else {
    caption = QRect(r.left() + 2 * m + box, r.top() + m, r.width() - 3 * m - box, r.height() - 2 * m);
  }
  const QString text = painter.fontMetrics().elidedText(item.caption, Qt::ElideRight, caption.width());
  painter.drawText(caption, (large ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, text);
  if (!picture.isNull()) {
    // Centred on whole pixels: half a pixel would blur the thumbnail, or move it by one as the painter rounds.
    const QSizeF size = picture.deviceIndependentSize();
    const QPointF at(r.left() + m + std::floor((box - size.width()) / 2),
                     r.top() + m + std::floor((box - size.height()) / 2));
    painter.drawImage(QRectF(at, size), picture);
  }
}

void TileView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Relayout();
}

void TileView::scrollContentsBy(int /*dx*/, int /*dy*/) {
  // Everything is repainted rather than shifted, since paintEvent reads the offset from the scroll
  // bars.
  viewport()->update();
  const int first = FirstVisible();
  if (first != lastFirstVisible_) emit FirstVisibleChanged(lastFirstVisible_ = first);
}

void TileView::mousePressEvent(QMouseEvent* event) {
  const QPoint point = ToView(event->position().toPoint());
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const int hit = HitTest(point);
  if (event->button() == Qt::RightButton) {
    // A right press on a selected tile leaves the whole selection alone, so the menu requested on
    // release can apply to all of it.
    if (hit >= 0 && !tiles_[static_cast<size_t>(hit)].selected) {
      if (!ctrl) {
        for (size_t i = 0; i < tiles_.size(); ++i) {
          if (tiles_[i].selected) Deselect(static_cast<int>(i));
        }
      }
      Select(hit);
      emit SelectionChanged();
    } else if (hit < 0 && !ctrl && SelectedCount() > 0) {
      SelectNone();
    }
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // Without dragSelection, a plain press on a selected tile falls through and is handled like a
  // press on any other tile.
  if (hit >= 0 && tiles_[static_cast<size_t>(hit)].selected && (ctrl || rules_.dragSelection)) {
    if (ctrl) {
      Deselect(hit);
      emit SelectionChanged();
    } else {
      // The drag starts only once the pointer moves: started at the press, a mere click would drop the selection
      // where it was, and an ignored drop there reaches the main window, which opens every file.
      dragFrom_ = point;
    }
    return;
  }
  if (hit >= 0) {
    // The tile under the pointer keeps its place in the order of selection when it has one.
    for (size_t i = 0; i < tiles_.size() && !ctrl; ++i) {
      if (tiles_[i].selected && static_cast<int>(i) != hit) Deselect(static_cast<int>(i));
    }
    if (!tiles_[static_cast<size_t>(hit)].selected) Select(hit);
    emit SelectionChanged();
  }
  // A band also starts on empty ground, where the selection stays untouched until the pointer
  // moves or the button is released.
  banding_ = true;
  anchor_ = current_ = point;
}

// An anchor at (10, 10) and a pointer at (30, 25) give 20 by 15 pixels. A perfectly straight drag
// gives an empty band.
QRect TileView::Band() const {
  // From the anchor up to the pointer, which itself lies just outside, as a rectangle's far edges do.
  return {QPoint(std::min(anchor_.x(), current_.x()), std::min(anchor_.y(), current_.y())),
          QSize(std::abs(current_.x() - anchor_.x()), std::abs(current_.y() - anchor_.y()))};
}

void TileView::ApplyBand(bool add) {
  const QRect band = Band();
  bool changed = false;
  for (size_t i = 0; i < tiles_.size(); ++i) {
    const QRect hitRect = HitRect(static_cast<int>(i));
    // An empty band intersects nothing, so its corner is tested as a single point instead.
    const bool hit = band.isEmpty() ? hitRect.contains(band.topLeft()) : hitRect.intersects(band);
    // When adding, tiles that the band touched earlier stay selected even after it shrinks away
    // from them.
    if (!add && !hit && tiles_[i].selected) {
      Deselect(static_cast<int>(i));
      changed = true;
    }
    if (hit && !tiles_[i].selected) {
      Select(static_cast<int>(i));
      changed = true;
    }
  }
  if (changed) emit SelectionChanged();
}

void TileView::mouseMoveEvent(QMouseEvent* event) {
  if (dragFrom_ && (event->buttons() & Qt::LeftButton) &&
      (ToView(event->position().toPoint()) - *dragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
    // Cleared first, so that one press requests one drag and a later release is not taken for a
    // click.
    dragFrom_.reset();
    emit DragRequested();
    return;
  }
  if (!banding_) return;
  current_ = ToView(event->position().toPoint());
  ApplyBand(event->modifiers() & Qt::ControlModifier);
  viewport()->update();
}

void TileView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    emit ContextMenuRequested(event->globalPosition().toPoint());
    return;
  }
  if (event->button() == Qt::LeftButton && dragFrom_) {
    // A click on the selection that dragged nothing chooses that one tile, as a click on any other tile does.
    const int hit = HitTest(*std::exchange(dragFrom_, std::nullopt));
    if (hit < 0) return;
    for (size_t i = 0; i < tiles_.size(); ++i) {
      if (tiles_[i].selected && static_cast<int>(i) != hit) Deselect(static_cast<int>(i));
    }
    emit SelectionChanged();
    return;
  }
  if (!banding_ || event->button() != Qt::LeftButton) return;
  banding_ = false;
  current_ = ToView(event->position().toPoint());
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const QRect band = Band();
  if (!band.isEmpty()) {
    ApplyBand(ctrl);
  } else if (!ctrl) {
    for (Tile& tile : tiles_) tile.selected = false;
    const int hit = HitTest(band.topLeft());
    if (hit >= 0) Select(hit);
    emit SelectionChanged();
  }
  viewport()->update();
}

void TileView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (rules_.openUnderPointer) {
    if (const int hit = HitTest(ToView(event->position().toPoint())); hit >= 0) emit Activated(hit);
  } else if (SelectedCount() == 1) {
    emit Activated(Selected().front());
  }
}

void TileView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    emit DeletePressed(event->modifiers() & Qt::ShiftModifier);
    return;
  }
  // A page is one row of tiles.
  if ((event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) && event->modifiers() == Qt::NoModifier) {
    const int rows = event->key() == Qt::Key_PageUp ? -1 : 1;
    // The scroll bar keeps the value within its range, so no check is needed at the first or last
    // row.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + rows * geometry_.tile.height());
    return;
  }
  // Home and End move sideways, to the start and the end; only a view narrower than a tile has room to. They leave the
  // rows where they are, and the selection.
  if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) && event->modifiers() == Qt::NoModifier) {
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(event->key() == Qt::Key_Home ? 0 : bar->maximum());
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TileView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TileView::dragMoveEvent(QDragMoveEvent* event) {
  // Without a callback from the owner, drags are refused.
  const Qt::DropAction action = dropAction ? dropAction(*event) : Qt::IgnoreAction;
  if (action == Qt::IgnoreAction) return event->ignore();
  // The action is set before a plain accept, because acceptProposedAction would put the source's
  // proposal back in its place.
  event->setDropAction(action);
  event->accept();
}

void TileView::dropEvent(QDropEvent* event) {
  if (drop) drop(event);
}

}  // namespace skylarq
