/*
 * Fills the start page with a grid of clickable cameras. The grid is built from the device list of
 * the live video, once at construction and again whenever that list changes; the old cards are
 * thrown away, not updated. A click hands the card's device to the live video, which opens it.
 */
#include "viewer/live/camera_cards.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/ui_style.h"

namespace skylarq {
namespace {

constexpr int kColumns = 2;
/// Any further cameras are in the menu.
constexpr int kMostCards = 8;
constexpr int kPadding = 14;
constexpr int kIconSide = 36;
constexpr int kPlaySide = 20;
constexpr int kCornerRadius = 8;
// Only sets the preferred width; longer texts are cut with an ellipsis when painted.
constexpr int kTextCharacters = 32;
constexpr double kHoverTint = 0.08;
constexpr double kPressedTint = 0.18;

// A device without a model has no resolution to show, so it is described by its kind alone.
QString Describe(const kavrel::DeviceInfo& device) {
  if (!device.model) return device.kind == kavrel::CameraKind::Uvc ? Tr("ids_carduvc") : Tr("ids_cardnetwork");
  const OrvexResolution largest = device.model->resolutions[0];
  const QString colour = device.HasFlag(ORVEX_FLAG_MONO) ? Tr("ids_cardmono") : Tr("ids_color");
  return colour + "  ·  " + SizeText({static_cast<int>(largest.width), static_cast<int>(largest.height)});
}

// Paints itself from texts copied at construction, so a card never changes what it says; Fill
// makes new ones instead.
class Card : public QAbstractButton {
 public:
  explicit Card(const kavrel::DeviceInfo& device) : name_(device.name), detail_(Describe(device)) {
    // paintEvent draws name_, not this text. Qt reads it for accessibility and would take an
    // ampersand in it for a shortcut, hence the escaping.
    setText(EscapeMnemonics(name_));
    setIcon(Icon(CameraIconName(device)));
    setToolTip(Tr("ids_cardtip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint when the mouse enters or leaves, without which the highlight in paintEvent
    // would lag.
    setAttribute(Qt::WA_Hover);
  }

  QSize sizeHint() const override {
    const int text = kTextCharacters * fontMetrics().averageCharWidth();
    return {kIconSide + text + kPlaySide + 4 * kPadding,
            std::max(kIconSide, 2 * fontMetrics().lineSpacing()) + 2 * kPadding};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool lit = underMouse() || hasFocus();
    const QColor accent = palette().color(QPalette::Highlight);
    painter.setPen(lit ? accent : palette().color(QPalette::Mid));
    // lit counts as 0 or 1 here, so a card at rest gets no tint at all.
    painter.setBrush(Blend(palette().color(QPalette::Base), accent, isDown() ? kPressedTint : lit * kHoverTint));
    // Half a pixel inwards, the one-pixel outline falls on whole pixels and is not clipped at the
    // edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);

    const QRect inside = rect().marginsRemoved({kPadding, kPadding, kPadding, kPadding});
    icon().paint(&painter, {inside.topLeft(), QSize(kIconSide, inside.height())});
    Icon("play").paint(&painter, inside.adjusted(inside.width() - kPlaySide, 0, 0, 0));

    const QRect text = inside.adjusted(kIconSide + kPadding, 0, -kPlaySide - kPadding / 2, 0);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(text, Qt::AlignBottom, fontMetrics().elidedText(detail_, Qt::ElideRight, text.width()));
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::Text));
    // Measured in the bold font it is drawn with. Cutting the middle keeps the end, where similar
    // names often differ.
    painter.drawText(text, Qt::AlignTop, QFontMetrics(bold).elidedText(name_, Qt::ElideMiddle, text.width()));
  }

 private:
  const QString name_;
  const QString detail_;
};

}  // namespace

CameraCards::CameraCards(LiveVideo& live) : live_(live), grid_(new QGridLayout(this)) {
  grid_->setSpacing(kPadding);
  connect(&live, &LiveVideo::DevicesChanged, this, &CameraCards::Fill);
  Fill();
}

void CameraCards::Fill() {
  // The layout is no widget, so it survives this and is filled again.
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  int count = 0;
  for (const kavrel::DeviceInfo& device : live_.Devices().mid(0, kMostCards)) {
    auto* card = new Card(device);
    // The device is captured by value, since the list it comes from is gone after the loop.
    connect(card, &QAbstractButton::clicked, &live_, [&live = live_, device] { live.OpenCamera(device); });
    // Row by row: the fifth card, with count 4, goes to row 2, column 0.
    grid_->addWidget(card, count / kColumns, count % kColumns);
    card->show();
    ++count;
  }
  if (count == 0)
    grid_->addWidget(new QLabel(live_.HasSearched() ? Tr("ids_cardsnone") : Tr("ids_cardssearching")), 0, 0);
}

// The network test comes first, so a camera of another kind that carries a network flag gets the
// globe as well.
const char* CameraIconName(const kavrel::DeviceInfo& device) {
  if (device.kind == kavrel::CameraKind::Network || device.HasFlag(ORVEX_FLAGS_NETWORK)) return "globe";
  return device.kind == kavrel::CameraKind::Uvc ? "video" : "camera";
}

}  // namespace skylarq
