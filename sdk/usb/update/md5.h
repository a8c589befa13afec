#pragma once

#include <array>
#include <cstdint>

#include "common/byte_io.h"

namespace orvex {

using Md5Digest = std::array<uint8_t, 16>;

/// The MD5 digest of RFC 1321.
Md5Digest Md5(ByteSpan data);

}  // namespace orvex
