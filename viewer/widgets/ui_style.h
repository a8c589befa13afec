#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

namespace skylarq {

/// Gives the whole application the look with this number, limited to 0..`kUiStyleCount` - 1. The shell calls it at
/// start-up and whenever `settings::kUiStyle` changes.
///
/// Widgets that paint themselves take their colours from their palette, and so follow: Window and WindowText for
/// surfaces, Base and Text for lists and graphs, Mid for hairlines, PlaceholderText for hints, Highlight for the
/// accent, and Dark for the ground behind a picture.
void ApplyUIStyle(int style);
QString UiStyleName(int style);

bool IsDark(const QPalette& palette);
/// `from` moved by `amount` (0 to 1) towards `to`.
QColor Blend(const QColor& from, const QColor& to, double amount);

/// The gap between two groups of buttons in a dialog's column of buttons.
inline constexpr int kButtonGroupGap = 12;

enum class Channel { Luminance, Red, Green, Blue, Grey };

/// How histograms and curves draw a channel.
QColor ChannelFill(Channel channel);
QColor ChannelLine(Channel channel);

}  // namespace skylarq
