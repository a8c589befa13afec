#pragma once

// The one sample format of the filter, 24-bit RGB video with bottom-up rows, and the helpers around media types.

#include <dshow.h>

#include <vector>

namespace orvex::dshow {

/// Bytes of one row of 24-bit pixels, padded to 4.
constexpr long RowStride(long width) { return (width * 3 + 3) & ~3L; }

void FreeMediaType(AM_MEDIA_TYPE& type);
HRESULT CopyMediaType(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source);
/// A copy on the task allocator, as COM callers free it; null when memory is short.
AM_MEDIA_TYPE* NewMediaType(const AM_MEDIA_TYPE& source);
void DeleteMediaType(AM_MEDIA_TYPE* type);

/// Fills `type` for frames of that size at that rate.
HRESULT BuildVideoInfo(long width, long height, int frameRate, AM_MEDIA_TYPE& type);
/// S_OK for 24-bit uncompressed RGB video, E_INVALIDARG for anything else.
HRESULT IsRgb24VideoType(const AM_MEDIA_TYPE* type);
/// The bitmap header of a type that `IsRgb24VideoType` accepted.
const BITMAPINFOHEADER& BitmapOf(const AM_MEDIA_TYPE& type);

/// An enumerator over a fixed list, for pins and media types.
IEnumMediaTypes* NewMediaTypeEnumerator(std::vector<AM_MEDIA_TYPE> types);
IEnumPins* NewPinEnumerator(IBaseFilter& filter, std::vector<IPin*> pins);

}  // namespace orvex::dshow
