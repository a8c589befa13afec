#include "viewer/view/compare_window.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "viewer/base/app_settings.h"
#include "viewer/base/mul_div.h"
#include "viewer/document/live_session.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"
#include "viewer/view/resample.h"
#include "viewer/view/shell.h"
#include "viewer/view/viewport.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

/// Keys that zoom, by the zoom they give; a fit is marked by none.
struct ZoomKey {
  int key;
  std::optional<Zoom> zoom;
};
const ZoomKey kZoomKeys[] = {{Qt::Key_1, Zoom{1, 1}},    {Qt::Key_Slash, Zoom{1, 1}},     {Qt::Key_2, Zoom{50, 100}},
                             {Qt::Key_3, Zoom{33, 100}}, {Qt::Key_4, Zoom{25, 100}},      {Qt::Key_5, Zoom{20, 100}},
                             {Qt::Key_0, std::nullopt},  {Qt::Key_Asterisk, std::nullopt}};

bool IsLive(const DocumentWindow* window) { return window && window->Kind() == WindowKind::Video; }

}  // namespace

QRect CompareLayout::Pane(int index) const {
  const int f = kCompareGap;
  const int column = (client.width() - f) / 2;
  const int row = (client.height() - f) / 2;
  const bool right = index % 2 == 1;
  const bool bottom = index >= 2;
  const int left = right ? column + f : 0;
  const int width = right ? client.width() - left : column;
  if (panes == 2) return {left, 0, width, client.height()};
  const int top = bottom ? row + f : 0;
  return {left, top, width, bottom ? client.height() - top : row};
}

QSize CompareLayout::Scaled() const {
  return {ScaleByZoom(compareSize.width(), zoom), ScaleByZoom(compareSize.height(), zoom)};
}

QRect CompareLayout::ImageRect(int index) const {
  const QRect pane = Pane(index);
  const QSize scaled = Scaled();
  QRect rect = pane;
  if (pane.width() > scaled.width())
    rect.setRect(pane.left() + (pane.width() - scaled.width()) / 2, rect.top(), scaled.width(), rect.height());
  if (pane.height() > scaled.height())
    rect.setRect(rect.left(), pane.top() + (pane.height() - scaled.height()) / 2, rect.width(), scaled.height());
  return rect;
}

Zoom CompareLayout::Fit(FitMode mode) const {
  if (compareSize.isEmpty()) return zoom;
  // The panes are whole pixels wide and high, as they are laid out.
  const int paneWidth = (client.width() - kCompareGap) / 2;
  const int paneHeight = panes == 2 ? client.height() : (client.height() - kCompareGap) / 2;
  const double sx = static_cast<double>(paneWidth) / compareSize.width();
  const double sy = static_cast<double>(paneHeight) / compareSize.height();
  const double scale = mode == FitMode::Width ? sx : mode == FitMode::Height ? sy : std::min(sx, sy);
  return {std::max(1, static_cast<int>(scale * 100)), 100};
}

QPoint CompareLayout::Clamped(QPoint position) const {
  const QRect shown = ImageRect(0);
  const QSize scaled = Scaled();
  return {std::clamp(position.x(), 0, std::max(0, scaled.width() - shown.width())),
          std::clamp(position.y(), 0, std::max(0, scaled.height() - shown.height()))};
}

