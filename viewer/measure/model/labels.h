#pragma once

#include <QRectF>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// Whether a label shows more than one value line: the values other than the name and the segment lists, and the
/// script columns; width and height alone count as two.
bool LabelHasValues(uint64_t labelMix, const std::vector<std::string>& keys);

/// The text key under which the label options list a value.
const char* LabelValueKey(LabelValueId id);

/// The label bits that objects of a kind may show.
uint64_t OfferedLabelBits(MobjKind kind);

/// Appends a value line: "caption: value" when the label shows several values, else the value alone.
void AppendLabelLine(QString& text, const QString& value, const char* captionKey, bool severalValues);

/// The measured text rectangle placed at an anchor as the mode says.
QRectF AlignLabelRect(QSizeF size, QPointF anchor, LabelAnchorMode mode);

/// The longest label text that is composed.
inline constexpr int kMaxLabelText = 255;

}  // namespace skylarq
