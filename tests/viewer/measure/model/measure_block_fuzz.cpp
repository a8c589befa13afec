#include <cstdlib>

#include "viewer/measure/model/layer_block.h"
#include "viewer/measure/model/measure_block.h"

// The digest is recomputed over the input, so that the fuzzer reaches the layers instead of stopping at it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skylarq;
  QByteArray block(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (size >= 16 && data[0] < kNewestBlockVersion) {
    // Let the first byte choose a version, or the fuzzer would have to guess a GUID.
    block.replace(0, 16, BlockVersionGuid(data[0] + 1));
  }
  SealMeasureBlock(block);
  const BlockReadResult read = ReadMeasureBlock(block);
  if (read.error != BlockError::None) return 0;
  // The objects' own records are read too; a set that reads writes a block that reads again.
  if (const LayerSetReadResult set = ReadLayerSetBlock(block, {0, 0, 640, 480}); set.set) {
    if (!ReadLayerSetBlock(WriteLayerSetBlock(*set.set), {0, 0, 640, 480}).set) std::abort();
  }
  // Whatever reads writes a block that reads back the same.
  const BlockReadResult again = ReadMeasureBlock(WriteMeasureBlock(read.block));
  if (again.error != BlockError::None) std::abort();
  MeasureBlock expected = read.block;
  expected.version = kNewestBlockVersion;
  if (!(again.block == expected)) std::abort();
  return 0;
}