CompareWindow::CompareWindow(Shell& shell, const std::vector<DocumentWindow*>& sources)
    : DocumentWindow(WindowKind::Compare),
      shell_(shell),
      horizontal_(new QScrollBar(Qt::Horizontal, this)),
      vertical_(new QScrollBar(Qt::Vertical, this)) {
  setWindowTitle(Tr("ids_compare"));
  for (QScrollBar* bar : {horizontal_, vertical_}) {
    bar->hide();
    bar->setFocusPolicy(Qt::NoFocus);
  }
  connect(horizontal_, &QScrollBar::valueChanged, this, [this](int x) { SetScroll({x, layout_.scroll.y()}); });
  connect(vertical_, &QScrollBar::valueChanged, this, [this](int y) { SetScroll({layout_.scroll.x(), y}); });
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  for (DocumentWindow* window : sources) {
    sources_.push_back({.window = window, .live = IsLive(window)});
    if (IsLive(window)) {
      if (LiveSession* session = shell_.Service<LiveVideo>().Session())
        connect(session, &LiveSession::FrameChanged, this, [this] { update(); });
    } else if (window->Document()) {
      connect(window->Document().get(), &ImageDocument::ImageChanged, this, [this] { update(); });
    }
  }
  layout_.panes = static_cast<int>(sources_.size());
  if (const SharedImage first = sources_.empty() ? nullptr : PictureOf(sources_.front())) {
    layout_.compareSize = first->Size();
  }
  layout_.client = shell_.WorkArea();
  // At first the largest whole percentage that fits, but never larger than the pictures themselves.
  if (const Zoom fit = layout_.Fit(FitMode::Window); fit < Zoom{}) layout_.zoom = fit;
  connect(&shell_, &Shell::WindowClosing, this, [this](DocumentWindow* window) { Remove(window); });
  UpdateStatus();
}

std::vector<DocumentWindow*> CompareWindow::Sources() const {
  std::vector<DocumentWindow*> windows;
  windows.reserve(sources_.size());
  for (const PaneSource& source : sources_) windows.push_back(source.window.data());
  return windows;
}

bool CompareWindow::ShowsLive() const {
  return std::ranges::any_of(sources_, [](const PaneSource& source) { return source.live && source.window; });
}

SharedImage CompareWindow::PictureOf(const PaneSource& source) const {
  if (!source.window) return nullptr;
  if (source.live) {
    LiveSession* const session = shell_.Service<LiveVideo>().Session();
    return session ? session->CurrentFrame().image : nullptr;
  }
  return source.window->Document() ? source.window->Document()->Image() : nullptr;
}

void CompareWindow::Remove(DocumentWindow* window) {
  if (window == this) return;
  bool removed = false;
  for (PaneSource& source : sources_) {
    if (source.window != window) continue;
    source = {};
    removed = true;
  }
  if (!removed) return;
  const auto left = std::ranges::count_if(sources_, [](const PaneSource& source) { return !source.window.isNull(); });
  if (left >= 2) return update();
  // Not while the shell is still closing the source.
  QTimer::singleShot(0, this, [this] { shell_.CloseWindow(*this, SavePrompt::Skip); });
}

void CompareWindow::SetZoom(Zoom zoom) {
  if (zoom == layout_.zoom || zoom.numerator <= 0 || zoom.denominator <= 0) return;
  const QRect before = layout_.ImageRect(0);
  const QPoint centre(UnscaleByZoom(before.width() / 2 + layout_.scroll.x(), layout_.zoom),
                      UnscaleByZoom(before.height() / 2 + layout_.scroll.y(), layout_.zoom));
  layout_.zoom = zoom;
  UpdateScrollBars();
  const QRect after = layout_.ImageRect(0);
  layout_.scroll = layout_.Clamped(
      {ScaleByZoom(centre.x(), zoom) - after.width() / 2, ScaleByZoom(centre.y(), zoom) - after.height() / 2});
  ShowScroll();
  UpdateStatus();
  update();
}

void CompareWindow::FitZoom(FitMode mode) {
  // A picture that fits needs no scroll bars, so it fits the whole window.
  CompareLayout whole = layout_;
  whole.client = size();
  SetZoom(whole.Fit(mode));
}

QPointF CompareWindow::ViewCentre() const {
  const QRect shown = layout_.ImageRect(0);
  return QPointF(layout_.scroll + shown.center() - shown.topLeft()) / layout_.zoom.Factor();
}

void CompareWindow::CentreOn(QPointF imagePoint) {
  const QRect shown = layout_.ImageRect(0);
  SetScroll((imagePoint * layout_.zoom.Factor()).toPoint() - (shown.center() - shown.topLeft()));
}

