#pragma once

#include "common/file_io.h"
#include "viewer/libs/pixora/file_status.h"

/// Unbuffered reading and writing at a given place of a file. The file's own position plays no part, so threads can
/// share it.
namespace skylarq {

/// A file that ends too early counts as damaged.
FileStatus ReadAt(const orvex::File& file, int64_t offset, std::span<uint8_t> out);
FileStatus WriteAt(const orvex::File& file, int64_t offset, orvex::ByteSpan bytes);
FileStatus Truncate(const orvex::File& file, int64_t size);
/// 0 when it cannot be had.
int64_t SizeOf(const orvex::File& file);

}  // namespace skylarq
