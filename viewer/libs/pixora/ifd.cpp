/*
 * Writes and reads the tagged directories of TIFF and EXIF. The writer gathers entries as finished
 * little-endian bytes and lays them out in one go, since the offsets depend on how many there are.
 * The reader follows the byte order that the header names and keeps views into the caller's bytes,
 * not copies. Its typed getters interpret those views only when asked and do not check the type
 * that the file stated.
 */
#include "viewer/libs/pixora/ifd.h"

#include <QStringDecoder>

namespace skylarq::pixora {
namespace {

enum Type : uint16_t { kByte = 1, kAscii = 2, kLong = 4, kRational = 5, kUndefined = 7 };

// Indexed by an entry's type number: a rational, type 5, takes 8 bytes. Number 0 is no type and
// has no size.
constexpr std::array<uint8_t, 14> kTypeSizes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
constexpr uint16_t kTiffMagic = 42;
constexpr size_t kEntrySize = 12;
constexpr size_t kInlineSize = 4;  // a value up to this size stands in its entry

}  // namespace

void IfdWriter::AddText(uint16_t tag, const QByteArray& text) {
  if (text.isEmpty()) return;
  orvex::Bytes value(text.begin(), text.end());
  // The closing NUL belongs to the value and its count: a text of 3 letters counts 4 and still
  // fits into the entry.
  value.push_back(0);
  entries_[tag] = {kAscii, value.size(), value};
}

void IfdWriter::AddBytes(uint16_t tag, orvex::ByteSpan bytes) {
  entries_[tag] = {kByte, bytes.size(), {bytes.begin(), bytes.end()}};
}

void IfdWriter::AddOpaque(uint16_t tag, orvex::ByteSpan bytes) {
  entries_[tag] = {kUndefined, bytes.size(), {bytes.begin(), bytes.end()}};
}

void IfdWriter::AddLong(uint16_t tag, uint32_t value) {
  entries_[tag] = {kLong, 1, orvex::ByteWriter().Le<uint32_t>(value).Take()};
}

void IfdWriter::AddRationals(uint16_t tag, std::span<const Rational> values) {
  orvex::ByteWriter value;
  for (const Rational& rational : values) value.Le<uint32_t>(rational.numerator).Le<uint32_t>(rational.denominator);
  entries_[tag] = {kRational, values.size(), value.Take()};
}

uint32_t IfdWriter::AppendTo(orvex::ByteWriter& out) const {
  const size_t start = out.Size();
  // Larger values follow the entry count, the entries and the link to a next directory: with
  // `start` at 8 and two entries, 8 + 2 + 24 + 4 = 38. Entries refer to this place before it is
  // written, so the sum must match the layout below.
  const size_t valuesStart = start + sizeof(uint16_t) + entries_.size() * kEntrySize + sizeof(uint32_t);
  orvex::ByteWriter values;
  out.Le<uint16_t>(static_cast<uint16_t>(entries_.size()));
  // The map yields ascending tags, the order that TIFF demands.
  for (const auto& [tag, entry] : entries_) {
    out.Le<uint16_t>(tag).Le<uint16_t>(entry.type).Le<uint32_t>(static_cast<uint32_t>(entry.count));
    if (entry.value.size() <= kInlineSize) {
      out.Append(entry.value).Zeros(kInlineSize - entry.value.size());
    } else {
      out.Le<uint32_t>(static_cast<uint32_t>(valuesStart + values.Size()));
      values.Append(entry.value).Zeros(entry.value.size() % 2);  // offsets must be even
    }
  }
  // The zero link says that no further directory follows.
  out.Le<uint32_t>(0).Append(values.View());
  return static_cast<uint32_t>(start);
}

IfdReader::IfdReader(orvex::ByteSpan tiff) : tiff_(tiff) {
  orvex::ByteReader header(tiff);
  bigEndian_ = orvex::AsText(header.Take(2)) == "MM";
  if (Read<uint16_t>(header) == kTiffMagic) Parse(Read<uint32_t>(header));
}

void IfdReader::Parse(uint32_t offset) {
  // `SubDirectory` parses into a copy of its parent, whose entries must not show through.
  values_.clear();
  if (offset == 0) return;
  orvex::ByteReader reader(tiff_);
  reader.Seek(offset);
  for (int left = Read<uint16_t>(reader); left > 0 && reader.Remaining() >= kEntrySize; --left) {
    const auto tag = Read<uint16_t>(reader);
    const auto type = Read<uint16_t>(reader);
    // In 64 bits, because a large count times 8 would wrap in 32. An unknown type gets size 0 and
    // thus an empty value.
    const uint64_t size = uint64_t{Read<uint32_t>(reader)} * (type < kTypeSizes.size() ? kTypeSizes[type] : 0);
    // Taken for large values too, so that `reader` stands at the next entry afterwards.
    orvex::ByteReader value(reader.Take(kInlineSize));
    if (size > kInlineSize) {
      const auto valueOffset = Read<uint32_t>(value);
      value = orvex::ByteReader(tiff_);
      value.Seek(valueOffset);
    }
    values_[tag] = value.Take(size);
  }
}

IfdReader IfdReader::SubDirectory(uint16_t tag) const {
  orvex::ByteReader pointer(Bytes(tag));
  IfdReader directory = *this;
  directory.Parse(Read<uint32_t>(pointer));
  return directory;
}

orvex::ByteSpan IfdReader::Bytes(uint16_t tag) const {
  const auto found = values_.find(tag);
  return found == values_.end() ? orvex::ByteSpan() : found->second;
}

QString IfdReader::Text(uint16_t tag) const { return DecodeText(Bytes(tag)); }

std::vector<Rational> IfdReader::Rationals(uint16_t tag) const {
  std::vector<Rational> values;
  for (orvex::ByteReader reader(Bytes(tag)); reader.Remaining() >= sizeof(Rational);) {
    // Braces evaluate from left to right, so the numerator is read first.
    values.push_back({Read<uint32_t>(reader), Read<uint32_t>(reader)});
  }
  return values;
}

QString DecodeText(orvex::ByteSpan bytes) {
  const QByteArrayView text(bytes.data(), std::ranges::find(bytes, 0) - bytes.begin());
  // Stateless makes a sequence that is cut off at the end an error instead of holding it back for
  // a next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion to `QString` does the decoding, so `hasError` must be asked after it.
  const QString decoded = utf8(text);
  return (utf8.hasError() ? QString::fromLatin1(text) : decoded).trimmed();
}

}  // namespace skylarq::pixora