void CompareWindow::ScrollBy(QPoint delta) { SetScroll(layout_.scroll - delta); }

void CompareWindow::SetScroll(QPoint scroll) {
  scroll = layout_.Clamped(scroll);
  if (scroll == layout_.scroll) return;
  layout_.scroll = scroll;
  ShowScroll();
  update();
}

bool CompareWindow::CanScroll() const {
  const QSize scaled = layout_.Scaled();
  const int high = layout_.panes == 2 ? scaled.height() : kCompareGap + 2 * scaled.height();
  return layout_.client.width() < kCompareGap + 2 * scaled.width() || layout_.client.height() < high;
}

void CompareWindow::UpdateScrollBars() {
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const QSize scaled = layout_.Scaled();
  const bool four = layout_.panes == 4;
  const int wide = kCompareGap + 2 * scaled.width();
  const int high = four ? kCompareGap + 2 * scaled.height() : scaled.height();
  // A bar that one direction needs takes room from the other, which may then need one too.
  bool horizontal = wide > width();
  bool vertical = high > height();
  if (horizontal != vertical) {
    horizontal = horizontal || wide + extent > width();
    vertical = vertical || high + extent > height();
  }
  layout_.client = {width() - (vertical ? extent : 0), height() - (horizontal ? extent : 0)};
  const int pageWidth = (layout_.client.width() - kCompareGap) / 2;
  const int pageHeight = four ? (layout_.client.height() - kCompareGap) / 2 : layout_.client.height();
  const QSignalBlocker blockHorizontal(horizontal_);
  const QSignalBlocker blockVertical(vertical_);
  horizontal_->setVisible(horizontal);
  vertical_->setVisible(vertical);
  horizontal_->setGeometry(0, layout_.client.height(), layout_.client.width(), extent);
  vertical_->setGeometry(layout_.client.width(), 0, extent, layout_.client.height());
  const auto configure = [](QScrollBar& bar, bool shown, int length, int page) {
    bar.setRange(0, shown ? std::max(0, length - page) : 0);
    bar.setPageStep(std::max(1, page));
    bar.setSingleStep(std::max(1, page / 20));
  };
  configure(*horizontal_, horizontal, scaled.width(), pageWidth);
  configure(*vertical_, vertical, scaled.height(), pageHeight);
  layout_.scroll = layout_.Clamped(layout_.scroll);
  ShowScroll();
}

void CompareWindow::ShowScroll() {
  const QSignalBlocker blockHorizontal(horizontal_);
  const QSignalBlocker blockVertical(vertical_);
  horizontal_->setValue(layout_.scroll.x());
  vertical_->setValue(layout_.scroll.y());
}

void CompareWindow::UpdateStatus() {
  SetStatus(
      StatusField::Size,
      QStringLiteral("%1 %2 %3").arg(layout_.compareSize.width()).arg(Tr("ids_mul")).arg(layout_.compareSize.height()));
}

void CompareWindow::resizeEvent(QResizeEvent* event) {
  DocumentWindow::resizeEvent(event);
  UpdateScrollBars();
}

void CompareWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor workspace = palette().color(QPalette::Dark);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  const auto interpolation = static_cast<Interpolation>(settings::ImageInterpolation());
  for (int i = 0; i < static_cast<int>(sources_.size()); ++i) {
    PaneSource& source = sources_[i];
    painter.fillRect(layout_.Pane(i), workspace);
    const SharedImage picture = PictureOf(source);
    // A source that changed its size no longer shows the same place as the others.
    if (!picture || picture->Size() != layout_.compareSize) continue;
    const QRect shown = layout_.ImageRect(i);
    if (source.shownFrom != picture || source.shownRect != shown || source.shownScroll != layout_.scroll ||
        source.shownZoom != layout_.zoom) {
      source.shown = QImage(shown.size(), QImage::Format_RGB32);
      Resample(*picture, layout_.Scaled(), layout_.scroll, interpolation, source.shown);
      source.shownFrom = picture;
      source.shownRect = shown;
      source.shownScroll = layout_.scroll;
      source.shownZoom = layout_.zoom;
    }
    painter.drawImage(shown.topLeft(), source.shown);
  }
}

