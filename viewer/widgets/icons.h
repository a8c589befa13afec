#pragma once

#include <QIcon>
#include <QSize>

namespace skylarq {

/// The icon icons/<name>.svg of any of the viewer's folders.
///
/// Icons are line drawings on a 24 x 24 grid. They are coloured when painted, so they follow the style:
/// `currentColor` becomes the text colour and #2f7de1 the accent colour. Other colours stay.
QIcon Icon(const QString& name);

/// The size of the icons of tool bars and of a pane's buttons.
inline constexpr QSize kToolIconSize(16, 16);

}  // namespace skylarq
