/*
 * Builds the window around an image canvas and keeps the status texts for the pixel and the
 * selection in step with the document. The document's ImageChanged signal leads to
 * ShowDocumentImage, which hands the picture to the canvas, clears the selection if the size
 * changed and reads the pixel under the pointer again. Changes of the selection, from the overlay
 * or through SetSelection, meet in OnSelectionChanged, which writes the status and emits the
 * signal. The canvas sits in a grid that leaves room for rulers above and to the left and for bars
 * below.
 */
#include "viewer/view/image_window.h"

#include <QGridLayout>

#include "viewer/base/app_settings.h"
#include "viewer/base/image_convert.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/rectangle_overlay.h"
#include "viewer/view/shell.h"

namespace skylarq {
namespace {

enum GridRow { kRulerRow, kCanvasRow, kFirstBarRow };
enum GridColumn { kRulerColumn, kCanvasColumn, kColumnCount };

// clang-format off
const MenuLayout kCanvasMenu = {
    "capture.snap", "video.pause", kSeparator,
    "view.zoomin", "view.zoomout", "view.actualsize", "view.fitwindow", kSeparator,
    MenuItem::Group("view.tools"), "edit.selectnone", "edit.copy", kSeparator,
    MenuItem::Group("measure.tools"), kSeparator,
    "view.fullscreen"};
// clang-format on

/// The samples as they are stored, red first.
QString PixelText(const ImageDib& image, QPoint at) {
  const bool deep = image.SampleBits() > 8;
  if (deep && image.Channels() == 3) {
    // A row holds three samples to a pixel, blue first, so column 10 starts at sample 30 and has
    // its red at sample 32.
    const uint16_t* pixel = image.Row<uint16_t>(at.y()) + 3 * at.x();
    return Tr("ids_pixelcolor", at.x(), at.y(), pixel[2], pixel[1], pixel[0]);
  }
  if (deep) return Tr("ids_pixelgrey", at.x(), at.y(), image.Row<uint16_t>(at.y())[at.x()]);
  if (image.Form() == ImageForm::Raw || IsGrey8Dib(image)) {
    return Tr("ids_pixelgrey", at.x(), at.y(), image.Row(at.y())[at.x()]);
  }
  // A rectangle whose two corners are the same point covers one pixel, so only that one is asked
  // for, and it is read at the start of row 0 of the result.
  const ImageDib colour = CropDibTo32(image, {at, at});
  if (colour.IsNull()) return {};
  return Tr("ids_pixelcolor", at.x(), at.y(), colour.Row(0)[2], colour.Row(0)[1], colour.Row(0)[0]);
}

}  // namespace

ImageWindow::ImageWindow(Shell& shell, DocumentPtr document)
    : DocumentWindow(std::move(document)),
      layout_(new QGridLayout(this)),
      canvas_(new ImageCanvas),
      selection_(std::make_shared<RectangleOverlay>(RectangleOverlay::Style{.dashed = true})) {
  layout_->setContentsMargins({});
  layout_->setSpacing(0);
  layout_->addWidget(canvas_, kCanvasRow, kCanvasColumn);
  layout_->setRowStretch(kCanvasRow, 1);
  layout_->setColumnStretch(kCanvasColumn, 1);
  setFocusProxy(canvas_);

  selection_->changed = [this] { OnSelectionChanged(); };
  canvas_->AddOverlay(selection_, OverlayLevel::Selection);

  connect(Document().get(), &ImageDocument::ImageChanged, this, &ImageWindow::ShowDocumentImage);
  connect(&shell, &Shell::ToolsCancelled, canvas_, &ImageCanvas::CancelTools);
  // Undo, redo and a replaced image: what is half drawn may not fit the picture any more.
  connect(Document().get(), &ImageDocument::HistoryChanged, canvas_, &ImageCanvas::CancelTools);
  connect(canvas_, &ImageCanvas::PointerMoved, this, [this](std::optional<QPointF> imagePoint) {
    pointer_ = imagePoint;
    ShowPixelStatus();
  });
  connect(canvas_, &ImageCanvas::DoubleClicked, &shell, [&shell] { shell.Commands().Run("view.fullscreen"); });
  connect(canvas_, &ImageCanvas::MenuRequested, this, [this, &shell](QPoint position) {
    // The window is made active and the commands are brought up to date before the menu is filled
    // from them, so that it fits this window and not the one active before.
    shell.ActivateWindow(*this);
    shell.Commands().Update();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    shell.Commands().FillMenu(*menu, kCanvasMenu);
    menu->popup(position);
  });
  settings::kImageInterpolation.OnChange(this, [this] { ApplyInterpolation(); });
  settings::kVideoInterpolation.OnChange(this, [this] { ApplyInterpolation(); });
  ApplyInterpolation();
  ShowDocumentImage();
}

void ImageWindow::SetRulers(QWidget* top, QWidget* left, QWidget* corner) {
  layout_->addWidget(top, kRulerRow, kCanvasColumn);
  layout_->addWidget(left, kCanvasRow, kRulerColumn);
  if (corner) layout_->addWidget(corner, kRulerRow, kRulerColumn);
}

void ImageWindow::AddBottomBar(QWidget* bar) {
  // The canvas in row 1 makes rowCount 2, so the first bar goes to row 2 and the next one, with
  // rowCount at 3, to row 3.
  layout_->addWidget(bar, std::max<int>(layout_->rowCount(), kFirstBarRow), kRulerColumn, 1, kColumnCount);
}

QRect ImageWindow::Selection() const { return selection_->Rect(); }

void ImageWindow::SetSelection(const QRect& rect) {
  // In a 640 × 480 image, 100 × 100 at (600, 400) is cut to 40 × 80.
  const QRect inside = rect & QRect({}, canvas_->View().ImageSize());
  if (inside == Selection()) return;
  selection_->SetRect(inside);
  OnSelectionChanged();
}

std::optional<Zoom> ImageWindow::CurrentZoom() const {
  if (canvas_->View().ImageSize().isEmpty()) return std::nullopt;
  return canvas_->View().GetZoom();
}

void ImageWindow::ShowDocumentImage() {
  // Taken before SetImage, after which the view reports the new size. A picture of the same size,
  // such as the next frame of a video, keeps the selection.
  const QSize before = canvas_->View().ImageSize();
  canvas_->SetImage(Document()->Image());
  if (canvas_->View().ImageSize() != before) SetSelection({});
  ShowPixelStatus();
}

void ImageWindow::ShowPixelStatus() {
  const SharedImage& image = canvas_->Image();
  // Rounding down matters left of and above the picture: -0.4 becomes -1, which is outside, where
  // a cast would give pixel 0. Without a pointer, (-1, -1) leads to an empty text in the same way.
  const QPoint at = pointer_ ? QPoint(qFloor(pointer_->x()), qFloor(pointer_->y())) : QPoint(-1, -1);
  SetStatus(StatusField::Pixel, image && QRect({}, image->Size()).contains(at) ? PixelText(*image, at) : QString());
}

void ImageWindow::OnSelectionChanged() {
  const QRect rect = Selection();
  SetStatus(StatusField::Selection, rect.isEmpty() ? QString() : SizeText(rect.size()));
  emit SelectionChanged();
}

void ImageWindow::ApplyInterpolation() {
  const bool still = IsStillKind(Document()->Kind());
  canvas_->SetInterpolation(
      static_cast<Interpolation>(still ? settings::ImageInterpolation() : settings::VideoInterpolation()));
}

QString SizeText(QSize size) { return QString("%1 %2 %3").arg(size.width()).arg(Tr("ids_mul")).arg(size.height()); }

}  // namespace skylarq
