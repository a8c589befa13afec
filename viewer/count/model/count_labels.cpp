/*
 * Draws the texts that name or measure counted objects into a picture. RenderCountLabels stops
 * early when HasCountLabels finds nothing to write, then takes each object's text and hands it to
 * one LabelRenderer, in its category's colour or inverted. The count and the style are only read.
 */
#include "viewer/count/model/count_labels.h"

#include <algorithm>

#include "viewer/base/label_renderer.h"
#include "viewer/count/model/count_table.h"

namespace skylarq {

QString CountLabelText(const pixwerk::CountObject& object, const LabelStyle& style) {
  switch (style.type) {
    case LabelType::Number: break;
    // An area takes the scale twice, a perimeter once: at scale 0.5, an area of 40 becomes 10 and
    // a perimeter of 40 becomes 20.
    case LabelType::Area: return FormatCountNumber(object.area * style.scale * style.scale, style.decimals);
    case LabelType::Perimeter: return FormatCountNumber(object.perimeter * style.scale, style.decimals);
  }
  return QString::number(object.id);
}

bool HasCountLabels(const CountState& count, const LabelStyle& style) {
  return !count.segmentation.Objects().empty() &&
         (style.method != LabelMethod::SelectedOnly || !count.highlighted.empty());
}

void RenderCountLabels(ImageDib& rendering, const CountState& count, const LabelStyle& style) {
  const auto& highlighted = count.highlighted;
  const bool selectedOnly = style.method == LabelMethod::SelectedOnly;
  if (!HasCountLabels(count, style)) return;
  LabelRenderer renderer(rendering);
  for (const pixwerk::CountObject& object : count.segmentation.Objects()) {
    if (!highlighted.empty() && std::ranges::find(highlighted, object.id) == highlighted.end()) continue;
    const QPoint centre(static_cast<int>(object.x), static_cast<int>(object.y));
    // The numbers alone stand for the selection, whatever the label type.
    const QString text = selectedOnly ? QString::number(object.id) : CountLabelText(object, style);
    if (style.method == LabelMethod::Coloured) {
      const auto& categories = count.categories;
      // The empty check comes first, as size() - 1 would wrap around. A category past the end
      // takes the last colour: of 3 categories, 5 reads entry 2.
      const QRgb colour = categories.empty()
                              ? qRgb(0, 255, 0)
                              : categories[std::clamp<size_t>(object.category, 0, categories.size() - 1)].labelColour;
      renderer.RenderText(text, centre, QColor(colour));
    } else {
      renderer.InvertText(text, centre);
    }
  }
}

}  // namespace skylarq
