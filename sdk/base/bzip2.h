#pragma once

#include <cstddef>
#include <optional>

#include "common/byte_io.h"

namespace orvex {

/// Nothing when the result would be longer than `maxSize`.
std::optional<Bytes> Bzip2Compress(ByteSpan data, size_t maxSize);

/// Nothing when the data is damaged, or would unpack to more than `maxSize`.
std::optional<Bytes> Bzip2Decompress(ByteSpan packed, size_t maxSize);

}  // namespace orvex
