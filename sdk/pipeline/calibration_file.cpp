/*
 * Writes calibration tables behind a short header, reads them back when the header matches, and
 * makes a new table from a set of frames. FfcFile checks the limits, then MakeFfcFile sums the
 * frames pixel by pixel, has FfcCompute derive the table and passes it to WriteCalibrationFile.
 */
#include "sdk/pipeline/calibration_file.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "common/byte_io.h"
#include "common/file_io.h"
#include "sdk/base/log.h"
#include "sdk/base/pixel_format.h"
#include "sdk/kernels/calibration.h"

namespace orvex {
namespace {

// 16 bytes of magic, 4 of width, 4 of height and 1 of bit depth. It must match what
// WriteCalibrationFile appends.
constexpr size_t kHeaderBytes = 25;

using Magic = std::array<uint8_t, 16>;

/// By `CalibrationKind`.
constexpr std::array<Magic, 3> kMagics{{
    {0x16, 0x97, 0x9B, 0x49, 0x41, 0xA2, 0xE8, 0x4E, 0xB1, 0x9F, 0x9F, 0xB4, 0xE9, 0x0F, 0xE5, 0x17},
    {0x6C, 0x6A, 0x0A, 0xF6, 0x15, 0x51, 0xA8, 0x4E, 0x9D, 0xB0, 0x30, 0x1F, 0x74, 0xBE, 0xBE, 0x7F},
    {0x70, 0x7B, 0x72, 0x2A, 0x24, 0xD2, 0x6A, 0x46, 0xA3, 0x29, 0x82, 0x1C, 0xA1, 0xF3, 0x1D, 0x91},
}};

const Magic& MagicOf(CalibrationKind kind) { return kMagics[static_cast<size_t>(kind)]; }

bool ReadAll(std::FILE* file, std::span<uint8_t> bytes) {
  return std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool WriteAll(std::FILE* file, ByteSpan bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

template <Sample T>
void SumFrames(std::span<const void* const> frames, ImageView<uint32_t> sums) {
  for (const void* frame : frames) {
    Accumulate<T>(ImageView<const T>::Packed(static_cast<const T*>(frame), sums.width, sums.height), sums);
  }
}

HRESULT MakeFfcFile(std::span<const void* const> frames, const CalibrationShape& shape, uint32_t fourCc,
                    const std::filesystem::path& path) {
  std::vector<uint32_t> cells(shape.size.Area());
  const auto sums = ImageView<uint32_t>::Packed(cells.data(), shape.size.width, shape.size.height);
  shape.bitDepth > 8 ? SumFrames<uint16_t>(frames, sums) : SumFrames<uint8_t>(frames, sums);

  // Stays empty when the code names no Bayer order.
  std::optional<ColourSites> sites;
  if (const auto order = BayerOrderFromFourCc(fourCc)) sites.emplace(*order, ChannelOrder::Rgb);
  CalibrationTable table(shape);
  if (!FfcCompute(sums, sites, shape.bitDepth, table.Plane<uint32_t>(0))) {
    LOG_ERROR("FfcFile", "bad data");
    return E_INVALIDARG;
  }
  const HRESULT result = WriteCalibrationFile(path, table);
  if (result == E_INVALIDARG) LOG_ERROR("FfcFile", "bad file");
  return result;
}

}  // namespace

// Everything goes to a temporary path first, and Commit is reached only after both parts are
// written and the file is closed, so a failed write never gets as far as the target.
HRESULT WriteCalibrationFile(const std::filesystem::path& path, const CalibrationTable& table) {
  const CalibrationShape& shape = table.Shape();
  ByteWriter header;
  header.Append(MagicOf(shape.kind)).Le<int32_t>(shape.size.width).Le<int32_t>(shape.size.height);
  header.U8(static_cast<uint8_t>(shape.bitDepth));

  AtomicFile target(path);
  File file = OpenFile(target.TemporaryPath(), "wb");
  if (!file) return E_INVALIDARG;
  const bool written = WriteAll(file.get(), header.View()) && WriteAll(file.get(), table.Bytes());
  // Closing flushes buffered data and can reveal a late write error, so its result counts too. It
  // comes first in the condition so that the file is closed even when writing failed; release()
  // prevents a second close.
  if (std::fclose(file.release()) != 0 || !written) return E_FAIL;
  return target.Commit() ? E_INVALIDARG : S_OK;
}

// The caller sets the shape of the table beforehand, and the file must agree with it in kind, size
// and bit depth. If the last read falls short, the table may be partly overwritten, so its
// contents count only after S_OK.
HRESULT ReadCalibrationFile(const std::filesystem::path& path, CalibrationTable& table, const char* logName) {
  const File file = OpenFile(path, "rb");
  if (!file) {
    LOG_ERROR(logName, "failed to open file");
    return E_INVALIDARG;
  }
  std::array<uint8_t, kHeaderBytes> header;
  if (!ReadAll(file.get(), header)) {
    LOG_ERROR(logName, "bad file format");
    return E_INVALIDARG;
  }

  const CalibrationShape& shape = table.Shape();
  ByteReader reader(header);
  const bool sameKind = std::ranges::equal(reader.Take(sizeof(Magic)), MagicOf(shape.kind));
  // Braces guarantee evaluation from left to right, so the width is read before the height, as it
  // was written.
  const Size size{reader.Le<int32_t>(), reader.Le<int32_t>()};
  const uint8_t bitDepth = reader.U8();
  if (!sameKind || size != shape.size || bitDepth != shape.bitDepth) {
    LOG_ERROR(logName, "mismatch, width(%d, %d), height(%d, %d), bitdepth(%hhu, %hhu)", size.width, shape.size.width,
              size.height, shape.size.height, bitDepth, static_cast<uint8_t>(shape.bitDepth));
    return E_INVALIDARG;
  }
  if (!ReadAll(file.get(), table.Bytes())) {
    LOG_ERROR(logName, "read file failed");
    return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT FfcFile(std::span<const void* const> frames, uint32_t width, uint32_t height, uint32_t fourCc,
                uint32_t bitDepth, const std::filesystem::path& path) {
  // The table's bytes, and the sum of a pixel over all frames, must each fit 32 bits.
  constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
  // Widened before multiplying, so the product of two 32-bit sizes cannot wrap.
  const uint64_t pixels = uint64_t{width} * height;
  const uint64_t largestSample = bitDepth > 8 ? 0xFFFF : 0xFF;
  if (bitDepth == 0 || bitDepth > 16 || pixels == 0 || pixels > kLimit / sizeof(uint32_t)) return E_INVALIDARG;
  // Allows 65537 frames of 16-bit samples, as 65537 * 65535 is exactly the largest 32-bit value,
  // and 16843009 frames of 8-bit samples.
  if (frames.empty() || frames.size() > kLimit / largestSample) return E_INVALIDARG;
  if (std::ranges::find(frames, nullptr) != frames.end()) return E_INVALIDARG;

  const Size size{static_cast<int32_t>(width), static_cast<int32_t>(height)};
  try {
    return MakeFfcFile(frames, {.size = size, .bitDepth = static_cast<int>(bitDepth)}, fourCc, path);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace orvex
