#pragma once

#include <QColor>
#include <QString>
#include <vector>

#include "viewer/base/settings.h"
#include "viewer/document/annotations.h"
#include "viewer/libs/pixwerk/segmentation.h"

namespace skylarq {

/// One named kind of object of a count.
struct CountCategory {
  QString name;
  QRgb colour = qRgb(255, 0, 0);       ///< its objects in the rendering
  QRgb labelColour = qRgb(0, 255, 0);  ///< its objects' labels
  bool operator==(const CountCategory&) const = default;
};

/// How labels are drawn.
enum class LabelMethod { Inverted, Coloured, SelectedOnly };
enum class LabelType { Number, Area, Perimeter };

struct LabelStyle {
  LabelMethod method = LabelMethod::Inverted;
  LabelType type = LabelType::Number;
  double scale = 1;  ///< of a length in pixels into the current unit
  int decimals = 2;
  bool operator==(const LabelStyle&) const = default;
};

/// A document's count, kept as its annotation `kObjectCount`, so that undo and redo move the count with the picture.
/// The picture shown is the rendering of the count; the original stays in the segmentation.
struct CountState {
  pixwerk::Segmentation segmentation;
  std::vector<CountCategory> categories{{}};
  /// The objects selected in the result list, in its order.
  std::vector<int> highlighted;
  bool regionOn = false;
  /// How the labels of the picture shown with this result were drawn. An undo step keeps its picture, which may have
  /// been labelled before the unit, the decimals or the settings changed.
  LabelStyle labelled;
  /// The rendering of this result without labels, while the engine keeps it: labels are drawn on a copy of it, which
  /// spares painting the objects again. Undo steps hold it weakly, so they cost no picture of their own.
  std::weak_ptr<const ImageDib> plain;
};

// The settings of every count.
inline const Setting<int> kCountScenario{"CountGlobal/scene", 0, 0, 2};
inline const Setting<int> kCountOutline{"CountGlobal/os", 1, 0, 2};
inline const Setting<int> kCountFillHoles{"CountGlobal/withholes", 0};
inline const Setting<int> kCountCleanBorders{"CountGlobal/border", 0};
inline const Setting<int> kCountLabelMethod{"CountGlobal/label", 0, 0, 2};
inline const Setting<int> kCountLabelType{"CountGlobal/labeltype", 0, 0, 2};
/// The layout of the result: objects, or categories (0). Any other stored number means objects.
inline const Setting<bool> kCountObjectLayout{"CountResult/Object", true};

/// The stored settings that the segmentation takes.
pixwerk::CountGlobals StoredCountGlobals();

}  // namespace skylarq
