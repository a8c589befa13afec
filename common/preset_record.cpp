#include "common/preset_record.h"

#include "common/utf.h"

namespace orvex {

std::u16string_view PresetRecord::Name() const {
  const std::u16string_view field(name.data(), name.size() - 1);
  return field.substr(0, field.find(u'\0'));
}

void PresetRecord::SetName(std::u16string_view text) {
  decltype(name) field{};  // `text` may be a view of `name`.
  Truncated(text, field.size() - 1).copy(field.data(), field.size());
  name = field;
}

}  // namespace orvex
