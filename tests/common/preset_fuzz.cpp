#include "common/byte_io.h"
#include "common/crc.h"
#include "common/preset_codec.h"

using namespace orvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<PresetRecord> records;
  ParsePresetBlob({data, size}, u"", records);
  // With a matching checksum the input also reaches the conversion of records.
  ParsePresetBlob(ByteWriter().Append({data, size}).Le<uint32_t>(Crc32({data, size})).View(), u"", records);
  return 0;
}
