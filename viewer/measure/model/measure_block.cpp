#include "viewer/measure/model/measure_block.h"

#include <QCryptographicHash>
#include <QUuid>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "viewer/base/qt_bytes.h"

namespace skylarq {
namespace {

using orvex::ByteReader;
using orvex::ByteWriter;

constexpr int kGuidSize = 16;
constexpr int kDigestAt = 16;
constexpr int kSizeAt = 32;
constexpr int kDigestSize = 16;
/// The size and the kind that begin every object record.
constexpr uint32_t kMinObjectRecord = 8;
/// The least a layer record takes, so that a count can be checked against what is left.
constexpr size_t kMinLayerRecord = 8;
constexpr size_t kMinGroupRecord = 5;
constexpr size_t kNarrowLayerName = 64;
constexpr size_t kFirstVersionReserved = 212;

// The version that each GUID names is its position plus one.
constexpr std::array<const char*, kNewestBlockVersion> kVersionGuids{
    "{A5A25390-C89A-4756-A9CE-03A8F42B2E6A}", "{26263E8A-F615-4F65-8768-C7D7DA92E908}",
    "{DC6D964B-6E6C-450C-88B6-A93C52442948}", "{10A469D3-3742-4739-956A-0E2D8A5553BA}",
    "{2EA102E1-6BCF-4FAE-90A7-7208805EADE6}", "{191A6C78-EA07-4FEA-9B79-B63D9B097990}",
    "{DF762651-9B6E-44C8-A79B-86AA8B9070B2}", "{874F227C-B2B4-4B30-8CB6-BCCC35B73436}",
    "{42EF2147-9322-47C3-8CAF-3CE4E2B8A49E}", "{A3601C06-86DA-4057-B0E1-BD6465FC6AB6}",
    "{B5B72D78-EFCB-47EF-906D-0BE7E95194B5}", "{89501F7B-954E-4DB5-8E54-C404083800BA}",
    "{ED884ABD-5B65-4B3F-A5A7-E2CFA0EB8141}", "{0FEF1BE0-1295-41F7-9CC4-3DB19AD301AA}",
    "{B026CA70-2B05-4D06-8952-6571FBA2771C}", "{6153AA44-4835-4A40-9293-8707409E7DC6}",
    "{3C571422-04C9-47A3-BE02-7D70FE79E473}", "{AA633A7D-96C5-4E44-BF47-DFB6FDC28244}",
    "{431030FF-6846-48CE-83DE-C420F6661988}", "{25190959-DD05-4487-AEDC-F025F9B6A48F}",
    "{849FDD05-2A73-4886-BE91-855AA276F57A}", "{6008003E-DA21-4EAF-9DCC-39B7999DF0F1}",
};

// Versions from which fields exist.
constexpr int kWithResolution = 5;
constexpr int kWithWideLayerName = 3;
constexpr int kWithGroups = 9;
constexpr int kWithGroupName = 10;
constexpr int kWithGroupLabel = 20;
constexpr int kWithGroupColour = 21;
constexpr int kWithMagnificationName = 22;

/// The GUID as stored: three little-endian groups, then eight bytes.
QByteArray GuidBytes(const char* text) {
  const QUuid id = QUuid::fromString(QLatin1StringView(text));
  ByteWriter out;
  out.Le<uint32_t>(id.data1).Le<uint16_t>(id.data2).Le<uint16_t>(id.data3);
  out.Append({id.data4, sizeof id.data4});
  return ToByteArray(out.View());
}

int VersionOf(QByteArrayView guid) {
  static const auto guids = [] {
    std::array<QByteArray, kNewestBlockVersion> all;
    for (size_t i = 0; i < all.size(); ++i) all[i] = GuidBytes(kVersionGuids[i]);
    return all;
  }();
  for (size_t i = 0; i < guids.size(); ++i) {
    if (guid == guids[i]) return static_cast<int>(i) + 1;
  }
  return 0;
}

QByteArray Digest(QByteArrayView block) {
  QCryptographicHash hash(QCryptographicHash::Md5);
  hash.addData(block.sliced(kSizeAt, 4));
  hash.addData(block.sliced(kBlockFixedPart));
  return hash.result();
}

std::u16string Utf16Of(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

QString Utf16Units(ByteReader& in, size_t units) {
  const orvex::ByteSpan field = in.Take(units * 2);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(field.data()), std::ssize(field) / 2);
}

/// A count that the rest of the block could hold, each item taking at least `least` bytes; else the reader fails.
size_t CheckedCount(ByteReader& in, int32_t count, size_t least) {
  if (count < 0 || static_cast<size_t>(count) > in.Remaining() / least) {
    in.Fail();
    return 0;
  }
  return static_cast<size_t>(count);
}

void WriteLayer(ByteWriter& out, const BlockLayer& layer) {
  out.Le<int32_t>(static_cast<int32_t>(layer.records.size())).Le<int32_t>(layer.visible ? 1 : 0);
  out.Utf16Text(Utf16Of(layer.name.left(kLayerNameUnits - 1)), kLayerNameUnits);
  for (const QByteArray& record : layer.records) out.Append(SpanOf(record));
  out.Le<int32_t>(static_cast<int32_t>(layer.groups.size()));
  for (const BlockGroup& group : layer.groups) WriteGroupRecord(out, group);
}

/// Reads one layer record; groups that name no object of the layer are dropped with those after them.
BlockLayer ReadLayer(ByteReader& in, int version, bool& droppedGroups) {
  BlockLayer layer;
  const int32_t objectCount = in.Le<int32_t>();
  layer.visible = in.Le<int32_t>() != 0;
  if (version < kWithWideLayerName) {
    // Older versions kept the name in the system's narrow code page, which is Latin-1 here.
    // The last byte is always taken as the terminator.
    layer.name = QString::fromLatin1(in.Text(kNarrowLayerName)).left(kNarrowLayerName - 1);
    if (version == kOldestBlockVersion) in.Skip(kFirstVersionReserved);
  } else {
    layer.name = QString::fromStdU16String(in.Utf16Text(kLayerNameUnits)).left(kLayerNameUnits - 1);
  }
  const size_t objects = CheckedCount(in, objectCount, kMinObjectRecord);
  for (size_t i = 0; i < objects && in.Ok(); ++i) layer.records.push_back(TakeObjectRecord(in));
  if (version < kWithGroups) return layer;
  const size_t groups = CheckedCount(in, in.Le<int32_t>(), kMinGroupRecord);
  bool dropping = false;
  for (size_t i = 0; i < groups && in.Ok(); ++i) {
    BlockGroup group = ReadGroupRecord(in, version);
    const bool named = std::ranges::all_of(
        group.members, [&](int32_t member) { return member >= 0 && static_cast<size_t>(member) < objects; });
    dropping = dropping || !named;
    if (!dropping && !group.members.empty()) layer.groups.push_back(std::move(group));
  }
  droppedGroups = droppedGroups || dropping;
  return layer;
}

}  // namespace

QByteArray BlockVersionGuid(int version) {
  return version >= kOldestBlockVersion && version <= kNewestBlockVersion ? GuidBytes(kVersionGuids[version - 1])
                                                                          : QByteArray();
}

const char* BlockErrorText(BlockError error) {
  switch (error) {
    case BlockError::None: return "";
    case BlockError::UnknownVersion: return "ids_errorfile";
    case BlockError::Damaged: return "ids_errordata";
  }
  return "";
}

void WriteGroupRecord(ByteWriter& out, const BlockGroup& group) {
  out.Le<int32_t>(static_cast<int32_t>(group.members.size()));
  for (int32_t member : group.members) out.Le<int32_t>(member);
  // The lengths are kept in one byte each.
  constexpr int kMaxLength = std::numeric_limits<uint8_t>::max();
  const std::string type = group.typeName.substr(0, kMaxLength);
  out.U8(static_cast<uint8_t>(type.size())).Append(orvex::AsBytes(type));
  const QString name = group.name.left(kMaxLength);
  out.U8(static_cast<uint8_t>(name.size()));
  for (char16_t unit : Utf16Of(name)) out.Le<uint16_t>(unit);
  out.U8(group.memberLabels ? 1 : 0).Le<int32_t>(group.labelOffset.x()).Le<int32_t>(group.labelOffset.y());
  const size_t keys = std::min<size_t>(group.labelKeys.size(), kMaxLength);
  out.U8(static_cast<uint8_t>(keys));
  for (size_t i = 0; i < keys; ++i) {
    const std::string key = group.labelKeys[i].substr(0, kMaxLength);
    out.U8(static_cast<uint8_t>(key.size())).Append(orvex::AsBytes(key));
  }
  out.Le<uint32_t>(group.textColour);
}

BlockGroup ReadGroupRecord(ByteReader& in, int version) {
  BlockGroup group;
  const size_t members = CheckedCount(in, in.Le<int32_t>(), sizeof(int32_t));
  for (size_t i = 0; i < members && in.Ok(); ++i) group.members.push_back(in.Le<int32_t>());
  group.typeName = std::string(orvex::AsText(in.Take(in.U8())));
  if (version >= kWithGroupName) group.name = Utf16Units(in, in.U8());
  if (version >= kWithGroupLabel) {
    group.memberLabels = in.U8() != 0;
    const int32_t x = in.Le<int32_t>();
    group.labelOffset = {x, in.Le<int32_t>()};
    const uint8_t keys = in.U8();
    for (int i = 0; i < keys && in.Ok(); ++i) {
      std::string key(orvex::AsText(in.Take(in.U8())));
      // Keys of scripts that are not defined show nothing, and are kept for when they are.
      if (!key.empty()) group.labelKeys.push_back(std::move(key));
    }
  }
  if (version >= kWithGroupColour) group.textColour = in.Le<uint32_t>();
  return group;
}

QByteArray TakeObjectRecord(ByteReader& in) {
  if (in.Remaining() < kMinObjectRecord) {
    in.Fail();
    return {};
  }
  const orvex::ByteSpan rest = in.Rest();
  const uint32_t size = orvex::LoadLe<uint32_t>(rest.data());
  if (size < kMinObjectRecord || size > rest.size()) {
    in.Fail();
    return {};
  }
  in.Seek(in.Position() - rest.size() + size);
  return ToByteArray(rest.first(size));
}

uint32_t BlockSizeOf(QByteArrayView fixedPart) {
  if (fixedPart.size() < kBlockFixedPart) return 0;
  const uint32_t size = orvex::LoadLe<uint32_t>(fixedPart.data() + kSizeAt);
  return size < kBlockFixedPart ? 0 : size;
}

void SealMeasureBlock(QByteArray& block) {
  const uint32_t size = BlockSizeOf(block);
  if (size == 0 || size > static_cast<size_t>(block.size())) return;
  const QByteArray digest = Digest(QByteArrayView(block).first(size));
  std::memcpy(block.data() + kDigestAt, digest.constData(), kDigestSize);
}

QByteArray WriteMeasureBlock(const MeasureBlock& block) {
  ByteWriter out;
  out.Append(SpanOf(GuidBytes(kVersionGuids[kNewestBlockVersion - 1]))).Zeros(kDigestSize).Le<uint32_t>(0);
  out.Le<int32_t>(static_cast<int32_t>(block.layers.size()))
      .Le<int32_t>(block.layers.empty() ? -1 : block.currentIndex)
      .Le<int32_t>(block.reserved)
      .Le<double>(block.resolution);
  const QString name = block.magnificationName.left(kMaxBlockMagnificationName);
  out.U8(static_cast<uint8_t>(name.size() + 1));
  for (char16_t unit : Utf16Of(name)) out.Le<uint16_t>(unit);
  out.Le<uint16_t>(0);
  for (const BlockLayer& layer : block.layers) WriteLayer(out, layer);
  QByteArray bytes = ToByteArray(out.View());
  orvex::StoreLe<uint32_t>(bytes.data() + kSizeAt, static_cast<uint32_t>(bytes.size()));
  SealMeasureBlock(bytes);
  return bytes;
}

BlockReadResult ReadMeasureBlock(QByteArrayView bytes) {
  BlockReadResult result;
  const auto fail = [&result](BlockError error) {
    result = {.error = error};
    return result;
  };
  // Shorter than its GUID, a block was cut short, as an empty file or one that a full disk broke off is: no kind of
  // block, newer or older, is so short.
  if (bytes.size() < kGuidSize) return fail(BlockError::Damaged);
  const int version = VersionOf(bytes.first(kGuidSize));
  if (version == 0) return fail(BlockError::UnknownVersion);
  const uint32_t size = BlockSizeOf(bytes);
  if (size == 0 || size > static_cast<size_t>(bytes.size())) return fail(BlockError::Damaged);
  const QByteArrayView block = bytes.first(size);
  if (Digest(block) != block.sliced(kDigestAt, kDigestSize)) return fail(BlockError::Damaged);

  MeasureBlock& read = result.block;
  read.version = version;
  ByteReader in(SpanOf(block));
  in.Seek(kBlockFixedPart);
  const int32_t layerCount = in.Le<int32_t>();
  read.currentIndex = in.Le<int32_t>();
  if (read.currentIndex < -1) return fail(BlockError::Damaged);
  read.reserved = in.Le<int32_t>();
  if (version >= kWithResolution) {
    // A resolution that is no number of pixels per metre leaves the picture uncalibrated.
    const double resolution = in.Le<double>();
    read.resolution = std::isfinite(resolution) && resolution > 0 ? resolution : 0;
  }
  if (version >= kWithMagnificationName) {
    const uint8_t units = in.U8();
    if (units <= 1) {
      in.Skip(2);
    } else {
      QString name = Utf16Units(in, units);
      if (const qsizetype end = name.indexOf(QChar(0)); end >= 0) name.truncate(end);
      read.magnificationName = name.left(kMaxBlockMagnificationName);
    }
  }
  const size_t layers = CheckedCount(in, layerCount, kMinLayerRecord);
  for (size_t i = 0; i < layers && in.Ok(); ++i) read.layers.push_back(ReadLayer(in, version, result.droppedGroups));
  if (!in.Ok()) return fail(BlockError::Damaged);
  if (read.currentIndex >= std::ssize(read.layers)) read.currentIndex = -1;
  return result;
}

}  // namespace skylarq
