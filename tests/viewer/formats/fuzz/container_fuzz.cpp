#include "tests/viewer/formats/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skylarq;
  using enum ContainerCompression;
  static const std::vector<orvex::Bytes> seeds = {
      MakeSeed("a.vkf", {8}, {.container = {None}}), MakeSeed("a.vkf", {24}, {.container = {None}}),
      MakeSeed("a.vkf", {24}, {.container = {Lossless}}), MakeSeed("a.vkf", {24}, {.container = {Jpeg}})};
  LoadEdited(seeds, {data, size});
  return 0;
}
