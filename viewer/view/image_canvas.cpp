#include "viewer/view/image_canvas.h"

#include <QApplication>
#include <QPaintEngine>
#include <QScrollBar>
#include <cmath>

#include "viewer/base/app_settings.h"
#include "viewer/base/image_convert.h"

namespace skylarq {
namespace {

constexpr int kScrollStep = 20;
constexpr int kWheelNotch = QWheelEvent::DefaultDeltasPerStep;

/// The window's own pixels under `rect` of the painter's, to be written straight where the painter would copy a
/// picture there: only where its pixels are the device's, moved by whole pixels, and where all of `rect` may be
/// painted, so that nothing beside it or over it is overwritten. Null elsewhere.
QImage DevicePixels(QPainter& painter, const QRect& rect) {
  QPaintEngine* const engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping() ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1) {
    return {};
  }
  QPaintDevice* const device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return {};
  auto& pixels = *static_cast<QImage*>(device);
  const bool opaqueWords =
      pixels.format() == QImage::Format_RGB32 || pixels.format() == QImage::Format_ARGB32_Premultiplied;
  const QTransform transform = painter.deviceTransform();
  const QPoint offset(qRound(transform.dx()), qRound(transform.dy()));
  if (!opaqueWords || !pixels.isDetached() || pixels.devicePixelRatio() != 1 ||
      transform.type() > QTransform::TxTranslate || QPointF(offset) != QPointF(transform.dx(), transform.dy())) {
    return {};
  }
  // A widget is painted within the region that it may change, which leaves out whatever lies over it.
  const QRect target = rect.translated(offset);
  const QRegion allowed = engine->systemClip();
  if (target.isEmpty() || !pixels.rect().contains(target) || !(QRegion(target) - allowed).isEmpty()) return {};
  const qsizetype stride = pixels.bytesPerLine();
  return {pixels.bits() + target.y() * stride + target.x() * qsizetype{sizeof(QRgb)}, target.width(), target.height(),
          stride, QImage::Format_RGB32};
}

}  // namespace

void Overlay::Repaint() const {
  if (canvas_) canvas_->viewport()->update();
}

ImageCanvas::ImageCanvas(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
}

ImageCanvas::~ImageCanvas() {
  for (const Layer& layer : layers_) layer.overlay->canvas_ = nullptr;
}

// The picture.

void ImageCanvas::SetImage(SharedImage image) {
  if (image == image_) return;
  const bool onlyPixels = image && image_ && image->Size() == image_->Size();
  image_ = std::move(image);
  imageIsNew_ = true;
  rendering_.stale = true;
  const QSize size = image_ ? image_->Size() : QSize(0, 0);
  if (size != view_.ImageSize()) ChangeView([&] { view_.SetImageSize(size); });
  // The next frame of a video changes the picture alone; the margins around it stay as they are on the screen.
  onlyPixels ? viewport()->update(view_.ImageRect() & viewport()->rect()) : viewport()->update();
}

void ImageCanvas::SetExtent(QSize size) {
  image_.reset();
  ChangeView([&] { view_.SetImageSize(size); });
  viewport()->update();
}

void ImageCanvas::SetInterpolation(Interpolation interpolation) {
  interpolation_ = interpolation;
  rendering_.stale = true;
  viewport()->update();
}

void ImageCanvas::SetPlaceholder(const QString& text) {
  placeholder_ = text;
  viewport()->update();
}

void ImageCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect picture = view_.ImageRect();
  const QColor ground = palette().color(QPalette::Dark);
  // The picture may lie up to half a screen pixel off its place, over the edge of the margin.
  const QRect covered = picture.adjusted(1, 1, -1, -1);
  for (const QRect& margin : image_ ? event->region() - covered : event->region()) painter.fillRect(margin, ground);
  if (picture.isEmpty()) {
    painter.setPen(ground.lightness() < 128 ? Qt::lightGray : Qt::black);
    painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, placeholder_);
    return;
  }

  painter.translate(QPointF(picture.topLeft()) + ScreenAlignment());
  if (image_) PaintPicture(painter);
  const PaintContext context{view_.ImageSize(), view_.GetZoom(), viewport()->rect().translated(-picture.topLeft())};
  for (const Layer& layer : layers_) {
    painter.save();
    layer.overlay->Paint(painter, context);
    painter.restore();
  }
}

