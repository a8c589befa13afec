#include "sdk/base/bzip2.h"

#include <bzlib.h>

namespace orvex {
namespace {

constexpr int kBlockSize100k = 9;
constexpr int kWorkFactor = 30;

/// Runs one of the library's buffer-to-buffer functions, which take no const and refuse null even for no bytes.
template <typename Function>
std::optional<Bytes> Transform(ByteSpan input, size_t maxSize, const Function& function) {
  char empty = 0;
  char* source = input.empty() ? &empty : const_cast<char*>(AsText(input).data());
  Bytes output(maxSize + 1);
  auto size = static_cast<unsigned>(output.size());
  const int status =
      function(reinterpret_cast<char*>(output.data()), &size, source, static_cast<unsigned>(input.size()));
  if (status != BZ_OK || size > maxSize) return std::nullopt;
  output.resize(size);
  return output;
}

}  // namespace

std::optional<Bytes> Bzip2Compress(ByteSpan data, size_t maxSize) {
  return Transform(data, maxSize, [](char* target, unsigned* size, char* source, unsigned sourceSize) {
    return BZ2_bzBuffToBuffCompress(target, size, source, sourceSize, kBlockSize100k, 0, kWorkFactor);
  });
}

std::optional<Bytes> Bzip2Decompress(ByteSpan packed, size_t maxSize) {
  return Transform(packed, maxSize, [](char* target, unsigned* size, char* source, unsigned sourceSize) {
    return BZ2_bzBuffToBuffDecompress(target, size, source, sourceSize, 0, 0);
  });
}

}  // namespace orvex
