/*
 * Shows a running source in an image window and lets the user place rectangles on its picture. The
 * constructor sets the window up before there is a session; Attach connects one, and Detach, run
 * on AboutToStop, undoes that. Frames go from the session into the document, and the base window
 * shows them from there. Rectangles are held in frame pixels and turned into sensor pixels through
 * geometry_ when they are sent, so a new geometry has to pass through OnGeometryChanged, which
 * takes annotations, proposal and areas along. A timer refreshes the status while a session is
 * attached.
 */
#include "viewer/view/live_window.h"

#include <QDrag>
#include <QMimeData>
#include <QtMath>

#include "viewer/base/app_settings.h"
#include "viewer/calibration/calibration.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/rectangle_overlay.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

using kavrel::Area;
using namespace std::chrono_literals;

constexpr auto kStatusInterval = 200ms;
constexpr auto kShortestCountdown = 3s;
constexpr int kSmallestRoiSide = 32;
constexpr int kSmallestAreaSide = 16;
constexpr int kDragIconSize = 32;

RectangleOverlay::Style StyleOf(Area area) {
  switch (area) {
    case Area::Exposure: return {QColor(0x5C, 0xE0, 0x7A), Tr("ids_areaexposure"), kSmallestAreaSide};
    case Area::WhiteBalance: return {QColor(0xFF, 0x7A, 0x7A), Tr("ids_areawhite"), kSmallestAreaSide};
    case Area::BlackBalance: return {QColor(0xD4, 0x9C, 0xFF), Tr("ids_areablack"), kSmallestAreaSide};
    case Area::Focus: return {QColor(0xFF, 0xD8, 0x4D), Tr("ids_areafocus"), kSmallestAreaSide};
    case Area::Roi: break;
  }
  return {QColor(0x6C, 0xC4, 0xFF), Tr("ids_arearoi"), kSmallestRoiSide};
}

DocumentPtr DocumentFor(const kavrel::DeviceInfo& device, FrameKind kind) {
  return MakeDocument({.path = kind == FrameKind::Playback ? device.id : QString(), .name = device.name, .kind = kind});
}

// Clears the lowest bit of position and size: x 101 with width 33 becomes 100 with 32, so up to
// two columns at the far side drop out.
QRect EvenRect(const QRect& rect) { return {rect.x() & ~1, rect.y() & ~1, rect.width() & ~1, rect.height() & ~1}; }

constexpr QMargins kNotePadding(8, 4, 8, 4);
constexpr int kNoteInset = 8;
const QColor kNoteGround(0, 0, 0, 170);

}  // namespace

/// A text at the top of the part of the picture that can be seen, whatever the zoom.
class NoteOverlay final : public Overlay {
 public:
  explicit NoteOverlay(QString text) : text_(std::move(text)) {}
  const QString& Text() const { return text_; }

