#pragma once

#include "sdk/base/geometry.h"
#include "sdk/base/result.h"

namespace orvex {

/// Balances an application's bitmap in place so that `area` comes out grey. The bitmap is bottom-up, blue-green-red,
/// with rows padded to four bytes, and has 16-bit samples when `bits` is above 8. S_FALSE, with nothing changed, when
/// the area is empty, lacks a colour or is grey already.
HRESULT AwbOnceBitmap(void* pixels, Size size, const Rect& area, int bits);

}  // namespace orvex
