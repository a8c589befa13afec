/*
 * Turns lists of presets into a checksummed block of bytes and back. Reading is driven by a table
 * of layouts: the tag at the front selects an entry, which tells how long the owner's name and a
 * record are and where each stretch of old bytes belongs today. Writing uses the table's last
 * entry, so a new layout has to be appended at the end. The file functions wrap the block
 * functions and translate file errors into preset statuses.
 */
#include "common/preset_codec.h"

#include <algorithm>
#include <array>

#include "common/byte_io.h"
#include "common/crc.h"
#include "common/file_io.h"

namespace orvex {
namespace {

using FormatTag = std::array<uint8_t, 16>;
using RecordBytes = std::array<uint8_t, sizeof(PresetRecord)>;

// The checksum is the last four bytes and covers all that precedes it, tag and owner included.
constexpr size_t kCrcSize = 4;
constexpr size_t kShortHeadUnits = 32;
constexpr size_t kHeadUnits = kMaxPresetOwnerLength + 1;
// 64 MiB, or 67,108,864 bytes.
constexpr size_t kMaxFileSize = 64 << 20;
constexpr uint16_t kMaxDamping = 1000;

/// The bytes of the GUID {a-b-c-d}, of which the first three groups are little-endian.
constexpr FormatTag Tag(uint32_t a, uint16_t b, uint16_t c, uint64_t d) {
  // The shifts lay `a`, `b` and `c` out lowest byte first, so an `a` of 0x01020304 is stored as 04
  // 03 02 01. `d` is swapped to be stored highest byte first, as it is written.
  const uint64_t first = a | uint64_t{b} << 32 | uint64_t{c} << 48;
  return std::bit_cast<FormatTag>(std::array{first, ByteSwap(d)});
}

/// The bytes `first` to `last` of an old record, and where they lie today.
struct Move {
  // Both ends are inclusive. The defaults give a length of 0 + 1 - 1 = 0, so entries left out of a
  // layout's `moves` copy nothing.
  uint16_t first = 1;
  uint16_t last = 0;
  uint16_t to = 0;
};

/// The settings that a layout lacks or never filled in.
enum class Lacks { Nothing, AeTuning, AeTuningAndLimits };

struct Layout {
  FormatTag tag;
  // Counted in UTF-16 units: 32 take 64 bytes, 64 take 128.
  size_t headUnits;
  // The stored size, which may exceed the last byte moved, because old records end in padding.
  size_t recordSize;
  Lacks lacks;
  // Bytes between two moves are dropped. With {376, 380, 448} and {384, 387, 456}, the old bytes
  // 381 to 383 vanish and today's 453 to 455 stay zero.
  std::array<Move, 3> moves;
};

// clang-format off
constexpr Layout kLayouts[] = {
    {Tag(0x46DF005E, 0x5A10, 0x496D, 0xA8DB'3D6EDC00742D), kShortHeadUnits, 376, Lacks::AeTuningAndLimits,
     {{{0, 367, 0}, {368, 370, 448}}}},
    {Tag(0xB510FC6A, 0xD235, 0x45E2, 0x85E4'E5E5EB397F15), kShortHeadUnits, 384, Lacks::AeTuningAndLimits,
     {{{0, 375, 0}, {376, 378, 448}}}},
    {Tag(0xF3EA2626, 0x2CA5, 0x4100, 0x88B4'05339ACA7D57), kShortHeadUnits, 392, Lacks::AeTuningAndLimits,
     {{{0, 375, 0}, {376, 380, 448}, {384, 387, 456}}}},
    {Tag(0xDAA4FF31, 0xF63F, 0x4BD8, 0x803F'0ADDB3091416), kShortHeadUnits, 400, Lacks::AeTuningAndLimits,
     {{{0, 375, 0}, {376, 380, 448}, {384, 395, 456}}}},
    {Tag(0x33A78603, 0x4F01, 0x4753, 0x8CFF'7982B793B1AF), kShortHeadUnits, 400, Lacks::AeTuningAndLimits,
     {{{0, 375, 0}, {376, 380, 448}, {382, 395, 454}}}},
    {Tag(0x7B7DF5C5, 0xD0F3, 0x4E55, 0xBB74'B8AD97EEB288), kShortHeadUnits, 416, Lacks::AeTuningAndLimits,
     {{{0, 391, 0}, {392, 396, 448}, {398, 411, 454}}}},
    {Tag(0xAE84A8CD, 0x517A, 0x4012, 0x8512'80E7CAA43225), kShortHeadUnits, 432, Lacks::AeTuning,
     {{{0, 399, 0}, {400, 427, 448}}}},
    {Tag(0x958DEC2A, 0x2D7C, 0x4D85, 0xB4B5'B701CBC1455D), kShortHeadUnits, 440, Lacks::AeTuning,
     {{{0, 407, 0}, {408, 435, 448}}}},
    {Tag(0xFFADEB38, 0x63A4, 0x4D38, 0x8914'1DBD469D32CB), kShortHeadUnits, 456, Lacks::AeTuning,
     {{{0, 423, 0}, {424, 451, 448}}}},
    {Tag(0xE921124D, 0xDB59, 0x4BF4, 0x8073'3B8345AF0156), kShortHeadUnits, 464, Lacks::AeTuning,
     {{{0, 423, 0}, {424, 451, 448}, {457, 457, 481}}}},
    {Tag(0x475E4FBF, 0x291B, 0x451C, 0x8AF3'BC4F26ADAFA8), kShortHeadUnits, 464, Lacks::Nothing, {{{0, 463, 0}}}},
    {Tag(0xC64206B8, 0x1DE1, 0x4B4E, 0x9A24'28D5F735C04B), kShortHeadUnits, 472, Lacks::Nothing, {{{0, 471, 0}}}},
    {Tag(0xE62EB917, 0x504C, 0x4A6F, 0xB923'C1226CCD0658), kShortHeadUnits, 472, Lacks::Nothing, {{{0, 471, 0}}}},
    {Tag(0x261CEAF3, 0x0D57, 0x4E15, 0xABA1'838B13719CD1), kHeadUnits, 488, Lacks::Nothing,
     {{{0, 423, 0}, {424, 466, 448}, {468, 474, 492}}}},
    {Tag(0x9288A062, 0x4C7B, 0x4307, 0xAEC1'5056488AEA8C), kHeadUnits, 520, Lacks::Nothing, {{{0, 519, 0}}}},
};
// clang-format on

constexpr const Layout& kNewest = kLayouts[std::size(kLayouts) - 1];

// Returns null for an unknown tag. One that is not 16 bytes long matches nothing, since the
// comparison includes the length.
const Layout* FindLayout(ByteSpan tag) {
  const auto* found = std::ranges::find_if(kLayouts, [&](const Layout& l) { return std::ranges::equal(l.tag, tag); });
  return found == std::end(kLayouts) ? nullptr : found;
}

void FillInWhatItLacks(PresetRecord& record, Lacks lacks) {
  if (lacks == Lacks::Nothing) return;
  // Also overwrites stored bytes: the 456-byte layout moves everything up to byte 423, which
  // includes these fields, but its values there do not count.
  record.settings.aePolicy = 1;
  record.settings.aeThreshold = 5;
  record.settings.aeThldTrigger = 5;
  if (lacks == Lacks::AeTuning) return;
  // No move of the layouts concerned reaches these three fields, at bytes 453, 468 and 472, so
  // they would otherwise stay zero.
  record.binning = 1;
  record.aeMaxTime = 350'000;
  record.aeMaxGain = 500;
}

// `stored` must hold a full record of `layout`. Bytes that no move fills are zero in the result.
PresetRecord Convert(ByteSpan stored, const Layout& layout) {
  RecordBytes bytes{};
  for (const Move& move : layout.moves) {
    // In the last 464-byte layout that needs moves, {457, 457, 481} copies 457 + 1 - 457 = 1 byte,
    // which lands in `denoise`.
    std::ranges::copy(stored.subspan(move.first, move.last + 1 - move.first), bytes.begin() + move.to);
  }
  auto record = std::bit_cast<PresetRecord>(bytes);
  // A stored name may fill all 128 units; this guarantees a terminator for readers of the raw
  // array.
  record.name.back() = 0;
  FillInWhatItLacks(record, layout.lacks);
  // Compares addresses, so `layout` must be an element of the table and not a copy. Appending a
  // layout moves this check on to the new one.
  if (&layout == &kNewest) {
    // An excessive value is reset, not clamped: 1001 becomes 0, while 1000 stays.
    if (record.settings.expoTimeDamp > kMaxDamping) record.settings.expoTimeDamp = 0;
    if (record.settings.expoGainDamp > kMaxDamping) record.settings.expoGainDamp = 0;
  }
  return record;
}

/// Removes the first of `marks` that `name` ends with, unless nothing would be left.
std::u16string_view Without(std::u16string_view name, std::initializer_list<std::u16string_view> marks) {
  for (const std::u16string_view mark : marks) {
    // Removes one mark at most. The strict comparison keeps a name that consists of nothing but
    // the mark.
    if (name.size() > mark.size() && name.ends_with(mark)) return name.substr(0, name.size() - mark.size());
  }
  return name;
}

}  // namespace

PresetStatus ComparePresetOwner(std::u16string_view head, std::u16string_view owner) {
  if (head == owner) return PresetStatus::Ok;
  // The white balance mark stands last, so it has to go before the USB suffix can be found at the
  // end.
  head = Without(head, {kRgbOwnerMark});
  owner = Without(owner, {kRgbOwnerMark});
  if (head == owner) return PresetStatus::OtherWhiteBalance;
  // "X(USB3.0)@WBRGB" against "X(USB2.0)" ends here with "X" on both sides and gives
  // OtherUsbVariant; the difference in white balance is then not reported.
  const auto product = [](std::u16string_view name) { return Without(name, {u"(USB3.0)", u"(USB2.0)"}); };
  return product(head) == product(owner) ? PresetStatus::OtherUsbVariant : PresetStatus::OtherModel;
}

std::vector<uint8_t> make_preset_blob(std::span<const PresetRecord> records, std::u16string_view owner) {
  ByteWriter blob;
  blob.Append(kNewest.tag).Utf16Text(owner, kNewest.headUnits);
  for (const PresetRecord& record : records) blob.Append(std::bit_cast<RecordBytes>(record));
  // The checksum is computed before the call appends it, so it does not cover itself.
  blob.Le<uint32_t>(Crc32(blob.View()));
  return blob.Take();
}

PresetStatus ParsePresetBlob(std::span<const uint8_t> blob, std::u16string_view owner,
                             std::vector<PresetRecord>& records) {
  // Without this the subtraction below would wrap around for fewer than four bytes.
  if (blob.size() < kCrcSize) return PresetStatus::BadFormat;
  const ByteSpan content = blob.first(blob.size() - kCrcSize);
  ByteReader reader(content);
  const Layout* layout = FindLayout(reader.Take(sizeof(FormatTag)));
  if (!layout) return PresetStatus::BadFormat;
  const std::u16string head = reader.Utf16Text(layout->headUnits);
  if (!reader.Ok()) return PresetStatus::BadFormat;

  // Comes before the checksum, so a damaged block of another model is reported as the other
  // model's.
  if (const PresetStatus status = ComparePresetOwner(head, owner); status != PresetStatus::Ok) return status;
  // Only whole records are accepted. None at all is valid and yields an empty list.
  if (reader.Remaining() % layout->recordSize != 0) return PresetStatus::BadFormat;
  if (Crc32(content) != LoadLe<uint32_t>(&blob[content.size()])) return PresetStatus::BadFormat;

  // The caller's list is touched only now that every check has passed.
  records.clear();
  while (reader.Remaining() > 0) records.push_back(Convert(reader.Take(layout->recordSize), *layout));
  return PresetStatus::Ok;
}

PresetStatus PresetImportFile(const std::filesystem::path& file, std::u16string_view owner,
                              std::vector<PresetRecord>& records) {
  Bytes blob;
  if (const std::error_code error = ReadWholeFile(file, blob, kMaxFileSize)) {
    // A file beyond the limit counts as one that is not a preset file; all other read errors share
    // one status.
    return error == std::errc::file_too_large ? PresetStatus::BadFormat : PresetStatus::CannotOpen;
  }
  return ParsePresetBlob(blob, owner, records);
}

PresetStatus PresetExportFile(const std::filesystem::path& file, std::u16string_view owner,
                              std::span<const PresetRecord> records) {
  // An error code converts to true when it holds an error, so the first branch is the failure,
  // whichever step of the write caused it.
  return WriteFileAtomically(file, make_preset_blob(records, owner)) ? PresetStatus::CannotOpen : PresetStatus::Ok;
}

}  // namespace orvex
