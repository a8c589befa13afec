#pragma once
// Numbers of the JSON files, read into fixed-width integers.

#include <limits>
#include <nlohmann/json.hpp>

namespace skylarq {

/// A JSON number as `T`, converted as `get` converts it (a fraction is cut off). A number that `T` cannot hold throws
/// the library's out-of-range error, as a missing key does, where converting it would be undefined.
template <typename T>
T WholeNumber(const nlohmann::json& value) {
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (!(number > static_cast<double>(std::numeric_limits<T>::min()) - 1 &&
          number < static_cast<double>(std::numeric_limits<T>::max()) + 1)) {
      throw nlohmann::json::out_of_range::create(406, "number out of range", &value);
    }
  }
  return value.get<T>();
}

}  // namespace skylarq
