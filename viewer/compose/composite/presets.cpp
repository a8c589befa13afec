/*
 * Turns composite presets into bytes and back, for the stored setting and for preset files alike.
 * The bytes are a tag that tells the layout version, an MD5 digest of the body, and the body
 * itself. Writing uses the newest layout, while reading finds the version by its tag, checks the
 * digest and then takes the fields one after another. Nothing in the body names a field, so the
 * writer and the `Take` functions must keep to the same order and widths.
 */
#include "viewer/compose/composite/presets.h"

#include <QCryptographicHash>
#include <array>

#include "viewer/calibration/digest_file.h"

namespace skylarq {
namespace {

// Also the length of the MD5 digest, which is why the digest is cut out with this constant as both
// its position and its size.
constexpr qsizetype kTagSize = 16;
// 16 bytes of tag and 16 of digest.
constexpr qsizetype kBodyStart = 32;

using Tag = std::array<uint8_t, kTagSize>;
// Index i is the layout of version i + 1.
constexpr std::array<Tag, 3> kTags{{
    {0x24, 0x88, 0x2e, 0x52, 0x42, 0x28, 0x63, 0x4a, 0xb2, 0x19, 0x95, 0x16, 0x07, 0x88, 0x5d, 0xf9},
    {0x50, 0xad, 0xdb, 0x63, 0xa3, 0xe8, 0xbb, 0x47, 0x9c, 0x49, 0xc7, 0xe1, 0xac, 0x68, 0x87, 0x70},
    {0x9c, 0xaf, 0x1a, 0xb6, 0x7d, 0xee, 0x46, 0x4c, 0xab, 0x56, 0x85, 0x88, 0x79, 0x57, 0x90, 0xb2},
}};
// A further layout needs its own tag, an entry in `kLeastChannelBytes` and a branch in
// `TakeChannel`, together with the change to the writer.
constexpr int kNewestVersion = 3;

// The least a preset and a channel entry can take, which bounds what a count may claim.
constexpr qsizetype kLeastPresetBytes = 4 + 5 * 4 + 4;
// Indexed by version - 1: seven 4-byte fields make 28 bytes, ten make 40, and the length of an
// empty dye name brings the third layout to 44.
constexpr std::array<qsizetype, 3> kLeastChannelBytes{7 * 4, 10 * 4, 10 * 4 + 4};

// Takes 1 to 3; the 0 that `VersionOf` gives for unknown bytes must not get here, as it would
// index outside the table. The view points into static data and stays valid.
QByteArrayView TagBytes(int version) {
  const Tag& tag = kTags[static_cast<size_t>(version - 1)];
  return {reinterpret_cast<const char*>(tag.data()), kTagSize};
}

int VersionOf(QByteArrayView bytes) {
  // `first` requires that many bytes to be there, so the length is tested before the comparison.
  if (bytes.size() < kTagSize) return 0;
  for (int version = 1; version <= static_cast<int>(kTags.size()); ++version) {
    if (bytes.first(kTagSize) == TagBytes(version)) return version;
  }
  return 0;
}

std::optional<PresetChannel> TakeChannel(DigestReader& reader, int version) {
  const int values = version == 1 ? 7 : 10;
  // Zeroed because version 1 fills just the first seven: its channels come out without automatic
  // exposure and with exposure time and gain 0.
  std::array<uint32_t, 10> fields{};
  for (int i = 0; i < values; ++i) {
    const std::optional<uint32_t> value = reader.TakeUint32(false);
    if (!value) return std::nullopt;
    fields[static_cast<size_t>(i)] = *value;
  }
  // All fields are read unsigned and the signed ones converted back, so an offset of -1, stored as
  // 0xFFFFFFFF, is -1 again.
  const auto signedAt = [&](int i) { return static_cast<int32_t>(fields[static_cast<size_t>(i)]); };
  PresetChannel channel{.colour = fields[0],
                        .levels = {signedAt(1), signedAt(2), signedAt(3)},
                        .offset = {signedAt(4), signedAt(5)},
                        .background = fields[6] != 0,
                        .autoExposure = fields[7] != 0,
                        .exposureTime = fields[8],
                        .gain = fields[9]};
  if (version == 3) {
    std::optional<QString> dyeName = reader.TakeCountedUtf16(false, kMaxPresetNameUnits);
    if (!dyeName) return std::nullopt;
    channel.dyeName = std::move(*dyeName);
  }
  return channel;
}

std::optional<CompositePreset> TakePreset(DigestReader& reader, int version) {
  CompositePreset preset;
  std::optional<QString> name = reader.TakeCountedUtf16(false, kMaxPresetNameUnits);
  if (!name) return std::nullopt;
  preset.name = std::move(*name);
  std::array<int32_t, 5> globals{};
  for (int32_t& value : globals) {
    const std::optional<int32_t> read = reader.TakeInt32(false);
    if (!read) return std::nullopt;
    value = *read;
  }
  preset.levels = {globals[0], globals[1], globals[2]};
  preset.offset = {globals[3], globals[4]};
  const std::optional<uint32_t> count = reader.TakeUint32(false);
  // Checked before the loop, so a false count cannot make the vector grow. With 100 bytes left in
  // version 1, at most 100 / 28 = 3 channels fit, and a count of 4 fails the preset.
  if (!count || qsizetype{*count} > reader.Remaining() / kLeastChannelBytes[static_cast<size_t>(version - 1)]) {
    return std::nullopt;
  }
  for (uint32_t i = 0; i < *count; ++i) {
    std::optional<PresetChannel> channel = TakeChannel(reader, version);
    // One unreadable channel gives up the whole preset, so a caller never gets it with some
    // channels missing.
    if (!channel) return std::nullopt;
    preset.channels.push_back(std::move(*channel));
  }
  return preset;
}

}  // namespace

QByteArray SerializeCompositePresets(std::span<const CompositePreset> presets) {
  DigestWriter body;
  // An empty span still gives a valid result: 32 bytes in front and this count of 0 make 36, which
  // the parser accepts as loaded.
  body.PutUint32(static_cast<uint32_t>(presets.size()));
  for (const CompositePreset& preset : presets) {
    body.PutCountedUtf16(preset.name);
    for (const int value : {preset.levels.brightness, preset.levels.contrast, preset.levels.gamma, preset.offset.x(),
                            preset.offset.y()}) {
      body.PutInt32(value);
    }
    body.PutUint32(static_cast<uint32_t>(preset.channels.size()));
    for (const PresetChannel& channel : preset.channels) {
      body.PutUint32(channel.colour);
      for (const int value : {channel.levels.brightness, channel.levels.contrast, channel.levels.gamma,
                              channel.offset.x(), channel.offset.y()}) {
        body.PutInt32(value);
      }
      // Flags take four bytes like the other fields; the reader takes any value but 0 as set.
      body.PutUint32(channel.background ? 1 : 0);
      body.PutUint32(channel.autoExposure ? 1 : 0);
      body.PutUint32(channel.exposureTime);
      body.PutUint32(channel.gain);
      body.PutCountedUtf16(channel.dyeName);
    }
  }
  QByteArray bytes = body.Finish();
  bytes.chop(kDigestSize);  // the writer's own digest trails; this layout keeps it in front
  // Taken after the chop, so that it covers exactly the bytes that the parser hashes.
  const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
  return TagBytes(kNewestVersion).toByteArray() + digest + bytes;
}

ParsedPresets ParseCompositePresets(QByteArrayView bytes) {
  ParsedPresets parsed;
  const int version = VersionOf(bytes);
  // At least 36 bytes must be there, which leaves four for the preset count and makes the
  // unchecked dereference below valid.
  if (version == 0 || bytes.size() <= kBodyStart + 3) return parsed;
  const QByteArrayView body = bytes.sliced(kBodyStart);
  if (QCryptographicHash::hash(body, QCryptographicHash::Md5) != bytes.sliced(kTagSize, kTagSize)) return parsed;

  DigestReader reader(body);
  const uint32_t count = *reader.TakeUint32(false);
  parsed.status = PresetsStatus::Loaded;
  // A count beyond what the bytes could hold is damage, not a reason to reserve room for it.
  const uint32_t possible = static_cast<uint32_t>(std::min<qsizetype>(reader.Remaining() / kLeastPresetBytes, count));
  for (uint32_t i = 0; i < possible; ++i) {
    std::optional<CompositePreset> preset = TakePreset(reader, version);
    if (!preset) break;
    // Tested after the preset was read: a thirty-third that reads well shows that there is more
    // than is kept.
    if (parsed.presets.size() == kMaxCompositePresets) {
      parsed.status = PresetsStatus::Truncated;
      return parsed;
    }
    parsed.presets.push_back(std::move(*preset));
  }
  // Compared with the count as stored, not with the bounded one. A count of 5 whose third preset
  // fails gives two presets and `Damaged`; once 32 are held, a larger count means `Truncated`,
  // even if the next preset could not be read.
  if (parsed.presets.size() < count) {
    parsed.status = parsed.presets.size() == kMaxCompositePresets ? PresetsStatus::Truncated : PresetsStatus::Damaged;
  }
  return parsed;
}

ParsedPresets LoadCompositePresets() {
  const QByteArray bytes = kCompositePresets.Get();
  // A setting with nothing after the header counts as loaded and empty, where the parser would
  // refuse the same bytes.
  if (bytes.size() <= kBodyStart) return {.status = PresetsStatus::Loaded};
  return ParseCompositePresets(bytes);
}

PresetsStored StoreCompositePresets(std::span<const CompositePreset> presets) {
  // A setting written by a later version, or damaged, gives fewer presets than it holds: the rest would be lost.
  return ReplaceStoredPresets(
      kCompositePresets, SerializeCompositePresets(presets),
      [](const QByteArray& bytes) {
        // The same length rule as in `LoadCompositePresets`, so an empty setting does not pass for
        // an unreadable one. Refused, damaged and truncated contents all give false.
        return bytes.size() <= kBodyStart || ParseCompositePresets(bytes).status == PresetsStatus::Loaded;
      },
      QStringLiteral(".ccp"));
}

ParsedPresets ReadPresetFile(const QString& path) {
  const std::optional<QByteArray> bytes = ReadWholeFile(path);
  if (!bytes) return {};
  // Unlike the setting, a file too short to hold a body is refused.
  return ParseCompositePresets(*bytes);
}

bool WritePresetFile(const QString& path, std::span<const CompositePreset> presets) {
  return WriteFileAtomically(path, SerializeCompositePresets(presets));
}

}  // namespace skylarq
