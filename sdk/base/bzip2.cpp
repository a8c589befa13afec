#include "sdk/base/bzip2.h"

#include <bzlib.h>

#include <algorithm>
#include <array>

#include "sdk/platform/aligned_buffer.h"

namespace orvex {
namespace {

constexpr int kBlockSize100k = 9;
constexpr int kWorkFactor = 30;

/// The working memory of one compression or decompression: several MiB for blocks of the largest size. Taken from the
/// heap and given back, a block that large would raise glibc's threshold for serving blocks from pages of their own,
/// and with it the amount of free memory that each thread's heap keeps resident, for the rest of the process's life.
/// Blocks of that size are paged instead.
class WorkMemory {
 public:
  /// Points `stream` here, for its whole life.
  explicit WorkMemory(bz_stream& stream) {
    stream.bzalloc = &WorkMemory::Allocate;
    stream.bzfree = &WorkMemory::Release;
    stream.opaque = this;
  }
  WorkMemory(const WorkMemory&) = delete;
  WorkMemory& operator=(const WorkMemory&) = delete;

 private:
  /// Compression holds four blocks at once, and decompression two or three.
  static constexpr size_t kMaxBlocks = 4;

  static void* Allocate(void* opaque, int count, int size) {
    auto& self = *static_cast<WorkMemory*>(opaque);
    const auto free = std::ranges::find_if(self.blocks_, &AlignedBuffer::empty);
    if (free == self.blocks_.end() || count < 0 || size < 0) return nullptr;
    *free = AlignedBuffer::TryAllocate(static_cast<size_t>(count) * static_cast<size_t>(size));
    return free->data();
  }

  static void Release(void* opaque, void* block) {
    auto& self = *static_cast<WorkMemory*>(opaque);
    const auto held = std::ranges::find(self.blocks_, static_cast<uint8_t*>(block),
                                        [](AlignedBuffer& buffer) { return buffer.data(); });
    if (held != self.blocks_.end()) *held = AlignedBuffer();
  }

  std::array<AlignedBuffer, kMaxBlocks> blocks_;
};

/// Runs `code` over the whole of `input` in one pass. Nothing when it fails or the result is longer than `maxSize`.
template <typename Code>
std::optional<Bytes> Transform(ByteSpan input, size_t maxSize, const Code& code) {
  bz_stream stream{};
  const WorkMemory memory(stream);
  // The library takes no const, and refuses null even for no bytes.
  char empty = 0;
  Bytes output(maxSize + 1);
  stream.next_in = input.empty() ? &empty : const_cast<char*>(AsText(input).data());
  stream.avail_in = static_cast<unsigned>(input.size());
  stream.next_out = reinterpret_cast<char*>(output.data());
  stream.avail_out = static_cast<unsigned>(output.size());
  if (!code(stream)) return std::nullopt;
  output.resize(output.size() - stream.avail_out);
  if (output.size() > maxSize) return std::nullopt;
  return output;
}

}  // namespace

std::optional<Bytes> Bzip2Compress(ByteSpan data, size_t maxSize) {
  return Transform(data, maxSize, [](bz_stream& stream) {
    if (BZ2_bzCompressInit(&stream, kBlockSize100k, 0, kWorkFactor) != BZ_OK) return false;
    const int status = BZ2_bzCompress(&stream, BZ_FINISH);
    BZ2_bzCompressEnd(&stream);
    return status == BZ_STREAM_END;
  });
}

std::optional<Bytes> Bzip2Decompress(ByteSpan packed, size_t maxSize) {
  return Transform(packed, maxSize, [](bz_stream& stream) {
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return false;
    const int status = BZ2_bzDecompress(&stream);
    BZ2_bzDecompressEnd(&stream);
    return status == BZ_STREAM_END;
  });
}

}  // namespace orvex
