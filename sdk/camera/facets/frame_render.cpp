// The pipeline run by a front end's own threads, into its own memory.
#include "sdk/camera/facets.h"

namespace orvex {

HRESULT FrameRenderFacet::StartRendering(OrvexEventCallback event, void* context) {
  return camera_.stream.StartRendering({.plain = event, .context = context});
}

HRESULT FrameRenderFacet::Render(void* image, size_t bytes, int bits, OrvexFrameInfoExt* info) {
  return camera_.stream.Render(image, bytes, bits, info);
}

}  // namespace orvex
