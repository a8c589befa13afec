#pragma once

#include <functional>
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

// Asks for the values of a new record, one editor for each user column, and hands them to `store` on OK. When `store`
// fails, having said why, the dialog stays open with what the user typed, to be corrected or tried again. True when
// the values were stored, false when the user cancelled.
bool AskRecordValues(const std::vector<DbColumn>& columns, QWidget* parent,
                     const std::function<bool(RecordValues)>& store);

}  // namespace skylarq::db
