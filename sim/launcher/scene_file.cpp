/*
 * Looks up a scene by name, and failing that decodes the picture file at that path into packed RGB
 * bytes.
 */
#include "sim/launcher/scene_file.h"

#include <QImage>
#include <QImageReader>
#include <stdexcept>

namespace orvex::sim {

Scene LoadScene(const std::string& nameOrPath) {
  if (Scene scene = SceneByName(nameOrPath)) return scene;

  QImageReader reader(QString::fromStdString(nameOrPath));
  reader.setAutoTransform(true);
  const QImage image = reader.read().convertToFormat(QImage::Format_RGB888);
  if (image.isNull()) {
    throw std::runtime_error("cannot read the scene '" + nameOrPath + "': " + reader.errorString().toStdString());
  }
  std::vector<uint8_t> pixels;
  for (int row = 0; row < image.height(); ++row) {
    // Qt pads scan lines to four bytes: of a 5-pixel row's 16 bytes only the first 15 are copied.
    pixels.insert(pixels.end(), image.constScanLine(row), image.constScanLine(row) + 3 * image.width());
  }
  return PictureScene(image.width(), image.height(), std::move(pixels));
}

}  // namespace orvex::sim
