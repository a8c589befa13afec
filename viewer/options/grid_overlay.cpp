#include "viewer/options/grid_overlay.h"

#include <QPainter>
#include <array>
#include <cmath>

#include "viewer/calibration/options_store.h"
#include "viewer/widgets/color_button.h"

namespace skylarq {

namespace {

Qt::PenStyle GridPenStyle() {
  constexpr std::array<Qt::PenStyle, 4> kStyles{Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
  return kStyles[kGridStyle.Get()];
}

QPen GridPen() {
  QPen pen(FromColorRef(static_cast<uint32_t>(kGridColour.Get())));
  pen.setStyle(GridPenStyle());
  pen.setWidth(std::max(1, kGridPixel.Get()));
  pen.setCosmetic(true);
  return pen;
}

}  // namespace

QPointF FullFrameOffset(const kavrel::VideoGeometry& geometry) {
  if (geometry.roi.isNull() || geometry.sensor.isEmpty()) return {};
  kavrel::VideoGeometry whole = geometry;
  whole.roi = {};
  // Both frames are binned, flipped and turned alike, so between them there is only a shift.
  return (geometry.SensorToFrame().inverted() * whole.SensorToFrame()).map(QPointF(0, 0));
}

std::vector<GuideLine> GridOverlay::InPicture() const {
  const QPointF offset = Origin();
  std::vector<GuideLine> lines = lines_;
  for (GuideLine& line : lines) {
    if (!line.IsGrid()) line.value -= static_cast<int32_t>(std::lround(line.IsVertical() ? offset.x() : offset.y()));
  }
  return lines;
}

namespace {

/// The saved lines when they fit the mode: single lines for the manual mode, a grid for the divided one.
std::vector<GuideLine> SavedLines(GridMode mode) {
  if (mode != GridMode::Manual && mode != GridMode::Divided) return {};
  std::vector<GuideLine> lines = DecodeGuideLines(kGuideLinesSetting.Get()).value_or(std::vector<GuideLine>{});
  const bool gridFirst = !lines.empty() && lines.front().IsGrid();
  return gridFirst == (mode == GridMode::Divided) ? lines : std::vector<GuideLine>{};
}

}  // namespace

GridOverlay::GridOverlay(OptionsStore& store)
    : store_(store), mode_(static_cast<GridMode>(kGridModeSetting.Get())), lines_(SavedLines(mode_)) {}

void GridOverlay::SetMode(GridMode mode) {
  const bool dropped = mode == GridMode::Manual && !lines_.empty() && lines_.front().IsGrid();
  if (dropped) lines_.clear();
  // A window that opened in another mode has no lines of its own: it shows those kept for the manual mode, which the
  // next line placed would otherwise write over.
  if (mode == GridMode::Manual && lines_.empty() && !dropped) lines_ = SavedLines(mode);
  mode_ = mode;
  // Lines this window did not change stay as saved: it may have none of its own, while those of another window,
  // kept behind another mode, are still to come back.
  Store(dropped);
  Repaint();
}

void GridOverlay::SetLines(std::vector<GuideLine> lines) {
  lines_ = std::move(lines);
  mode_ = !lines_.empty() && lines_.front().IsGrid() ? GridMode::Divided : GridMode::Manual;
  Store();
  Repaint();
}

void GridOverlay::ClearLines() {
  lines_.clear();
  Store();
  Repaint();
}

void GridOverlay::Store(bool lines) const {
  kGridModeSetting.Set(static_cast<int>(mode_));
  if (lines) kGuideLinesSetting.Set(EncodeGuideLines(lines_));
  if (changed) changed();
}

GridLines GridOverlay::Positions(QSize image, double pictureResolution, double zoomFactor) const {
  switch (mode_) {
    case GridMode::Auto: return AutoGridLines(image, store_.Units().PixelsPerUnit(pictureResolution), zoomFactor);
    case GridMode::Manual:
    case GridMode::Divided: return CollectGridLines(InPicture(), image, pictureResolution);
    case GridMode::None: break;
  }
  return {};
}

void GridOverlay::ShowDrag(std::optional<int> position, bool vertical) {
  drag_ = position;
  dragVertical_ = vertical;
  Repaint();
}

void GridOverlay::EndDrag(int position, bool vertical, int grabbed, QSize image) {
  drag_.reset();
  if (mode_ != GridMode::Manual) return Repaint();
  const bool inside = position >= 1 && position < (vertical ? image.width() : image.height());
  const QPointF offset = Origin();
  const int32_t stored = position + static_cast<int32_t>(std::lround(vertical ? offset.x() : offset.y()));
  if (grabbed >= 0 && grabbed < static_cast<int>(lines_.size())) {
    if (inside) {
      lines_[grabbed].value = stored;
    } else {
      lines_.erase(lines_.begin() + grabbed);
    }
  } else if (inside) {
    lines_.push_back({vertical ? GuideLine::kVertical : 0u, stored, 0});
  }
  Store();
  Repaint();
}

int GridOverlay::LineAt(double position, bool vertical, double reach) const {
  if (mode_ != GridMode::Manual) return -1;
  const std::vector<GuideLine> lines = InPicture();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].IsGrid() && lines[i].IsVertical() == vertical && std::abs(lines[i].value - position) <= reach) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::vector<int> GridOverlay::RulerMarks(bool vertical, int extent) const {
  std::vector<int> marks;
  if (mode_ != GridMode::Manual) return marks;
  for (const GuideLine& line : InPicture()) {
    if (!line.IsGrid() && line.IsVertical() == vertical && line.value >= 0 && line.value < extent) {
      marks.push_back(line.value);
    }
  }
  return marks;
}

void GridOverlay::Paint(QPainter& painter, const PaintContext& context) {
  const GridLines lines = Positions(context.imageSize, resolution, context.zoom.Factor());
  const bool crossed = reticle && mode_ == GridMode::Auto;
  // The line being dragged shows where the release would place it, so none shows where the release places none.
  const bool dragged =
      drag_ && *drag_ >= 1 && *drag_ < (dragVertical_ ? context.imageSize.width() : context.imageSize.height());
  if (lines.columns.empty() && lines.rows.empty() && !dragged && !crossed) return;
  painter.save();
  const QSizeF size = QSizeF(context.imageSize) * context.zoom.Factor();
  // Wide pens and the ends of the lines would reach onto the canvas around the picture.
  painter.setClipRect(QRectF(QPointF(), size), Qt::IntersectClip);
  painter.setPen(GridPen());
  for (int x : lines.columns)
    painter.drawLine(context.Scaled(QPointF(x, 0)), QPointF(x * context.zoom.Factor(), size.height()));
  for (int y : lines.rows)
    painter.drawLine(context.Scaled(QPointF(0, y)), QPointF(size.width(), y * context.zoom.Factor()));
  if (dragged) {
    const double at = *drag_ * context.zoom.Factor();
    painter.drawLine(dragVertical_ ? QLineF(at, 0, at, size.height()) : QLineF(0, at, size.width(), at));
  }
  if (crossed) {
    QPen pen = GridPen();
    pen.setColor(FromColorRef(static_cast<uint32_t>(kReticleColour.Get())));
    painter.setPen(pen);
    const QPointF middle(std::floor(size.width() / 2), std::floor(size.height() / 2));
    painter.drawLine(QLineF(0, middle.y(), size.width(), middle.y()));
    painter.drawLine(QLineF(middle.x(), 0, middle.x(), size.height()));
  }
  painter.restore();
}

}  // namespace skylarq
