#pragma once

#include <optional>
#include <string>
#include <vector>

#include "viewer/db/model/dialect.h"

class QWidget;

namespace skylarq::db {

// The settings of a connection, typed in a dialog that offers these installed drivers; nothing when the user cancels.
std::optional<ConnectionSettings> AskConnection(const std::vector<std::string>& drivers, QWidget* parent);

// The connection the dialog last stored, with its password from the keyring, when the user asked for it to be made
// at start-up; nothing otherwise.
std::optional<ConnectionSettings> StartUpConnection();

}  // namespace skylarq::db
