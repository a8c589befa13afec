#include "sdk/gige/admission.h"
#include "sdk/gige/device/frame_timing.h"
#include "sdk/gige/wire/trailer.h"
#include "sim/gige/description.h"

using namespace orvex;

namespace {

void Use(ByteSpan payload) {
  const auto record = gige::gige_unpack(payload, 1, 1);
  if (!record) return;
  std::vector<ResolutionRecord> resolutions;
  Model model = gige::DescribeModel(*record, resolutions);
  finalize_model(model, record->PixelFormats().HasHdr());
  FrameInfoExt info{};
  gige::read_trailer(info, *record, payload);
  for (const gige::Resolution& resolution : record->resolutions) {
    const gige::FrameTiming timing{*record, resolution, {.speed = 3, .lowNoise = true}};
    timing.MaxFrameRate();
    timing.MinFrameRate();
  }
}

}  // namespace

/// The input is tried as a reply, and as a list of changes to a good one, which gets far deeper.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Use({data, size});
  static const Bytes kGood = sim::NetworkDescription::Of("lens").Encode();
  Bytes changed(kGood.begin() + 4, kGood.end());
  for (ByteReader in({data, size}); in.Remaining() >= 3;) {
    const size_t at = in.Le<uint16_t>() % changed.size();
    changed[at] = in.U8();
  }
  Use(changed);
  return 0;
}