/// Scales straight to the screen's own pixels, of which a dense screen has several to each of the window's.
void ImageCanvas::PaintPicture(QPainter& painter) {
  const qreal density = devicePixelRatio();
  const QRect picture = view_.ImageRect();
  const QSize scaledSize = RenderedSize();
  const QRectF seen = (picture & viewport()->rect()).translated(-picture.topLeft());
  const QRect part = QRectF(seen.topLeft() * density, seen.size() * density).toAlignedRect() & QRect({}, scaledSize);

  const bool kept = !rendering_.stale && rendering_.scaledSize == scaledSize && rendering_.part == part;
  const bool isNew = std::exchange(imageIsNew_, false);
  if (isNew) ++paintedImages_;
  // Frames of video that follow one another are painted once each: they are scaled straight into the window's
  // pixels, which saves copying them there. A picture that is painted again is kept, and so is the next.
  const bool followsAFrame = std::exchange(paintsFrames_, isNew);
  if (!kept && isNew && followsAFrame && density == 1) {
    if (QImage screen = DevicePixels(painter, part); !screen.isNull()) {
      return Resample(*image_, scaledSize, part.topLeft(), interpolation_, screen);
    }
  }
  if (!kept) {
    if (rendering_.pixels.size() != part.size()) rendering_.pixels = QImage(part.size(), QImage::Format_RGB32);
    rendering_.pixels.setDevicePixelRatio(density);
    Resample(*image_, scaledSize, part.topLeft(), interpolation_, rendering_.pixels);
    rendering_.scaledSize = scaledSize;
    rendering_.part = part;
    rendering_.stale = false;
  }
  painter.drawImage(QPointF(part.topLeft()) / density, rendering_.pixels);
}

// Zoom and position.

void ImageCanvas::SetZoom(Zoom zoom, std::optional<QPointF> anchor) {
  fit_.reset();
  const QPointF centre = view_.Centre();
  ChangeView([&] {
    view_.SetZoom(zoom, anchor.value_or(QPointF()));
    if (anchor) return;
    MakeRoomForScrollBars();
    view_.CentreOn(centre);
  });
}

void ImageCanvas::Fit(FitMode mode) {
  fit_ = mode;
  ChangeView([] {});
}

void ImageCanvas::CentreOn(QPointF imagePoint) {
  ChangeView([&] { view_.CentreOn(imagePoint); });
}

void ImageCanvas::ScrollBy(QPoint distance) {
  ChangeView([&] { view_.ScrollTo(view_.Scroll() + distance); });
}

void ImageCanvas::ChangeView(const std::function<void()>& change) {
  if (changingView_) return;  // the scroll bars report what they were just told
  const Viewport before = view_;
  changingView_ = true;
  change();
  if (fit_) ApplyFit();
  MakeRoomForScrollBars();
  UpdateScrollBars();
  changingView_ = false;
  if (view_ == before) return;
  viewport()->update();
  emit ViewChanged();
}

QSize ImageCanvas::ScrollBarRoom() const {
  return {verticalScrollBar()->sizeHint().width(), horizontalScrollBar()->sizeHint().height()};
}

void ImageCanvas::ApplyFit() {
  Viewport fitted = view_;
  fitted.SetViewSize(size());
  fitted.SetZoom(fitted.FitZoom(*fit_), {});
  // Fitting one side may call for a scroll bar, which takes from that side.
  if (!fitted.MaxScroll().isNull()) {
    const QSize bars = ScrollBarRoom();
    fitted.SetViewSize(size() - (*fit_ == FitMode::Width ? QSize(bars.width(), 0) : QSize(0, bars.height())));
  }
  view_.SetViewSize(fitted.ViewSize());
  view_.SetZoom(fitted.FitZoom(*fit_), QRectF({}, view_.ViewSize()).center());
}

