#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "viewer/formats/develop.h"
#include "viewer/formats/fits.h"
#include "viewer/formats/fits_keywords.h"
#include "viewer/formats/fits_tiles.h"
#include "viewer/libs/pixora/samples.h"

namespace skylarq {
namespace {

constexpr int kColourPlanes = 3;

/// `BITDEPTH` counts the bits of a sample in a file of one plane, and of a pixel in a file of three.
int ClaimedDepth(const FitsFile& file, size_t planes) {
  const double bits = file.Number("BITDEPTH").value_or(0) / static_cast<double>(planes);
  return bits > 8 && bits < 16 && bits == std::floor(bits) ? static_cast<int>(bits) : 16;
}

/// Reads plane `index` with the file's `BZERO` and `BSCALE` applied; true when a sample lay outside what the plane
/// holds, which the library has then clipped.
bool ReadPlane(FitsFile& file, int index, ImageDib& plane) {
  LONGLONG first[] = {1, 1, index + 1};
  fits_read_pixll(file.handle, plane.SampleBits() > 8 ? TUSHORT : TBYTE, first,
                  LONGLONG{plane.Width()} * plane.Height(), nullptr, plane.Row(0), nullptr, &file.status);
  if (file.status != NUM_OVERFLOW) return false;
  file.status = 0;
  return true;
}

/// The samples of plane `index` as signed numbers, clipped to those of 32 bits.
void ReadNumbers(FitsFile& file, int index, std::vector<int32_t>& numbers) {
  LONGLONG first[] = {1, 1, index + 1};
  fits_read_pixll(file.handle, TINT, first, std::ssize(numbers), nullptr, numbers.data(), nullptr, &file.status);
  if (file.status == NUM_OVERFLOW) file.status = 0;
}

/// A signed file has samples below zero, which no plane holds: all of its samples are raised by half the planes'
/// range, as the unsigned form of the file would have stored them, so that none is lost and their order stays. A file
/// without such samples keeps them as they are, clipped only at the top. What they were raised by.
int ReadSignedPlanes(FitsFile& file, std::vector<ImageDib>& planes) {
  std::vector<int32_t> numbers(static_cast<size_t>(planes.front().Width()) * planes.front().Height());
  int32_t least = 0;
  for (int index = 0; index < std::ssize(planes) && file.Ok(); ++index) {
    ReadNumbers(file, index, numbers);
    least = std::min(least, std::ranges::min(numbers));
  }
  if (least >= 0 || !file.Ok()) return 0;
  const int half = 1 << (planes.front().SampleBits() - 1);
  const int64_t top = 2 * int64_t{half} - 1;
  const auto raised = [half, top](int32_t number) { return std::clamp(int64_t{number} + half, int64_t{0}, top); };
  for (int index = 0; index < std::ssize(planes) && file.Ok(); ++index) {
    ReadNumbers(file, index, numbers);
    ImageDib& plane = planes[index];
    if (plane.SampleBits() > 8) {
      std::ranges::transform(numbers, plane.Row<uint16_t>(0), [&](int32_t n) { return uint16_t(raised(n)); });
    } else {
      std::ranges::transform(numbers, plane.Row(0), [&](int32_t n) { return uint8_t(raised(n)); });
    }
  }
  return half;
}

}  // namespace

LoadedImage LoadFits(const QString& path) {
  FitsFile file;
  file.OpenImage(path);
  // A header alone, or a catalogue of tables, is a sound file that holds no picture.
  if (file.status == END_OF_FILE) return {FileError::Unsupported, "no image"};
  int bitpix = 0;
  int axes = 0;
  LONGLONG size[] = {0, 0, 1};
  if (file.Ok()) fits_get_img_paramll(file.handle, std::size(size), &bitpix, &axes, size, &file.status);
  if (!file.Ok()) return {FileError::Damaged, file.Message()};
  if (bitpix != BYTE_IMG && bitpix != SHORT_IMG) return {FileError::Unsupported, "BITPIX " + QString::number(bitpix)};
  if (axes != 2 && (axes != 3 || size[2] != kColourPlanes)) {
    return {FileError::Unsupported, "NAXIS " + QString::number(axes)};
  }

  const BayerCode bayer = axes == 2 ? pixora::BayerOfPattern(file.Text("COLORTYP").toStdString()) : BayerCode::Mono;
  const ImageFormat format{bitpix, bayer};
  const std::optional<ImageLayout> layout = ComputeImageLayout(size[0], size[1], format);
  if (!layout) return FileError::Damaged;
  const int64_t fileSize = QFileInfo(path).size();
  if (fits_is_compressed_image(file.handle, &file.status)) {
    if (FileStatus status = CheckCompressedTiles(file, fileSize); !status) return status;
  } else if (static_cast<int64_t>(layout->bytes) * size[2] > fileSize) {
    return FileError::Damaged;
  }

  std::vector<ImageDib> planes;
  bool clipped = false;
  for (int index = 0; index < size[2]; ++index) {
    ImageDib& plane = planes.emplace_back(ImageDib::Create(size[0], size[1], format));
    if (!plane) return FileError::TooLarge;
    clipped = ReadPlane(file, index, plane) || clipped;
    if (!file.Ok()) return {FileError::Damaged, file.Message()};
  }
  const int raised = clipped ? ReadSignedPlanes(file, planes) : 0;
  if (!file.Ok()) return {FileError::Damaged, file.Message()};
  const int depth = TrueDepth(planes, ClaimedDepth(file, planes.size()));
  LoadedImage developed = DevelopPlanes(planes, depth);
  if (!developed) return developed;
  // Samples of a depth that no picture has, and a mosaic kept as it is, are shifted up to one that has.
  developed.metadata.info = ReadFitsInfo(file, developed.image.SampleBits() - depth, raised);
  developed.metadata.info.monochrome = axes == 2 && bayer == BayerCode::Mono;
  return developed;
}

QStringList ReadFitsHeader(const QString& path) {
  FitsFile file;
  file.OpenImage(path);
  int count = 0;
  if (file.Ok()) fits_get_hdrspace(file.handle, &count, nullptr, &file.status);
  QStringList cards;
  for (int number = 1; number <= count; ++number) {
    char card[FLEN_CARD] = "";
    if (fits_read_record(file.handle, number, card, &file.status) <= 0) cards << QString::fromLatin1(card);
  }
  return cards;
}

}  // namespace skylarq
