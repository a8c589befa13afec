#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <vector>

#include "viewer/widgets/histogram_graph.h"

namespace skylarq {
namespace {

/// White, with a fill of `alpha` in each colour of `fills` laid over it in turn.
QRgb OnWhite(std::initializer_list<QRgb> fills, double alpha = 0.22) {
  double red = 1, green = 1, blue = 1;
  for (const QRgb fill : fills) {
    red = qRed(fill) / 255.0 * alpha + red * (1 - alpha);
    green = qGreen(fill) / 255.0 * alpha + green * (1 - alpha);
    blue = qBlue(fill) / 255.0 * alpha + blue * (1 - alpha);
  }
  return qRgb(static_cast<int>(std::lround(red * 255)), static_cast<int>(std::lround(green * 255)),
              static_cast<int>(std::lround(blue * 255)));
}

bool Near(QRgb one, QRgb other) {
  return std::abs(qRed(one) - qRed(other)) <= 2 && std::abs(qGreen(one) - qGreen(other)) <= 2 &&
         std::abs(qBlue(one) - qBlue(other)) <= 2;
}

TEST(HistogramCurves, FillTheAreaUnderEachLineOverThoseBefore) {
  // Red reaches the top everywhere, blue half way; both end at the right quarter, where nothing is.
  std::vector<double> red(64, 8);
  std::vector<double> blue(64, 4);
  for (size_t level = 48; level < 64; ++level) red[level] = blue[level] = 0;
  const HistogramCurve curves[] = {{red, 8, Channel::Red}, {blue, 8, Channel::Blue}};

  for (const qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    QImage image((QSizeF(128, 101) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      PaintHistogramCurves(painter, curves, QRectF(0, 0, 128, 101), QRect(0, 0, 128, 101));
    }
    const auto at = [&](int x, int y) { return image.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio)); };
    EXPECT_TRUE(Near(at(40, 20), OnWhite({0xFF0000}))) << Qt::hex << at(40, 20);
    EXPECT_TRUE(Near(at(40, 80), OnWhite({0xFF0000, 0x0000FF}))) << Qt::hex << at(40, 80);
    EXPECT_EQ(at(120, 50), qRgb(255, 255, 255));
  }
}

TEST(HistogramCurves, EndAtTheLastLevelWhereSeveralLevelsShareAPixel) {
  // The last group of levels is short whenever the levels do not share the pixels evenly.
  for (const auto& [levels, width] : {std::pair(4096, 989), std::pair(65536, 989), std::pair(65536, 600)}) {
    SCOPED_TRACE(testing::Message() << levels << " levels over " << width << " pixels");
    std::vector<double> heights(static_cast<size_t>(levels), 0);
    heights.back() = 1;
    const QRect area(0, 0, width, 101);
    const QPolygonF points = HistogramCurvePoints({heights, 1, Channel::Grey}, area, area);
    ASSERT_GE(points.size(), 2);
    EXPECT_LE(points.back().x(), width) << "the last point lies over the last levels";
    EXPECT_GT(points.back().x(), width - 1);
    EXPECT_DOUBLE_EQ(points.back().y(), 0.5) << "at the top";
  }
}

}  // namespace
}  // namespace skylarq
