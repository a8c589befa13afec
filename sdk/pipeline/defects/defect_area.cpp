/*
 * Translates a camera's defect area to and from tables. An area starts with a nine-byte header
 * (block length, format byte, payload length) and a bzip2 stream; serial-number records may follow
 * the block. Decoding checks the lengths, unpacks the payload and walks its tables with one
 * `ByteReader`, whose failure at any point discards them all. Encoding writes positions only, so
 * neighbour lists and segments read earlier are not carried over.
 */
#include "sdk/pipeline/defects/defect_area.h"

#include <algorithm>
#include <map>

#include "sdk/base/bzip2.h"
#include "sdk/base/log.h"
#include "sdk/pipeline/serial_number.h"

namespace orvex {
namespace {

constexpr const char* kName = "OnReadDefectV2";
constexpr size_t kHeaderBytes = 9;
constexpr uint8_t kBlockFormat = '2';
// A payload's version says which lists each table has.
constexpr uint8_t kWithPositions = '2';
constexpr uint8_t kWithNeighbours = '3';
constexpr uint8_t kWithSegments = '4';

constexpr uint32_t kMostEntries = 0xFFFFF;
/// A payload that claims to be more than this many times the size of its area is taken for damage.
constexpr uint64_t kMostExpansion = 32;
/// Room for what bzip2 adds to data that it cannot shrink.
constexpr size_t kCompressionSlack = 4096;
/// Positions are grouped by squares of this side, and stored as offsets into their square.
constexpr int kGroupSide = 255;
// A group's size is a 16-bit field. A square has 255 * 255 = 65025 places, so only a list that
// repeats positions can need a second group for it.
constexpr size_t kLargestGroup = 0xFFFF;

constexpr std::string_view kReservedMark = "EEPROM";
constexpr size_t kReservedRecordBytes = 16;

/// The length of the block at the start of an area, if it is one.
std::optional<size_t> BlockLength(ByteSpan area) {
  ByteReader reader(area);
  const auto length = reader.Le<uint32_t>();
  // The length counts the header as well as the stream. Refusing one beyond the area lets callers
  // cut the area there, and subtract it from the area's size, without checks of their own.
  if (reader.U8() != kBlockFormat || length < kHeaderBytes || length > area.size()) return std::nullopt;
  return length;
}

uint32_t ReadCount(ByteReader& reader, const char* label) {
  const auto count = reader.Le<uint32_t>();
  if (count <= kMostEntries) return count;
  LOG_ERROR(kName, "bad defect, %s%u", label, count);
  reader.Fail();
  return 0;
}

void ReadPositions(ByteReader& reader, DefectTable& table) {
  const uint32_t count = ReadCount(reader, "");
  // `table` must come in empty, since its size is the number of positions read so far. A group of
  // size 0 adds none but uses up four bytes of input, so the loop still ends.
  while (table.size() < count && reader.Ok()) {
    const int left = reader.U8() * kGroupSide;
    const int top = reader.U8() * kGroupSide;
    const auto size = reader.Le<uint16_t>();
    if (table.size() + size > count) {
      LOG_ERROR(kName, "bad defect, overflow");
      return reader.Fail();
    }
    const ByteSpan rows = reader.Take(size);
    const ByteSpan columns = reader.Take(size);
    for (size_t i = 0; i < columns.size(); ++i) {
      table.push_back({.x = static_cast<int16_t>(left + columns[i]), .y = static_cast<int16_t>(top + rows[i])});
    }
  }
}

void ReadNeighbourLists(ByteReader& reader, DefectTable& table) {
  for (uint32_t left = ReadCount(reader, "v3size = "); left > 0 && reader.Ok(); --left) {
    DefectPixel& pixel = table.emplace_back();
    pixel.x = reader.Le<int16_t>();
    pixel.y = reader.Le<int16_t>();
    for (int8_t& offset : pixel.dx) offset = reader.Le<int8_t>();
    for (int8_t& offset : pixel.dy) offset = reader.Le<int8_t>();
    pixel.kind = reader.U8();
  }
}

void ReadSegments(ByteReader& reader, DefectTable& table) {
  for (uint32_t left = ReadCount(reader, "v4size = "); left > 0 && reader.Ok(); --left) {
    DefectPixel& segment = table.emplace_back();
    segment.SetLine(reader.Le<int16_t>());
    segment.x = reader.Le<int16_t>();
    segment.y = reader.Le<int16_t>();
    // Stored kinds start at 0 for a row: 0 becomes 6 and 1 becomes 7. The cap keeps a large kind
    // from wrapping: 250 + 6 would become 0, an ordinary pixel, whereas 255 is skipped by
    // `DefectPlan`.
    segment.kind = static_cast<uint8_t>(std::min(reader.U8() + DefectPixel::kRowSegment, 0xFF));
  }
}

std::optional<std::vector<DefectTable>> ParsePayload(ByteSpan payload, size_t tableCount) {
  std::vector<DefectTable> tables(tableCount);
  // An empty payload, or one too short for a table count, stands for tables without entries, not
  // for damage.
  if (payload.empty()) return tables;
  ByteReader reader(payload);
  const uint8_t version = reader.U8();
  if (version < kWithPositions || version > kWithSegments) {
    LOG_ERROR(kName, "bad ver, %c", version);
    return std::nullopt;
  }
  if (reader.Remaining() < sizeof(uint16_t)) return tables;
  if (const auto number = reader.Le<uint16_t>(); number != tableCount) {
    LOG_ERROR(kName, "bad number, %hu, %u", number, static_cast<unsigned>(tableCount));
    return std::nullopt;
  }
  for (DefectTable& table : tables) {
    ReadPositions(reader, table);
    if (version >= kWithNeighbours) ReadNeighbourLists(reader, table);
    if (version >= kWithSegments) ReadSegments(reader, table);
  }
  if (!reader.Ok()) return std::nullopt;
  LOG_DEBUG(kName, "ok, ret = %d, orglength = %u", static_cast<int>(reader.Position()),
            static_cast<unsigned>(payload.size()));
  return tables;
}

void WritePositions(ByteWriter& writer, std::span<const OrvexPoint> points) {
  std::map<std::pair<int, int>, std::vector<OrvexPoint>> squares;
  // Point (600, 300) falls in column 2 and row 1 of the squares, with offsets 600 - 510 = 90 and
  // 300 - 255 = 45. The map sorts squares by row and then by column, so positions are read back
  // regrouped, not in the caller's order.
  for (const OrvexPoint& point : points) squares[{point.y / kGroupSide, point.x / kGroupSide}].push_back(point);

  writer.Le<uint32_t>(static_cast<uint32_t>(points.size()));
  for (const auto& [square, inside] : squares) {
    for (size_t first = 0; first < inside.size(); first += kLargestGroup) {
      const auto group = std::span(inside).subspan(first, std::min(inside.size() - first, kLargestGroup));
      // The square's column goes first although the key has its row first, and below, all row
      // offsets precede the column offsets: `ReadPositions` takes them in this order.
      writer.U8(static_cast<uint8_t>(square.second)).U8(static_cast<uint8_t>(square.first));
      writer.Le<uint16_t>(static_cast<uint16_t>(group.size()));
      for (const OrvexPoint& point : group) writer.U8(static_cast<uint8_t>(point.y % kGroupSide));
      for (const OrvexPoint& point : group) writer.U8(static_cast<uint8_t>(point.x % kGroupSide));
    }
  }
}

}  // namespace

std::optional<std::vector<DefectTable>> DecodeDefectTables(ByteSpan area, size_t tableCount) {
  const auto length = BlockLength(area);
  if (!length) return std::nullopt;
  const auto areaLength = static_cast<unsigned>(area.size());
  LOG_DEBUG(kName, "bytelength = %u, eepromlength = %u", static_cast<unsigned>(*length), areaLength);
  const auto payloadLength = LoadLe<uint32_t>(&area[kHeaderBytes - sizeof(uint32_t)]);
  // The 64-bit constant keeps the product from overflowing. An area of 8192 bytes may claim up to
  // 262144. The check must precede unpacking, which is given the claimed length.
  if (payloadLength > kMostExpansion * areaLength) {
    LOG_ERROR(kName, "bad, orglength = %u, eepromlength = %u", payloadLength, areaLength);
    return std::nullopt;
  }

  const auto payload = Bzip2Decompress(area.first(*length).subspan(kHeaderBytes), payloadLength);
  if (!payload) {
    LOG_ERROR(kName, "decompress failed");
    return std::nullopt;
  }
  if (payload->size() != payloadLength) {
    LOG_ERROR(kName, "bad, bzlength = %u, orglength = %u", static_cast<unsigned>(payload->size()), payloadLength);
    return std::nullopt;
  }
  return ParsePayload(*payload, tableCount);
}

DefectAreaTail DecodeDefectAreaTail(ByteSpan area) {
  DefectAreaTail tail;
  const auto length = BlockLength(area);
  if (!length || area.size() - *length < kSerialFieldBytes) return tail;
  const ByteSpan records = area.subspan(*length);
  ByteReader reader(records);

  const std::string_view field = AsText(reader.Take(kSerialFieldBytes));
  tail.serial = field.substr(0, ValidateSn(field));
  if (!tail.serial.empty()) LOG_DEBUG("OnReadDefect", "sn = %s", tail.serial.c_str());

  const bool marked = AsText(reader.Take(kReservedMark.size())) == kReservedMark;
  const auto reservedLength = reader.Le<uint32_t>();
  const auto reservedAddress = reader.Le<uint32_t>();
  // All fields are read even without the mark, so `Ok()` at the end covers the whole 16 bytes, and
  // a record cut short counts as absent.
  const bool hasReserved = reader.Le<uint16_t>() == 0 && marked && reader.Ok();
  if (hasReserved) {
    LOG_DEBUG("OnReadDefect", "reserved eeprom, len = %u, addr = %u", reservedLength, reservedAddress);
    tail.reservedLength = reservedLength;
    tail.reservedAddress = reservedAddress;
  }
  // The serial field is kept even if it holds no valid number; anything behind the last recognised
  // record is dropped.
  const ByteSpan kept = records.first(kSerialFieldBytes + (hasReserved ? kReservedRecordBytes : 0));
  tail.bytes.assign(kept.begin(), kept.end());
  return tail;
}

std::optional<Bytes> EncodeDefectTables(std::span<const std::span<const OrvexPoint>> tables, size_t maxLength) {
  ByteWriter payload;
  payload.U8(kWithPositions).Le<uint16_t>(static_cast<uint16_t>(tables.size()));
  for (const auto points : tables) WritePositions(payload, points);

  const size_t room = std::max(std::min(maxLength, payload.Size() + kCompressionSlack), kHeaderBytes) - kHeaderBytes;
  const auto packed = Bzip2Compress(payload.View(), room);
  if (!packed) {
    LOG_ERROR("WrDefect", "bz2 fail, in = %u, out = %u", static_cast<unsigned>(payload.Size()),
              static_cast<unsigned>(room));
    return std::nullopt;
  }

  // A regular pattern can shrink so far that a reader would refuse it. Bytes behind the compressed stream are ignored.
  const size_t length = std::max<size_t>(kHeaderBytes + packed->size(), payload.Size() / kMostExpansion + 1);
  // A payload of 1000 bytes needs a block of at least 1000 / 32 + 1 = 32, for which a reader
  // accepts up to 1024. This padding can exceed `maxLength` even when the stream fitted, hence the
  // check here.
  if (length > maxLength) return std::nullopt;
  ByteWriter block;
  block.Le<uint32_t>(static_cast<uint32_t>(length))
      .U8(kBlockFormat)
      .Le<uint32_t>(static_cast<uint32_t>(payload.Size()));
  return block.Append(*packed).PadTo(length).Take();
}

}  // namespace orvex
