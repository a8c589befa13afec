/*
 * Converts the details of a picture to and from EXIF, which is laid out as a TIFF file. Encoding
 * writes the exposure and GPS directories first, because the main directory has to hold their
 * offsets, and fills in the header's pointer last. MakeExifParts does the first half and leaves
 * the main directory to its caller. Decoding goes the other way, from the main directory down.
 * Both directions share the tables that tie tags to fields.
 */
#include "viewer/libs/pixora/exif.h"

#include <QUuid>
#include <cmath>

namespace skylarq::pixora {
namespace {

using namespace std::string_view_literals;

enum Tag : uint16_t {
  kGpsVersion = 0,
  kImageDescription = 0x010E,
  kModel = 0x0110,
  kArtist = 0x013B,
  kCopyright = 0x8298,
  kExposureTime = 0x829A,
  kExifDirectory = 0x8769,
  kGpsDirectory = 0x8825,
  kExifVersion = 0x9000,
  kDateTimeOriginal = 0x9003,
  kDateTimeDigitized = 0x9004,
  kUserComment = 0x9286,
  kImageUniqueId = 0xA420,
  kSerialNumber = 0xA431,
};

struct TextTag {
  Tag tag;
  QString ImageInfo::*field;
};

constexpr TextTag kMainTexts[] = {{kImageDescription, &ImageInfo::description},
                                  {kModel, &ImageInfo::model},
                                  {kArtist, &ImageInfo::observer},
                                  {kCopyright, &ImageInfo::copyright}};
constexpr TextTag kDates[] = {{kDateTimeOriginal, &ImageInfo::dateTimeOriginal},
                              {kDateTimeDigitized, &ImageInfo::dateTimeDigitized}};

struct Coordinate {
  uint16_t hemisphereTag;
  uint16_t valueTag;
  const char* positive;
  const char* negative;
  double limit;
  int32_t ImageInfo::*field;
};

constexpr Coordinate kCoordinates[] = {{1, 2, "N", "S", kMaxLatitude, &ImageInfo::latitude},
                                       {3, 4, "E", "W", kMaxLongitude, &ImageInfo::longitude}};

constexpr uint32_t kMillion = 1'000'000;
constexpr qsizetype kMaxTextLength = 2000;  // keeps all texts together inside one JPEG segment
// The byte order mark for little-endian, the number 42 and a pointer that is filled in later. The
// `sv` suffix keeps the zero bytes, which a C string would end at.
constexpr std::string_view kHeader = "II*\0\0\0\0\0"sv;
constexpr size_t kFirstDirectoryPointer = 4;
constexpr std::string_view kAsciiMark = "ASCII\0\0\0"sv;
constexpr std::string_view kUnicodeMark = "UNICODE\0"sv;

// The limit counts UTF-16 units before encoding. Each gives at most three bytes, so a text stays
// within 6000.
QByteArray Utf8(const QString& text) { return text.left(kMaxTextLength).toUtf8(); }

/// Between 2024-03-05T14:07:09 and 2024:03:05 14:07:09. Empty for a text that is neither.
QString Repunctuate(QString time, QChar inDate, QChar beforeTime) {
  constexpr qsizetype kLength = 19;
  // A date left blank with spaces fails the digit test. Anything after the seconds is cut off:
  // "2024-03-05T14:07:09.250" keeps its first 19 characters.
  if (time.size() < kLength || !time.front().isDigit()) return {};
  time[4] = time[7] = inDate;
  time[10] = beforeTime;
  return time.left(kLength);
}

orvex::Bytes EncodeComment(const QString& comment) {
  const QString text = comment.left(kMaxTextLength);
  // Only ASCII characters take one byte each in UTF-8, so equal lengths mean pure ASCII: "Grüße"
  // has 5 units but 7 bytes.
  const bool isAscii = Utf8(text).size() == text.size();
  orvex::ByteWriter out;
  out.Append(orvex::AsBytes(isAscii ? kAsciiMark : kUnicodeMark));
  for (const QChar character : text) {
    isAscii ? out.U8(character.cell()) : out.Le<char16_t>(character.unicode());
  }
  return out.Take();
}

QString DecodeComment(orvex::ByteSpan bytes, bool bigEndian) {
  orvex::ByteReader reader(bytes);
  if (orvex::AsText(reader.Take(kUnicodeMark.size())) != kUnicodeMark) return DecodeText(reader.Rest());
  std::u16string text = reader.Utf16Text(reader.Remaining() / 2);
  // The characters follow the byte order of the surrounding EXIF data, which need not be
  // little-endian.
  if (bigEndian) std::ranges::transform(text, text.begin(), orvex::ByteSwap<char16_t>);
  return QString::fromStdU16String(text).trimmed();
}

IfdWriter MakeExifDirectory(const ImageInfo& info) {
  IfdWriter directory;
  if (info.HasExposure()) {
    const Rational seconds{static_cast<uint32_t>(info.exposureNumerator),
                           static_cast<uint32_t>(info.exposureDenominator)};
    directory.AddRationals(kExposureTime, {&seconds, 1});
  }
  for (const auto& [tag, field] : kDates) directory.AddText(tag, Utf8(Repunctuate(info.*field, ':', ' ')));
  if (!info.comment.isEmpty()) directory.AddOpaque(kUserComment, EncodeComment(info.comment));
  if (info.imageIdWanted) directory.AddText(kImageUniqueId, QUuid::createUuid().toByteArray(QUuid::Id128));
  directory.AddText(kSerialNumber, Utf8(info.serialNumber));
  // Added last, so that the version alone does not bring a directory into being.
  if (!directory.IsEmpty()) directory.AddOpaque(kExifVersion, orvex::AsBytes("0231"));
  return directory;
}

IfdWriter MakeGpsDirectory(const ImageInfo& info) {
  IfdWriter directory;
  // Zero for both stands for no position, and the empty directory is then left out.
  if (info.latitude == 0 && info.longitude == 0) return directory;
  directory.AddBytes(kGpsVersion, std::array<uint8_t, 4>{2, 3, 0, 0});
  for (const Coordinate& coordinate : kCoordinates) {
    const int64_t value = info.*coordinate.field;
    const auto microDegrees = static_cast<uint32_t>(std::abs(value));
    // Splits 48858370 into 48 degrees; 858370 * 60 = 51502200 gives 51 minutes, and 502200 * 60 =
    // 30132000 millionths are 30.132 seconds. No product exceeds 32 bits.
    const uint32_t microMinutes = microDegrees % kMillion * 60;
    const Rational parts[] = {
        {microDegrees / kMillion, 1}, {microMinutes / kMillion, 1}, {microMinutes % kMillion * 60, kMillion}};
    directory.AddText(coordinate.hemisphereTag, value < 0 ? coordinate.negative : coordinate.positive);
    directory.AddRationals(coordinate.valueTag, parts);
  }
  return directory;
}

int32_t DecodeCoordinate(const IfdReader& gps, const Coordinate& coordinate) {
  double degrees = 0;
  double unit = 1;
  for (const Rational& part : gps.Rationals(coordinate.valueTag)) {
    // The parts count as degrees, minutes and seconds: 48 + 51/60 + 30.132/3600 = 48.85837. A part
    // with a zero denominator adds nothing, but the next one keeps its unit.
    if (part.denominator != 0) degrees += unit * part.numerator / part.denominator;
    unit /= 60;
  }
  if (gps.Text(coordinate.hemisphereTag) == coordinate.negative) degrees = -degrees;
  return ToMicroDegrees(degrees, coordinate.limit);
}

void DecodeExposure(const IfdReader& exif, ImageInfo& info) {
  const std::vector<Rational> values = exif.Rationals(kExposureTime);
  if (values.empty()) return;
  const auto [numerator, denominator] = values.front();
  // The file's numbers are unsigned and the fields signed. When either is too large both are
  // halved, so 3000000000/4000000000 becomes 1500000000/2000000000. One halving is enough for any
  // 32-bit number.
  const int shift = std::in_range<int32_t>(std::max(numerator, denominator)) ? 0 : 1;
  info.exposureNumerator = static_cast<int32_t>(numerator >> shift);
  info.exposureDenominator = static_cast<int32_t>(denominator >> shift);
}

}  // namespace

// Offsets count from the start of the header. As the header fills the first eight bytes, an offset
// of 0 can stand for a directory that is absent.
ExifParts MakeExifParts(const ImageInfo& info) {
  ExifParts parts;
  parts.bytes.Append(orvex::AsBytes(kHeader));
  if (const IfdWriter exif = MakeExifDirectory(info); !exif.IsEmpty()) parts.exifOffset = exif.AppendTo(parts.bytes);
  if (const IfdWriter gps = MakeGpsDirectory(info); !gps.IsEmpty()) parts.gpsOffset = gps.AppendTo(parts.bytes);
  for (const auto& [tag, field] : kMainTexts) {
    if (!(info.*field).isEmpty()) parts.texts.push_back({tag, Utf8(info.*field)});
  }
  return parts;
}

orvex::Bytes EncodeExif(const ImageInfo& info) {
  ExifParts parts = MakeExifParts(info);
  IfdWriter main;
  for (const auto& [tag, text] : parts.texts) main.AddText(tag, text);
  if (parts.exifOffset != 0) main.AddLong(kExifDirectory, parts.exifOffset);
  if (parts.gpsOffset != 0) main.AddLong(kGpsDirectory, parts.gpsOffset);
  if (main.IsEmpty()) return {};
  // AppendTo runs before the patch, as its result is the offset to write.
  parts.bytes.PatchLe<uint32_t>(kFirstDirectoryPointer, main.AppendTo(parts.bytes));
  return parts.bytes.Take();
}

// Texts that are missing from the file overwrite the old ones with empty ones; a missing exposure
// leaves its fields as they were.
void DecodeExif(orvex::ByteSpan tiff, ImageInfo& info) {
  const IfdReader main(tiff);
  for (const auto& [tag, field] : kMainTexts) info.*field = main.Text(tag);

  const IfdReader exif = main.SubDirectory(kExifDirectory);
  DecodeExposure(exif, info);
  for (const auto& [tag, field] : kDates) info.*field = Repunctuate(exif.Text(tag), '-', 'T');
  info.comment = DecodeComment(exif.Bytes(kUserComment), exif.IsBigEndian());
  // Only the presence of an id is kept. Encoding creates a new one each time.
  info.imageIdWanted = !exif.Text(kImageUniqueId).isEmpty();
  info.serialNumber = exif.Text(kSerialNumber);

  const IfdReader gps = main.SubDirectory(kGpsDirectory);
  for (const Coordinate& coordinate : kCoordinates) info.*coordinate.field = DecodeCoordinate(gps, coordinate);
}

}  // namespace skylarq::pixora
