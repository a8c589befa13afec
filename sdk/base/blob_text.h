#pragma once

// Bytes as a setting's text: an 'x', which tells them from a number, and two hexadecimal digits each.

#include <optional>
#include <string>
#include <string_view>

#include "common/byte_io.h"

namespace orvex {

inline constexpr char kBlobMark = 'x';

std::string BytesToHex(ByteSpan bytes);

/// The mark is optional. Nothing when the text is malformed.
std::optional<Bytes> HexToBytes(std::string_view text);

}  // namespace orvex
