/*
 * Turns a style number into the colours of the whole application. The number picks a row of a
 * table with four colours, from which a full palette is mixed and handed to the application and
 * its tooltips. The same number gives the style's translated name. Blending and the test for a
 * dark palette are shared with widgets that paint themselves, as are the fixed channel colours,
 * which do not depend on the style.
 */
#include "viewer/widgets/ui_style.h"

#include <QApplication>
#include <QToolTip>
#include <algorithm>
#include <array>

#include "viewer/base/oem_config.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/flat_style.h"

namespace skylarq {
namespace {

/// The few colours of a style; the rest of its palette is mixed from them.
struct Theme {
  // A key for `Tr`, not text to show.
  const char* name;
  QRgb window;
  QRgb base;
  QRgb text;
  QRgb accent;
};

// The position of a row is its style number, so reordering rows changes what a stored number
// means. A larger `kUiStyleCount` without a new row still compiles, but leaves a black theme with
// a null name at the end.
constexpr std::array<Theme, kUiStyleCount> kThemes = {{
    {"ids_styledefault", 0xF4F5F7, 0xFFFFFF, 0x1F2530, 0x1F6FD6},
    {"ids_stylewin7", 0xEAF0F8, 0xFFFFFF, 0x1B2533, 0x2B6CB8},
    {"ids_stylevs2008", 0xE9EBF3, 0xFDFDFF, 0x22243A, 0x4C5BC4},
    {"ids_styleblue", 0xDCE9FA, 0xFAFCFF, 0x15305A, 0x1C62C5},
    {"ids_styleblack", 0x26282D, 0x1B1D21, 0xE2E5EA, 0x2F72D2},
    {"ids_styleaqua", 0xDFEFF0, 0xFAFEFE, 0x15333A, 0x0B7A88},
    {"ids_stylesilver", 0xE4E6E9, 0xFBFBFC, 0x24272C, 0x56667E},
    {"ids_stylevs2005", 0xF1EFE6, 0xFFFFFD, 0x2A2820, 0x3567B5},
    {"ids_styleoffice2003", 0xD3E1F6, 0xFFFFFF, 0x14264A, 0xB85A0C},
    {"ids_styleofficexp", 0xEFEDE9, 0xFFFFFF, 0x23221F, 0x33508F},
    {"ids_stylevs97", 0xD9D7D2, 0xFFFFFF, 0x111111, 0x1C2F86},
}};

// Numbers outside the table take the nearest end: -3 gives the first row, and one too large gives
// the last.
const Theme& ThemeOf(int style) { return kThemes[static_cast<size_t>(std::clamp(style, 0, kUiStyleCount - 1))]; }

QPalette MakePalette(const Theme& theme) {
  const QColor window(theme.window);
  const QColor base(theme.base);
  const QColor text(theme.text);
  const QColor accent(theme.accent);
  // The "ids_styleblack" row has a window lightness of 41 against 230 for its text, so it counts
  // as dark. Its buttons are then lifted from the window towards the text, red going from 38 to
  // 53, where a light theme simply uses the base colour.
  const bool isDark = window.lightness() < text.lightness();

  QPalette palette(window, window);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, Blend(base, window, 0.5));
  palette.setColor(QPalette::Button, isDark ? Blend(window, text, 0.08) : base);
  palette.setColor(QPalette::Light, isDark ? Blend(window, text, 0.14) : base);
  palette.setColor(QPalette::Midlight, Blend(window, text, 0.08));
  palette.setColor(QPalette::Mid, Blend(window, text, 0.18));
  palette.setColor(QPalette::Dark, isDark ? base.darker(130) : Blend(window, text, 0.12));
  palette.setColor(QPalette::Shadow, Blend(window, Qt::black, 0.6));
  palette.setColor(QPalette::ToolTipBase, base);
  palette.setColor(QPalette::PlaceholderText, Blend(text, window, 0.36));
  palette.setColor(QPalette::Highlight, accent);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, isDark ? Blend(accent, Qt::white, 0.3) : accent);
  palette.setColor(QPalette::LinkVisited, palette.color(QPalette::Link));
  // Setting a role without a group writes it to all groups, so the disabled shade has to come
  // second or it would be overwritten. The same holds for the disabled roles after this loop.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText}) {
    palette.setColor(role, text);
    palette.setColor(QPalette::Disabled, role, Blend(text, window, 0.55));
  }
  palette.setColor(QPalette::Disabled, QPalette::Base, window);
  palette.setColor(QPalette::Disabled, QPalette::Button, window);
  palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);  // no embossed text
  palette.setColor(QPalette::Disabled, QPalette::Highlight, Blend(window, text, 0.3));
  return palette;
}

}  // namespace

void ApplyUIStyle(int style) {
  // The application becomes the parent of the style it is given, so later calls find it there and
  // change only the palette.
  if (!qApp->findChild<FlatStyle*>()) QApplication::setStyle(new FlatStyle);
  const QPalette palette = MakePalette(ThemeOf(style));
  QApplication::setPalette(palette);
  // Tooltips keep a palette of their own, which has to be set separately.
  QToolTip::setPalette(palette);
}

QString UiStyleName(int style) { return Tr(ThemeOf(style).name); }

bool IsDark(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() <
         palette.color(QPalette::Active, QPalette::WindowText).lightness();
}

// Each channel is rounded by itself and alpha is not carried over, so the result is opaque. Red
// 255 moved by 0.5 towards 244 gives 249.5, rounded to 250. An `amount` outside 0 to 1 can leave
// the range of a colour channel.
QColor Blend(const QColor& from, const QColor& to, double amount) {
  const auto mix = [amount](int a, int b) { return qRound(a + (b - a) * amount); };
  return {mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue())};
}

// The table follows the order of `Channel`, whose value is the index with no check of its range,
// so a new channel needs an entry both here and in `ChannelLine`.
QColor ChannelFill(Channel channel) {
  constexpr std::array<QRgb, 5> kFills = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x606060};
  return kFills[static_cast<size_t>(channel)];
}

QColor ChannelLine(Channel channel) {
  constexpr std::array<QRgb, 5> kLines = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
  return kLines[static_cast<size_t>(channel)];
}

}  // namespace skylarq
