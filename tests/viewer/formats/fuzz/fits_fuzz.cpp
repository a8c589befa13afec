#include "tests/viewer/formats/fuzz/fuzz_file.h"

// The library drops a small buffer when it gives up on a tile.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcfitsio"; }

void skylarq::FuzzInput(orvex::ByteReader& input) {
  static const std::vector<orvex::Bytes> seeds = {
      MakeSeed("a.fit", {8}), MakeSeed("a.fit", {36}),
      MakeSeed("a.fit", {13, BayerCode::Grbg}, {.fits = {.padding = ZeroPadding::High}}),
      MakeSeed("a.fit", {16}, {.fits = {FitsCompression::Rice}}),
      MakeSeed("a.fit", {24}, {.fits = {FitsCompression::Gzip}})};
  LoadEdited(seeds, input);
}
