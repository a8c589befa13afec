/*
 * Appends to one growing buffer; text fields are cut to leave room for a NUL, then zero-filled.
 */
#include "common/byte_io.h"

#include "common/utf.h"

namespace orvex {

ByteWriter& ByteWriter::Append(ByteSpan bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ByteWriter& ByteWriter::Zeros(size_t count) {
  bytes_.resize(bytes_.size() + count);
  return *this;
}

ByteWriter& ByteWriter::Text(std::string_view text, size_t width) {
  // `width - 1` would wrap round at 0.
  if (width == 0) return *this;
  text = Truncated(text, width - 1);
  return Append(AsBytes(text)).Zeros(width - text.size());
}

ByteWriter& ByteWriter::Utf16Text(std::u16string_view text, size_t width) {
  if (width == 0) return *this;
  text = Truncated(text, width - 1);
  for (const char16_t unit : text) Le<char16_t>(unit);
  // Width counts units: "ab" in 4 writes 8 bytes.
  return Zeros((width - text.size()) * sizeof(char16_t));
}

}  // namespace orvex