void CompareWindow::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) return event->ignore();
  if (!settings::kCtrlZoom.Get() || event->modifiers().testFlag(Qt::ControlModifier)) {
    SetZoom(NextZoomStep(layout_.zoom, delta > 0));
  } else if (!vertical_->isHidden() || !horizontal_->isHidden()) {
    // The desktop's lines for each notch, a bar's width each and at most a page; across where nothing is below.
    QScrollBar& bar = vertical_->isHidden() ? *horizontal_ : *vertical_;
    const int lines = QApplication::wheelScrollLines();
    const int step = lines < 0 ? bar.pageStep()
                               : std::min(bar.pageStep(), static_cast<int>(MulDiv(std::abs(delta), std::max(lines, 1),
                                                                                  QWheelEvent::DefaultDeltasPerStep)) *
                                                              style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    const int signedStep = delta > 0 ? step : -step;
    ScrollBy(&bar == vertical_ ? QPoint(0, signedStep) : QPoint(signedStep, 0));
  } else {
    return event->ignore();
  }
  event->accept();
}

void CompareWindow::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const QRect shown = layout_.ImageRect(0);
  for (const ZoomKey& zoomKey : kZoomKeys) {
    if (zoomKey.key != key) continue;
    zoomKey.zoom ? SetZoom(*zoomKey.zoom) : FitZoom(FitMode::Window);
    return;
  }
  switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: return SetZoom(NextZoomStep(layout_.zoom, true));
    case Qt::Key_Minus: return SetZoom(NextZoomStep(layout_.zoom, false));
    case Qt::Key_Home: return ScrollBy({layout_.scroll.x(), 0});
    case Qt::Key_End: return ScrollBy({-layout_.Scaled().width(), 0});
    case Qt::Key_Up: return ScrollBy({0, std::max(1, shown.height() / 20)});
    case Qt::Key_Down: return ScrollBy({0, -std::max(1, shown.height() / 20)});
    case Qt::Key_PageUp: return ScrollBy({0, std::max(1, shown.height() / 2)});
    case Qt::Key_PageDown: return ScrollBy({0, -std::max(1, shown.height() / 2)});
    case Qt::Key_Left: return ScrollBy({std::max(1, shown.width() / 20), 0});
    case Qt::Key_Right: return ScrollBy({-std::max(1, shown.width() / 20), 0});
    default: DocumentWindow::keyPressEvent(event);
  }
}

void CompareWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !CanScroll()) return DocumentWindow::mousePressEvent(event);
  dragFrom_ = event->position().toPoint();
  setCursor(Qt::ClosedHandCursor);
}

void CompareWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) {
    setCursor(CanScroll() ? Qt::OpenHandCursor : Qt::ArrowCursor);
    return;
  }
  const QPoint at = event->position().toPoint();
  ScrollBy(at - *dragFrom_);
  dragFrom_ = at;
}

void CompareWindow::mouseReleaseEvent(QMouseEvent* event) {
  dragFrom_.reset();
  setCursor(CanScroll() ? Qt::OpenHandCursor : Qt::ArrowCursor);
  DocumentWindow::mouseReleaseEvent(event);
}

void CompareWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  for (int i = 0; i < static_cast<int>(sources_.size()); ++i) {
    if (!layout_.Pane(i).contains(event->position().toPoint()) || !sources_[i].window) continue;
    shell_.ActivateWindow(*sources_[i].window);
    return;
  }
  DocumentWindow::mouseDoubleClickEvent(event);
}