/// Decided here and at once: left to the scroll area, bars would come and go over several rounds of layout.
void ImageCanvas::MakeRoomForScrollBars() {
  const QSize scaled = view_.ScaledSize();
  const QSize narrowed = size() - ScrollBarRoom();
  const bool across = scaled.width() > (scaled.height() > height() ? narrowed.width() : width());
  const bool down = scaled.height() > (across ? narrowed.height() : height());
  const auto policy = [](bool needed) { return needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
  if (horizontalScrollBarPolicy() != policy(across)) setHorizontalScrollBarPolicy(policy(across));
  if (verticalScrollBarPolicy() != policy(down)) setVerticalScrollBarPolicy(policy(down));
  view_.SetViewSize({down ? narrowed.width() : width(), across ? narrowed.height() : height()});
}

void ImageCanvas::UpdateScrollBars() {
  const auto set = [](QScrollBar& bar, int value, int maximum, int page) {
    bar.setRange(0, maximum);
    bar.setPageStep(page);
    bar.setSingleStep(kScrollStep);
    bar.setValue(value);
  };
  set(*horizontalScrollBar(), view_.Scroll().x(), view_.MaxScroll().x(), view_.ViewSize().width());
  set(*verticalScrollBar(), view_.Scroll().y(), view_.MaxScroll().y(), view_.ViewSize().height());
}

void ImageCanvas::resizeEvent(QResizeEvent*) {
  ChangeView([] {});
}

void ImageCanvas::scrollContentsBy(int, int) {
  ChangeView([this] { view_.ScrollTo({horizontalScrollBar()->value(), verticalScrollBar()->value()}); });
}

void ImageCanvas::wheelEvent(QWheelEvent* event) {
  if (settings::kCtrlZoom.Get() && !event->modifiers().testFlag(Qt::ControlModifier)) {
    const bool sideways = event->angleDelta().x() != 0 || view_.MaxScroll().y() == 0;
    QCoreApplication::sendEvent(sideways ? horizontalScrollBar() : verticalScrollBar(), event);
    return;
  }
  // A touch pad sends a notch in many small parts.
  wheelRest_ += event->angleDelta().y();
  const int notches = wheelRest_ / kWheelNotch;
  wheelRest_ %= kWheelNotch;
  Zoom zoom = view_.GetZoom();
  for (int notch = 0; notch < std::abs(notches); ++notch) zoom = NextZoomStep(zoom, notches > 0);
  if (notches != 0) SetZoom(zoom, event->position());
}

// Overlays and tools.

void ImageCanvas::AddOverlay(OverlayPtr overlay, OverlayLevel level) {
  overlay->canvas_ = this;
  const auto place = std::ranges::upper_bound(layers_, level, {}, &Layer::level);
  layers_.insert(place, {std::move(overlay), level});
  viewport()->update();
}

void ImageCanvas::RemoveOverlay(const Overlay& overlay) {
  const auto found = std::ranges::find(layers_, &overlay, [](const Layer& layer) { return layer.overlay.get(); });
  if (found == layers_.end()) return;
  const OverlayPtr removed = found->overlay;
  layers_.erase(found);
  removed->canvas_ = nullptr;
  if (dragging_ == removed) dragging_.reset();
  viewport()->update();
  if (tool_ == removed) tool_.reset();
}

void ImageCanvas::SetTool(OverlayPtr tool) {
  if (tool == tool_) return;
  if (const OverlayPtr previous = std::exchange(tool_, tool)) {
    previous->Cancel();
    RemoveOverlay(*previous);
  }
  if (tool) AddOverlay(std::move(tool), OverlayLevel::Tool);
}

void ImageCanvas::CancelTools() {
  dragging_.reset();
  pan_.reset();
  Offer([](Overlay& overlay) {
    overlay.Cancel();
    return false;
  });
  viewport()->update();
}

ImageCanvas::OverlayPtr ImageCanvas::Offer(const std::function<bool(Overlay&)>& takes) const {
  // An overlay may remove itself, or add another.
  const std::vector<Layer> layers = layers_;
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
    if (layer->overlay->canvas_ == this && takes(*layer->overlay)) return layer->overlay;
  }
  return nullptr;
}

ImageDib ImageCanvas::Burn(const ImageDib& image, OverlayLevel first, OverlayLevel last,
                           const std::optional<QFont>& exportFont) const {
  return BurnIntoImage(
      image,
      [&](QPainter& painter, const PaintContext& context) {
        for (const Layer& layer : layers_) {
          if (layer.level < first || layer.level > last) continue;
          painter.save();
          layer.overlay->Paint(painter, context);
          painter.restore();
        }
      },
      exportFont);
}

ImageDib BurnIntoImage(const ImageDib& image, const std::function<void(QPainter&, const PaintContext&)>& paint,
                       const std::optional<QFont>& exportFont) {
  ImageDib copy = DibToDib24(image);
  if (copy.IsNull()) return copy;
  QImage pixels(copy.Bytes().data(), copy.Width(), copy.Height(), static_cast<qsizetype>(copy.Stride()),
                QImage::Format_BGR888);
  QPainter painter(&pixels);
  paint(painter,
        {.imageSize = copy.Size(), .zoom = {}, .visible = pixels.rect(), .burning = true, .exportFont = exportFont});
  painter.end();
  return copy;
}

// The pointer and the keys.

PointerEvent ImageCanvas::PointerAt(const QMouseEvent& event) const {
  return {ImagePointAt(event.position()), event.pos(), view_.GetZoom(), event.button(), event.modifiers()};
}

QSize ImageCanvas::RenderedSize() const { return view_.ImageRect().size() * devicePixelRatio(); }

QPointF ImageCanvas::PictureCornerOnScreen() const {
  return (viewport()->mapTo(window(), QPointF()) + view_.ImageRect().topLeft()) * devicePixelRatio();
}

