#pragma once

#include <QColor>
#include <QStringList>

#include "viewer/libs/pixwerk/views.h"

/// Pseudo colour: grey levels shown through a colour map.
namespace skylarq::pixwerk {

/// The names of the built-in colour maps, numbered from 1 in this order.
QStringList ColourMapNames();

/// 24-bit colour from the grey level, or of a colour image its luminance, through built-in map `number`, sampled at
/// the image's depth. Null for an unknown map.
ImageDib PseudoColour(const ImageDib& image, int number);

/// The same through an even blend from `dark` to `bright`.
ImageDib PseudoGradient(const ImageDib& image, QColor dark, QColor bright);

/// 256 levels of a map as colours, for a preview strip; empty for an unknown map.
std::vector<QRgb> ColourMapStrip(int number);

}  // namespace skylarq::pixwerk