namespace {

SharedImage ImageOfWindow(Shell& shell, DocumentWindow* window) {
  if (IsLive(window)) {
    LiveSession* const session = shell.Service<LiveVideo>().Session();
    return session ? session->CurrentFrame().image : nullptr;
  }
  return window && window->Document() ? window->Document()->Image() : nullptr;
}

bool LiveIsCompared(Shell& shell) {
  return std::ranges::any_of(shell.Windows(), [](DocumentWindow* window) {
    const auto* compare = dynamic_cast<CompareWindow*>(window);
    return compare && compare->ShowsLive();
  });
}

/// The windows that can be compared with the active one: of its size, and the live one while no compare window
/// shows it.
std::vector<DocumentWindow*> CompareCandidates(Shell& shell, DocumentWindow& current) {
  const SharedImage reference = ImageOfWindow(shell, &current);
  std::vector<DocumentWindow*> candidates;
  if (!reference) return candidates;
  for (DocumentWindow* window : shell.Windows()) {
    if (window == &current || window->Kind() == WindowKind::Compare) continue;
    if (IsLive(window) && LiveIsCompared(shell)) continue;
    const SharedImage image = ImageOfWindow(shell, window);
    if (image && image->Size() == reference->Size()) candidates.push_back(window);
  }
  return candidates;
}

bool CanCompare(Shell& shell) {
  DocumentWindow* const current = shell.ActiveWindow();
  if (!current || current->Kind() == WindowKind::Compare) return false;
  if (IsLive(current) && LiveIsCompared(shell)) return false;
  return !CompareCandidates(shell, *current).empty();
}

/// One or three further pictures, so that the panes make two or a square of four.
void ChooseAndCompare(Shell& shell) {
  DocumentWindow* const current = shell.ActiveWindow();
  if (!current) return;
  const std::vector<DocumentWindow*> candidates = CompareCandidates(shell, *current);
  if (candidates.empty()) return;
  QDialog dialog(shell.MainWindow());
  dialog.setWindowTitle(PlainText(Tr("ids_cmdcompare")));
  auto* const layout = new QVBoxLayout(&dialog);
  auto* const list = new QListWidget(&dialog);
  for (DocumentWindow* window : candidates) {
    auto* const item = new QListWidgetItem(window->windowTitle(), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  layout->addWidget(list);
  QDialogButtonBox* const buttons = MakeDialogButtons(dialog);
  layout->addWidget(buttons);
  QPushButton* const ok = buttons->button(QDialogButtonBox::Ok);
  const auto picked = [list, candidates] {
    std::vector<DocumentWindow*> windows;
    for (int row = 0; row < list->count(); ++row)
      if (list->item(row)->checkState() == Qt::Checked) windows.push_back(candidates[row]);
    return windows;
  };
  const auto refresh = [ok, picked] { ok->setEnabled(picked().size() == 1 || picked().size() == 3); };
  QObject::connect(list, &QListWidget::itemChanged, &dialog, refresh);
  refresh();
  if (dialog.exec() != QDialog::Accepted) return;
  std::vector<DocumentWindow*> sources{current};
  for (DocumentWindow* window : picked()) sources.push_back(window);
  // A window may have closed while the dialog was open.
  const QList<DocumentWindow*> open = shell.Windows();
  if (!std::ranges::all_of(sources, [&](DocumentWindow* window) { return open.contains(window); })) return;
  shell.AddWindow(std::make_unique<CompareWindow>(shell, std::move(sources)));
}

}  // namespace

std::vector<DocumentWindow*> CompareList(Shell& shell, const QList<DocumentWindow*>& windows) {
  if (windows.size() != 2 && windows.size() != 4) return {};
  const SharedImage first = ImageOfWindow(shell, windows.front());
  for (DocumentWindow* window : windows) {
    if (window->Kind() == WindowKind::Compare || (IsLive(window) && LiveIsCompared(shell))) return {};
    const SharedImage image = ImageOfWindow(shell, window);
    if (!image || !first || image->Size() != first->Size()) return {};
  }
  return {windows.begin(), windows.end()};
}

void RegisterCompareView(Shell& shell) {
  shell.AddCommand({.id = "view.compare",
                    .text = "ids_cmdcompare",
                    .run = [&shell] { ChooseAndCompare(shell); },
                    .enabled = [&shell] { return CanCompare(shell); }});
}

}  // namespace skylarq
