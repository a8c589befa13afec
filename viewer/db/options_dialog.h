#pragma once

#include <QString>

#include "viewer/base/settings.h"

class QWidget;

namespace skylarq::db {

// How the database window searches, and how it shows dates and floating-point numbers.
inline const Setting<int> kSearchMode{"Db/Search", 0, 0, 1};
inline const Setting<int> kDateFormat{"Db/DateFormat", 0, 0, 8};
inline const Setting<int> kDecimals{"Db/Decimal", 2, 0, 6};

// The chosen format of a date, with the time of day when `withTime` is set, as the list and the date editors show it.
QString DateFormat(bool withTime);

// Asks for the options; false when the user cancels.
bool AskOptions(QWidget* parent);

}  // namespace skylarq::db
