#include "sdk/core/firmware.h"

#include "sdk/base/result.h"

namespace orvex {

HRESULT DoUpdate(std::string_view, const std::filesystem::path&, OrvexProgressCallback, void*) { return E_NOTIMPL; }

HRESULT WriteFlashBlock(ICam&, const FlashBlockTarget&, std::span<const uint8_t>) { return E_NOTIMPL; }

}  // namespace orvex
