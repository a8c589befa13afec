/*
 * Checks the tiles of a compressed image against the sample counts that the header implies, and
 * stops at the first that does not fit. The table is walked row by row; the expected count comes
 * from the tile's place in the image, and GZIP and HCOMPRESS tiles are then read and tested
 * against it.
 */
#include "viewer/formats/fits_tiles.h"

#include <zlib.h>

#include "common/byte_io.h"

namespace skylarq {
namespace {

// The added 16 makes zlib expect a gzip header and trailer.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;
constexpr int64_t kWidestSample = 4;

// The output is thrown away, as only the ending matters. A stream cut short makes inflate return
// Z_BUF_ERROR once its input is used up, which ends the loop without Z_STREAM_END.
bool IsWholeGzipStream(orvex::Bytes& tile, int64_t maxSamples) {
  z_stream stream{.next_in = tile.data(), .avail_in = static_cast<uInt>(tile.size())};
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return false;
  std::array<uint8_t, 1 << 14> scratch;
  int result = Z_OK;
  while (result == Z_OK && std::cmp_less_equal(stream.total_out, maxSamples * kWidestSample)) {
    stream.next_out = scratch.data();
    stream.avail_out = scratch.size();
    result = inflate(&stream, Z_NO_FLUSH);
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END;
}

bool HCompressTileFits(orvex::ByteSpan tile, int64_t samples) {
  orvex::ByteReader reader(tile);
  reader.Skip(2);  // the signature
  const int64_t rows = reader.Be<int32_t>();
  const int64_t columns = reader.Be<int32_t>();
  return rows > 0 && columns > 0 && rows * columns == samples;
}

/// The samples in tile `index`. Those at the far edges are smaller.
int64_t TileSamples(const FitsFile& file, int64_t index) {
  const FITSfile& header = *file.handle->Fptr;
  int64_t samples = 1;
  // Peels the tile's position off the index, first axis fastest. With 30 x 20 tiles on a 100 x 50
  // image there are 4 x 3; index 7 is column 3, row 1, and holds 10 x 20 = 200 samples.
  for (int axis = 0; axis < header.zndim; ++axis) {
    const int64_t length = header.znaxis[axis];
    const int64_t step = header.tilesize[axis];
    // The caller takes 0 as damage; a step of 0 would also divide by zero below.
    if (step < 1 || step > length) return 0;
    const int64_t count = (length + step - 1) / step;
    samples *= std::min(step, length - index % count * step);
    index /= count;
  }
  return samples;
}

}  // namespace

FileStatus CheckCompressedTiles(FitsFile& file, int64_t fileSize) {
  const FITSfile& header = *file.handle->Fptr;
  const int method = header.compress_type;
  const bool isGzip = method == GZIP_1 || method == GZIP_2;
  if (!isGzip && method != RICE_1 && method != HCOMPRESS_1) {
    return {.error = FileError::Unsupported, .detail = file.Text("ZCMPTYPE")};
  }
  if (method == RICE_1 && header.rice_blocksize < 1) return {FileError::Damaged};

  orvex::Bytes tile;
  for (LONGLONG row = 1; row <= header.numrows; ++row) {
    LONGLONG length = 0;
    fits_read_descriptll(file.handle, header.cn_compressed, row, &length, nullptr, &file.status);
    const int64_t samples = TileSamples(file, row - 1);
    // The length is held to the file's size before the buffer is sized by it.
    if (!file.Ok() || samples == 0 || length < 1 || length > fileSize) return {FileError::Damaged};
    if (method == RICE_1) continue;

    tile.resize(static_cast<size_t>(length));
    fits_read_col(file.handle, TBYTE, header.cn_compressed, row, 1, length, nullptr, tile.data(), nullptr,
                  &file.status);
    const bool isSound = file.Ok() && (isGzip ? IsWholeGzipStream(tile, samples) : HCompressTileFits(tile, samples));
    if (!isSound) return {FileError::Damaged};
  }
  return {};
}

}  // namespace skylarq
