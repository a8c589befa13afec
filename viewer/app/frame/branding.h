#pragma once

#include <QString>

#include "viewer/base/oem_config.h"

/// How the running edition presents itself.
namespace skylarq {

const char* ProductIconName();

/// The product's full name with its trade-mark signs.
QString AboutTitle(const OemConfig& oem);
QString AboutCaption(const OemConfig& oem, const QString& language);

/// The manual in the current language, or else in English; empty when none is installed.
QString FindHelpDocument();

}  // namespace skylarq
