#include "tests/viewer/formats/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skylarq;
  static const std::vector<orvex::Bytes> seeds = {MakeSeed("a.tif", {36}), MakeSeed("a.tif", {8}),
                                                  MakeSeed("a.tif", {24}, {.tiff = TiffCompression::Lzw}),
                                                  MakeSeed("a.png", {12, BayerCode::Rggb}), MakeSeed("a.jpg", {24})};
  LoadEdited(seeds, {data, size});
  return 0;
}
