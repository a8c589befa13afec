#pragma once

#include <QColor>
#include <QFont>

#include "viewer/base/image.h"

namespace skylarq {

/// Stamps one-line labels, without antialiasing, into a 24-bit or deep colour image. Other forms stay untouched.
class LabelRenderer {
 public:
  explicit LabelRenderer(ImageDib& target);

  /// Paints the text centred on a pixel. What falls outside the image is left out.
  void RenderText(const QString& text, QPoint centre, const QColor& colour);
  /// Inverts the pixels under the text instead, so that doing it twice restores them.
  void InvertText(const QString& text, QPoint centre);

 private:
  /// Replaces each sample under the text by `change(sample, channel)`, the channels being blue, green and red.
  template <typename Change>
  void Stamp(const QString& text, QPoint centre, Change change);

  ImageDib& target_;
  QFont font_;
};

}  // namespace skylarq
