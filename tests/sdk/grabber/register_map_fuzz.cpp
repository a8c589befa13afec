#include "sdk/grabber/description_url.h"
#include "sdk/grabber/register_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace orvex;
using namespace orvex::grabber;

/// The input is read as a description, as a zipped one, and as a port that a "local:" URL reads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  { const TLXml map(text, CamFeatureTypes()); }
  std::string unzipped;
  if (unzip({data, size}, unzipped)) const TLXml map(unzipped, CamFeatureTypes());
  const TLPort read = [&](uint64_t, void* out, uint64_t* count) {
    *count = std::min<uint64_t>(*count, size);
    std::memcpy(out, data, *count);
    return S_OK;
  };
  char url[64];
  std::snprintf(url, sizeof url, "local:cam.zip;0;%zx", size);
  DescriptionFromUrl(url, read);
  DescriptionFromUrl(text.substr(0, 512), read);
  return 0;
}
