/*
 * Fuzzes the loading of TIFF, PNG and JPEG files with edits to five small sound ones, deep and
 * mosaic images among them.
 */
#include "tests/viewer/formats/fuzz/fuzz_file.h"

void skylarq::FuzzInput(orvex::ByteReader& input) {
  static const std::vector<orvex::Bytes> seeds = {MakeSeed("a.tif", {36}), MakeSeed("a.tif", {8}),
                                                  MakeSeed("a.tif", {24}, {.tiff = TiffCompression::Lzw}),
                                                  MakeSeed("a.png", {12, BayerCode::Rggb}), MakeSeed("a.jpg", {24})};
  LoadEdited(seeds, input);
}
