/*
 * Turns SVG line drawings into icons that follow the palette. Icon hands out a QIcon whose
 * ThemedIconEngine holds no more than a name. When a picture is asked for, `pixmap` takes the
 * current colours, looks in QPixmapCache and has Render put the colours into the SVG text only
 * when nothing is found there; `paint` goes the same way.
 */
#include "viewer/widgets/icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace skylarq {
namespace {

constexpr auto kInkPlaceholder = "currentColor";
constexpr auto kAccentPlaceholder = "#2f7de1";
constexpr double kDisabledOpacity = 0.35;

QString IconPath(const QString& name) { return ":/icons/" + name + ".svg"; }

class ThemedIconEngine : public QIconEngine {
 public:
  explicit ThemedIconEngine(QString name) : name_(std::move(name)) {}

  QIconEngine* clone() const override { return new ThemedIconEngine(name_); }
  QString iconName() override { return name_; }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {{16, 16}, {32, 32}, {64, 64}, {128, 128}}; }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override {
    const QPalette palette = QGuiApplication::palette();
    const bool isSelected = mode == QIcon::Selected;
    const QString ink =
        palette.color(QPalette::Active, isSelected ? QPalette::HighlightedText : QPalette::WindowText).name();
    const QString accent = isSelected ? ink : palette.color(QPalette::Active, QPalette::Link).name();
    // The colours are part of the key, so a changed palette leads to new pictures instead of old
    // ones from the cache.
    const QString key =
        QString("icon %1 %2x%3 %4 %5 %6").arg(name_).arg(size.width()).arg(size.height()).arg(mode).arg(ink, accent);

    QPixmap pixmap;
    if (size.isEmpty() || QPixmapCache::find(key, &pixmap)) return pixmap;
    // A disabled icon loses its accent colour as well and is faded as a whole.
    pixmap = Render(size, ink, mode == QIcon::Disabled ? ink : accent, mode == QIcon::Disabled ? kDisabledOpacity : 1);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
  }

 private:
  QPixmap Render(const QSize& size, const QString& ink, const QString& accent, double opacity) const {
    QFile file(IconPath(name_));
    QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The accent goes first: an ink that happened to be #2f7de1 itself would otherwise be replaced
    // again.
    svg.replace(kAccentPlaceholder, accent.toLatin1()).replace(kInkPlaceholder, ink.toLatin1());

    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QSvgRenderer renderer(svg);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter);
    // Fading the finished drawing keeps crossing strokes from showing through each other.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    // Multiplies the alpha of what is drawn: at 0.35 a solid stroke of 255 drops to about 89.
    painter.fillRect(pixmap.rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity)));
    return pixmap;
  }

  QString name_;
};

}  // namespace

QIcon Icon(const QString& name) {
  if (name.isEmpty()) return {};
  // A missing file is only reported; the icon then comes out transparent.
  if (!QFile::exists(IconPath(name))) qWarning("There is no icon named %s", qPrintable(name));
  return QIcon(new ThemedIconEngine(name));
}

}  // namespace skylarq
