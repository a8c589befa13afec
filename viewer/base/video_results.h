#pragma once

#include <cstdint>

/// How video sources fail, beside the result codes of the SDK.
namespace skylarq {

inline constexpr auto kFileNotFound = static_cast<int32_t>(0x80040216);
inline constexpr auto kInvalidFileFormat = static_cast<int32_t>(0x8004022F);
inline constexpr auto kUnknownFileType = static_cast<int32_t>(0x80040240);
inline constexpr auto kUnsupportedStream = static_cast<int32_t>(0x80040265);
/// A stream's network cannot be reached.
inline constexpr auto kUnreachable = static_cast<int32_t>(0x80072743);

namespace kavrel {
/// The device or the stream went away while it was running.
inline constexpr auto kDisconnected = static_cast<int32_t>(0x8007048F);
}  // namespace kavrel

}  // namespace skylarq
