/*
 * Fuzzes the loading of .vkf containers with edits to four sound files: two uncompressed, one
 * lossless and one JPEG.
 */
#include "tests/viewer/formats/fuzz/fuzz_file.h"

void skylarq::FuzzInput(orvex::ByteReader& input) {
  using enum ContainerCompression;
  static const std::vector<orvex::Bytes> seeds = {
      MakeSeed("a.vkf", {8}, {.container = {None}}), MakeSeed("a.vkf", {24}, {.container = {None}}),
      MakeSeed("a.vkf", {24}, {.container = {Lossless}}), MakeSeed("a.vkf", {24}, {.container = {Jpeg}})};
  LoadEdited(seeds, input);
}