  void Paint(QPainter& painter, const PaintContext& context) override {
    if (context.burning) return;
    const QRect picture = context.Scaled(QRectF(QPointF(), QSizeF(context.imageSize))).toRect();
    // Zoomed in, this is the part in view; zoomed out, it is the picture itself, so the note stays
    // on the picture either way.
    const QRect seen = context.visible & picture;
    if (seen.isEmpty()) return;
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    const QSize size = painter.fontMetrics().size(Qt::TextSingleLine, text_).grownBy(kNotePadding);
    // In the middle at the top, clear of the scale bar and the overview in the corners.
    QRect box({}, size);
    box.moveCenter(seen.center());
    box.moveTop(seen.top() + kNoteInset);
    painter.fillRect(box, kNoteGround);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

LiveWindow::LiveWindow(Shell& shell, const kavrel::DeviceInfo& device, FrameKind kind)
    : ImageWindow(shell, DocumentFor(device, kind)), shell_(shell), sourceName_(device.name) {
  Canvas().Fit(FitMode::Window);
  Canvas().SetPlaceholder(Tr("ids_connecting", device.name));
  Canvas().draggedOut = [this] { DragSnapshot(); };
  connect(&shell.Service<CurrentMagnification>(), &CurrentMagnification::Changed, this,
          &LiveWindow::ApplyMagnification);
  connect(&statusTimer_, &QTimer::timeout, this, &LiveWindow::UpdateStatus);
  noteTimer_.setSingleShot(true);
  connect(&noteTimer_, &QTimer::timeout, this, [this] { FlashNote({}, {}); });
  UpdateStatus();
}

// Keeps a plain pointer to the session, which has to live until AboutToStop has run Detach. The
// call of OnGeometryChanged at the end takes over the geometry that the session has already.
void LiveWindow::Attach(LiveSession& session) {
  session_ = &session;
  Canvas().SetPlaceholder(Tr("ids_waitingforframe"));
  connect(&session, &LiveSession::FrameChanged, this,
          [this] { Document()->ShowImage(session_->CurrentFrame().image); });
  connect(&session, &LiveSession::FrameDelivered, this, [this] {
    if (countsEveryFrame_) sinceCountdown_.start();
  });
  connect(&session, &LiveSession::GeometryChanged, this, &LiveWindow::OnGeometryChanged);
  connect(&session, &LiveSession::PausedChanged, this, &LiveWindow::UpdateStatus);
  connect(&session, &LiveSession::TemperatureRead, this, &LiveWindow::UpdateStatus);
  connect(&session, &LiveSession::AboutToStop, this, &LiveWindow::Detach);
  statusTimer_.start(kStatusInterval);
  OnGeometryChanged();
}

// Tools and areas go while session_ is still set, since RefreshAreas and SendArea use it without a
// test. The pointer is cleared last because the disconnect needs it.
void LiveWindow::Detach() {
  Canvas().CancelTools();
  while (!areas_.empty()) ShowArea(areas_.begin()->first, false);
  statusTimer_.stop();
  session_->disconnect(this);
  session_ = nullptr;
}

void LiveWindow::OnGeometryChanged() {
  const kavrel::VideoGeometry before = std::exchange(geometry_, session_->Geometry());
  if (before != geometry_) {
    Canvas().CancelTools();
    KeepAnnotationsOnScene(before);
    // The proposal stays on what it covered for as long as the same part of the sensor is shown.
    const bool sameRegion = before.sensor == geometry_.sensor && before.Region() == geometry_.Region();
    SetRoiSelection(sameRegion ? geometry_.ToFrame(before.ToSensor(roiSelection_)) : QRect({}, geometry_.FrameSize()));
  }
  RefreshAreas();
  ApplyMagnification();
  UpdateStatus();
}

void LiveWindow::KeepAnnotationsOnScene(const kavrel::VideoGeometry& before) {
  if (before.sensor.isEmpty() || before.sampling <= 0 || geometry_.sampling <= 0) return;
  ImageDocument& document = *Document();
  const AnnotationCodecs& codecs = shell_.Service<AnnotationCodecs>();
  std::erase_if(drawn_, [&document](const auto& entry) { return !document.Annotation(entry.first); });
  Annotations moved;
  for (const auto& [key, value] : document.AllAnnotations()) {
    // A drawing that nobody changed since it was last taken along is taken from where it was drawn, so that going to
    // fewer pixels and back loses nothing of it to rounding.
    auto [anchor, fresh] = drawn_.try_emplace(key, DrawnOn{value, before, nullptr});
    // What this method wrote last is in shown. Another value in the document means that the
    // annotation was edited since, so the edited value and the geometry it was made in become the
    // new starting point.
    if (!fresh && anchor->second.shown != value) anchor->second = {value, before, nullptr};
    // QTransform applies the left factor first: out of the frame in which it was drawn to the full
    // picture, then into the new frame.
    const QTransform map = anchor->second.geometry.FullToFrame().inverted() * geometry_.FullToFrame();
    // A point stands for the pixel at it, so it is its centre that goes to the new frame.
    const auto mapPoint = [&map](QPoint point) {
      // If the map mirrors a row of 10 pixels, pixel 0 goes from 0.5 to 9.5 and lands on 9; its
      // corner would land on 10, outside the row.
      const QPointF centre = map.map(QPointF(point) + QPointF(0.5, 0.5));
      return QPoint(qFloor(centre.x()), qFloor(centre.y()));
    };
    Annotations remapped = codecs.Remapped({{key, anchor->second.drawn}}, mapPoint);
    // Nothing came back, so the document keeps its value as it is, and without an anchor the next
    // change of geometry starts from that value.
    if (remapped.empty()) {
      drawn_.erase(anchor);
      continue;
    }
    anchor->second.shown = moved[key] = remapped.begin()->second;
  }
  // Written only after the loop, so that the annotations are not changed while they are being
  // walked through.
  for (auto& [key, value] : moved) document.SetAnnotation(key, std::move(value));
}

void LiveWindow::ApplyMagnification() {
  if (!session_ || Document()->Kind() != FrameKind::Live) return;
  const auto& magnification = shell_.Service<CurrentMagnification>();
  Document()->SetResolution(magnification.GetPixelResolution() / geometry_.PixelPitch(),
                            magnification.GetMagnificationName());
}

// Areas.

void LiveWindow::ShowArea(Area area, bool shown) {
  if (shown == IsAreaShown(area)) return;
  if (!shown) {
    // The extracted node holds the overlay until the call has ended, so the reference stays valid
    // although the map has let go of it.
    Canvas().RemoveOverlay(*areas_.extract(area).mapped());
    return StackAreaLabels();
  }
  if (!session_ || !session_->Source().GetArea(area)) return;

  const auto overlay = std::make_shared<RectangleOverlay>(StyleOf(area));
  // The proposal lives in this window alone and follows the drag as it goes; the other areas are
  // sent to the source, and only once a drag has finished.
  if (area == Area::Roi) {
    overlay->changed = [this] { SetRoiSelection(areas_.at(Area::Roi)->Rect()); };
  } else {
    overlay->finished = [this, area] { SendArea(area); };
  }
  areas_[area] = overlay;
  // The proposal often covers the whole picture, and must not take the presses meant for the small rectangles.
  Canvas().AddOverlay(overlay, area == Area::Roi ? OverlayLevel::Selection : OverlayLevel::Areas);
  RefreshAreas();
}

void LiveWindow::StackAreaLabels() {
  // The areas often lie over one another: each shown one has its label in a row of its own.
  int row = 0;
  for (const auto& [area, overlay] : areas_) {
    if (area != Area::Roi) overlay->SetLabelRow(row++);
  }
}

void LiveWindow::RefreshAreas() {
  StackAreaLabels();
  const QRect frame({}, geometry_.FrameSize());
  for (const auto& [area, overlay] : areas_) {
    if (area == Area::Roi) {
      overlay->SetRect(roiSelection_);
    } else if (const std::optional<QRect> rect = session_->Source().GetArea(area)) {
      // One that lies outside the region measures nothing. It is offered in the middle, to be dragged into use.
      const QRect shown = geometry_.ToFrame(*rect) & frame;
      // In a frame of 1000 × 800 the centre is (499, 399) and a quarter of it (125, 100), so a
      // rectangle of 250 × 200 starts at (374, 299).
      overlay->SetRect(shown.isEmpty() ? QRect(frame.center() - frame.center() / 4, frame.size() / 4) : shown);
    }
  }
}

void LiveWindow::SendArea(Area area) {
  const HRESULT result = session_->Source().SetArea(area, geometry_.ToSensor(areas_.at(area)->Rect()));
  // Reads the area back whether or not the source took it, so that the rectangle shows what the
  // source reports and not what was dragged.
  RefreshAreas();
  if (result < 0) ShowSystemErrorMessage(result);
}

void LiveWindow::SetRoiSelection(const QRect& frameRect) {
  const QRect inside = frameRect & QRect({}, geometry_.FrameSize());
  // Storing the value before telling the overlay ends a round trip: should SetRect call changed,
  // this method is entered again with the same rectangle and returns here.
  if (std::exchange(roiSelection_, inside) == inside) return;
  if (IsAreaShown(Area::Roi)) areas_.at(Area::Roi)->SetRect(inside);
  emit RoiSelectionChanged();
}

bool LiveWindow::ApplyRoiFromSelection(bool on) {
  if (!session_) return false;
  const QRect selection = EvenRect(roiSelection_);
  // Tested after rounding: a side of 33 counts as 32 and passes, 31 counts as 30 and is refused.
  // Switching off needs no selection and sends an empty rectangle.
  if (on && std::min(selection.width(), selection.height()) < kSmallestRoiSide) {
    ShowError(Tr("ids_roitosmall"));
    return false;
  }
  const HRESULT result = session_->SetRoi(on ? EvenRect(geometry_.ToSensor(selection)) : QRect());
  if (result < 0) ShowSystemErrorMessage(result);
  return result >= 0;
}

void LiveWindow::FlashNote(const QString& text, std::chrono::milliseconds shownFor) {
  // There is one note at a time: a new text replaces the old, and an empty text just removes it,
  // which is how the timer ends a note. The exchange keeps the overlay alive until RemoveOverlay
  // returns.
  if (note_) Canvas().RemoveOverlay(*std::exchange(note_, nullptr));
  noteTimer_.stop();
  if (text.isEmpty() || shownFor <= 0ms) return;
  note_ = std::make_shared<NoteOverlay>(text);
  Canvas().AddOverlay(note_, OverlayLevel::Tool);
  noteTimer_.start(shownFor);
}

QString LiveWindow::FlashedNote() const { return note_ ? note_->Text() : QString(); }

// The status bar.

void LiveWindow::StartCountdown(std::chrono::milliseconds total, bool everyFrame) {
  countdown_ = total;
  // When set, each delivered frame restarts the clock, so the countdown runs from the last frame
  // and not from this call.
  countsEveryFrame_ = everyFrame;
  sinceCountdown_.start();
  UpdateStatus();
}

void LiveWindow::SetStatusNote(const QString& owner, const QString& text) {
  if (text.isEmpty()) {
    notes_.erase(owner);
  } else {
    notes_[owner] = text;
  }
  UpdateStatus();
}

QString LiveWindow::SourceText() const {
  QStringList parts{sourceName_};
  if (session_ && session_->IsPaused()) parts << Tr("ids_paused");
  for (const auto& [owner, note] : notes_) parts << note;
  return parts.join("  ·  ");
}

StatusValue LiveWindow::CountdownStatus() const {
  if (countdown_ < kShortestCountdown) return {};
  const std::chrono::duration<double> total = countdown_;
  // Held at the total when the time has run over: of 5 s, 2 s give 40 percent, and 7 s still give
  // 100.
  const std::chrono::duration<double> passed =
      std::min(std::chrono::milliseconds(sinceCountdown_.elapsed()), countdown_);
  return {Tr("ids_countdown", passed.count(), total.count()), static_cast<int>(passed / total * 100)};
}

void LiveWindow::UpdateStatus() {
  SetStatus(StatusField::Source, SourceText());
  if (!session_) return;
  // When there is no countdown to show any more, the empty value is written once to clear the
  // field; the exchange then stops further writes until one is shown again.
  if (StatusValue countdown = CountdownStatus(); !countdown.text.isEmpty() || std::exchange(showsCountdown_, false)) {
    showsCountdown_ = !countdown.text.isEmpty();
    SetStatus(StatusField::Progress, std::move(countdown));
  }
  SetStatus(StatusField::FrameCounters, Tr("ids_framecounters", session_->FrameRate(), session_->DeliveredFrames()));
  const QSize size = geometry_.FrameSize();
  SetStatus(StatusField::VideoSize, size.isEmpty() ? QString() : SizeText(size));
  if (const std::optional<int> tenths = session_->Temperature()) {
    SetStatus(StatusField::Temperature, TemperatureText(*tenths));
  }
}

void LiveWindow::DragSnapshot() {
  if (!shell_.Commands().IsEnabled("capture.snap")) return;
  auto* data = new QMimeData;
  data->setData(kLiveSnapshotFormat, sourceName_.toUtf8());
  auto* drag = new QDrag(shell_.MainWindow());
  drag->setMimeData(data);
  drag->setPixmap(Icon("snap").pixmap(kDragIconSize));
  drag->exec(Qt::CopyAction);
}

QString TemperatureText(int tenthsOfCelsius) {
  // 253 tenths are 25.3 °C, or 25.3 * 1.8 + 32 = 77.54, shown as 77.5 in Fahrenheit.
  const double celsius = tenthsOfCelsius / 10.0;
  if (settings::kCentigrade.Get()) return langpak::Format("%.1f%s", {celsius, Tr("ids_ucelsius")});
  return langpak::Format("%.1f%s", {celsius * 1.8 + 32, Tr("ids_ufahrenheit")});
}

}  // namespace skylarq
