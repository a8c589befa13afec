#pragma once

#include <optional>
#include <vector>

#include "viewer/db/model/repository.h"

class QWidget;

namespace skylarq::db {

// The values of a new record: one parameter for each user column, and the files of the file columns.
struct RecordValues {
  std::vector<Param> values;
  std::vector<std::optional<StoredFile>> files;
};

// Asks for the values of a new record, one editor for each user column; nothing when the user cancels.
std::optional<RecordValues> AskRecordValues(const std::vector<DbColumn>& columns, QWidget* parent);

}  // namespace skylarq::db