QPointF ImageCanvas::ScreenAlignment() const {
  const qreal density = devicePixelRatio();
  if (density == 1) return {};
  const QPointF exact = PictureCornerOnScreen();
  return (QPointF(std::round(exact.x()), std::round(exact.y())) - exact) / density;
}

QPointF ImageCanvas::ImagePointAt(QPointF viewPoint) const {
  const qreal density = devicePixelRatio();
  if (density == 1 || view_.ImageSize().isEmpty()) return view_.ToImage(viewPoint);
  // The pointer gives the corner of the screen pixel it is on, which shows what lies under its middle.
  // Counting whole screen pixels from the picture's corner keeps a middle on the edge of two pixels exact, so that it
  // goes the way the picture's own scaling takes it.
  constexpr double kRoundingSlack = 1e-6;
  const QPointF corner = PictureCornerOnScreen();
  const QPointF screen = (viewPoint + viewport()->mapTo(window(), QPointF())) * density;
  const QPointF along(std::floor(screen.x() + kRoundingSlack) - std::round(corner.x()) + 0.5,
                      std::floor(screen.y() + kRoundingSlack) - std::round(corner.y()) + 0.5);
  // The picture is resampled to its rectangle's size in screen pixels, rounded: image pixels are counted as it does.
  const QSize rendered = RenderedSize();
  const QSize image = view_.ImageSize();
  return {along.x() * (static_cast<double>(image.width()) / rendered.width()),
          along.y() * (static_cast<double>(image.height()) / rendered.height())};
}

void ImageCanvas::UpdateCursor(const PointerEvent& pointer) {
  std::optional<QCursor> cursor;
  Offer([&](Overlay& overlay) { return (cursor = overlay.Hover(pointer)).has_value(); });
  viewport()->setCursor(cursor.value_or(CanScroll() ? Qt::OpenHandCursor : Qt::ArrowCursor));
}

void ImageCanvas::mousePressEvent(QMouseEvent* event) {
  if (dragging_ || pan_) return;
  pressed_ = event->button();
  const PointerEvent pointer = PointerAt(*event);
  if (pressed_ != Qt::MiddleButton && !view_.ImageSize().isEmpty()) {
    const OverlayPtr taker = Offer([&](Overlay& overlay) { return overlay.Press(pointer); });
    if (taker && taker->canvas_) dragging_ = taker;
    if (taker) return;
  }
  if (pressed_ == Qt::RightButton) {
    emit MenuRequested(event->globalPosition().toPoint());
    return;
  }
  pan_ = Pan{event->pos(), view_.Scroll()};
  if (CanScroll()) viewport()->setCursor(Qt::ClosedHandCursor);
}

void ImageCanvas::mouseMoveEvent(QMouseEvent* event) {
  // A dialog that opened during the press has had the release.
  if (!event->buttons().testFlag(pressed_)) {
    dragging_.reset();
    pan_.reset();
  }

  if (const OverlayPtr dragging = dragging_) {
    const QRect inside = viewport()->rect();
    const QPoint nearest(qBound(0, event->pos().x(), inside.right()), qBound(0, event->pos().y(), inside.bottom()));
    ScrollBy(event->pos() - nearest);
    dragging->Drag(PointerAt(*event));
  } else if (pan_ && CanScroll()) {
    ScrollBy(pan_->scroll + pan_->start - event->pos() - view_.Scroll());
  } else if (pan_ && draggedOut && pressed_ == Qt::LeftButton && !viewport()->rect().contains(event->pos())) {
    pan_.reset();
    return draggedOut();
  } else if (!pan_) {
    UpdateCursor(PointerAt(*event));
  }
  emit PointerMoved(ImagePointAt(event->position()));
}

void ImageCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != pressed_) return;
  pan_.reset();
  if (const OverlayPtr dragged = std::exchange(dragging_, nullptr)) dragged->Release(PointerAt(*event));
  UpdateCursor(PointerAt(*event));
}

void ImageCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  const PointerEvent pointer = PointerAt(*event);
  if (Offer([&](Overlay& overlay) { return overlay.DoubleClick(pointer); })) return;
  mousePressEvent(event);
  if (event->button() == Qt::LeftButton && pan_) {
    pan_.reset();
    emit DoubleClicked();
  }
}

bool ImageCanvas::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave) emit PointerMoved(std::nullopt);
  if (event->type() == QEvent::Hide) rendering_ = {};  // a tab in the background need not keep a screenful
  return QAbstractScrollArea::viewportEvent(event);
}

void ImageCanvas::keyPressEvent(QKeyEvent* event) {
  if (Offer([&](Overlay& overlay) { return overlay.KeyPress(*event); })) return;
  if (event->key() == Qt::Key_Escape) return CancelTools();
  QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace skylarq
