#pragma once

#include <QColor>
#include <cstdint>

namespace skylarq {

/// Files and settings hold colours with red in the low byte.
inline QColor FromColorRef(uint32_t colorRef) { return {qBlue(colorRef), qGreen(colorRef), qRed(colorRef)}; }
inline uint32_t ToColorRef(const QColor& color) { return qRgba(color.blue(), color.green(), color.red(), 0); }

}  // namespace skylarq
