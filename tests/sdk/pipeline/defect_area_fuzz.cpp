#include <vector>

#include "sdk/base/bzip2.h"
#include "sdk/device/gps_record.h"
#include "sdk/pipeline/defects/defect_plan.h"

using namespace orvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteSpan input(data, size);
  DecodeDefectAreaTail(input);
  DecodeDefectTables(input, 1);
  if (OrvexGps gps{}; size >= kGpsRecordBytes) ParseGpsInfo(gps, input.first<kGpsRecordBytes>());

  // No fuzzer finds its way through a checksum, so the input is also tried as the payload of a sound block.
  const Bytes packed = *Bzip2Compress(input, size * 2 + 1024);
  ByteWriter area;
  area.Le<uint32_t>(static_cast<uint32_t>(packed.size() + 9)).U8('2').Le<uint32_t>(static_cast<uint32_t>(size));
  if (const auto tables = DecodeDefectTables(area.Append(packed).View(), 1)) {
    const Rect window{3, 2, 19, 11};
    Bytes frame(window.Extent().Area());
    DefectPlan(ShiftDefectTable(tables->front(), 1, -1, {32, 32}), window, 2).Apply(frame.data(), PixelFormat::Raw8);
  }
  return 0;
}
