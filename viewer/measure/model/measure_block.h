#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_io.h"

namespace skylarq {

/// The versions of the measurement block, in the order they were introduced; the newest is written.
inline constexpr int kOldestBlockVersion = 1;
inline constexpr int kNewestBlockVersion = 22;
/// The version GUID, the digest and the size.
inline constexpr int kBlockFixedPart = 36;
/// The longest magnification name kept, without its NUL.
inline constexpr int kMaxBlockMagnificationName = 31;
/// Layer names are kept in 64 UTF-16 units with their NUL.
inline constexpr int kLayerNameUnits = 64;
inline constexpr int kMaxLayerName = 62;

/// One group of a layer's objects, as stored: its members by their position in the layer.
struct BlockGroup {
  std::vector<int32_t> members;
  std::string typeName;  ///< of its custom measurement type; empty for none
  QString name;
  bool memberLabels = true;
  QPoint labelOffset;
  std::vector<std::string> labelKeys;
  uint32_t textColour = 0xff;

  bool operator==(const BlockGroup&) const = default;
};

/// One layer, its object records still undecoded: each begins with its size and its kind.
struct BlockLayer {
  bool visible = true;
  QString name;
  std::vector<QByteArray> records;
  std::vector<BlockGroup> groups;

  bool operator==(const BlockLayer&) const = default;
};

/// A layer set as images keep it: its calibration and its layers. The object records inside are the objects' own;
/// this form only frames them.
struct MeasureBlock {
  int version = kNewestBlockVersion;  ///< of a block read; blocks are written in the newest
  int32_t currentIndex = -1;
  int32_t reserved = 0;  ///< kept from a block read to the next one written
  double resolution = 0;
  QString magnificationName;
  std::vector<BlockLayer> layers;

  bool operator==(const MeasureBlock&) const = default;
};

/// Why a block could not be read. Nothing is changed by a block that fails.
enum class BlockError {
  None,
  UnknownVersion,  ///< not a measurement block, or a newer one
  Damaged,         ///< cut short, or its digest, its size or a count does not fit
};

/// The text key that tells the user of a refused block.
const char* BlockErrorText(BlockError error);

struct BlockReadResult {
  MeasureBlock block;
  BlockError error = BlockError::None;
  /// Groups that named no object of their layer, dropped with the groups after them.
  bool droppedGroups = false;
};

/// The block in the newest version, digest and size filled in.
QByteArray WriteMeasureBlock(const MeasureBlock& block);
/// Reads a block of any version. Everything is bounded by the block's own size field, which must fit `bytes`; bytes
/// after it are ignored. Each object record is bounded by its own size field.
BlockReadResult ReadMeasureBlock(QByteArrayView bytes);

/// The size field of a block that starts `fixedPart` (36 bytes), for reading a block from a stream: 0 when the fixed
/// part is too short or its size is below it.
uint32_t BlockSizeOf(QByteArrayView fixedPart);

/// Recomputes the digest of a block in place over what its size field counts, for a block that was edited on purpose;
/// nothing when the size does not fit.
void SealMeasureBlock(QByteArray& block);
/// The 16 bytes that begin a block of `version`.
QByteArray BlockVersionGuid(int version);

// The group record of the newest version, as the clipboard also keeps it.
void WriteGroupRecord(orvex::ByteWriter& out, const BlockGroup& group);
/// Reads a group record of `version`; the reader fails when it runs past the end.
BlockGroup ReadGroupRecord(orvex::ByteReader& in, int version);
/// One object record framed by its leading size: empty, and the reader failed, when the size is below that of the size
/// and the kind or runs past the end.
QByteArray TakeObjectRecord(orvex::ByteReader& in);

}  // namespace skylarq
