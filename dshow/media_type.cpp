#include "dshow/media_type.h"

#include <dvdmedia.h>

#include "dshow/com_object.h"

#include <cstring>
#include <utility>

namespace orvex::dshow {

void FreeMediaType(AM_MEDIA_TYPE& type) {
  if (type.cbFormat) CoTaskMemFree(type.pbFormat);
  type.cbFormat = 0;
  type.pbFormat = nullptr;
  if (type.pUnk) type.pUnk->Release();
  type.pUnk = nullptr;
}

HRESULT CopyMediaType(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source) {
  target = source;
  if (source.cbFormat) {
    target.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source.cbFormat));
    if (!target.pbFormat) {
      target.cbFormat = 0;
      target.pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    std::memcpy(target.pbFormat, source.pbFormat, source.cbFormat);
  }
  if (target.pUnk) target.pUnk->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE* NewMediaType(const AM_MEDIA_TYPE& source) {
  auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (type && FAILED(CopyMediaType(*type, source))) {
    CoTaskMemFree(type);
    return nullptr;
  }
  return type;
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}

HRESULT BuildVideoInfo(long width, long height, int frameRate, AM_MEDIA_TYPE& type) {
  auto* info = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
  if (!info) return E_OUTOFMEMORY;
  *info = {};
  const DWORD imageSize = static_cast<DWORD>(RowStride(width) * height);
  // Hosts read the bit rate as it always came, wrapping in 32 bits for large frames.
  info->dwBitRate = static_cast<DWORD>(frameRate) * imageSize * 8;
  info->AvgTimePerFrame = 10000000 / frameRate;
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 24;
  info->bmiHeader.biCompression = BI_RGB;
  info->bmiHeader.biSizeImage = imageSize;
  type = {};
  type.majortype = MEDIATYPE_Video;
  type.subtype = MEDIASUBTYPE_RGB24;
  type.bFixedSizeSamples = TRUE;
  type.bTemporalCompression = FALSE;
  type.lSampleSize = imageSize;
  type.formattype = FORMAT_VideoInfo;
  type.cbFormat = sizeof(VIDEOINFOHEADER);
  type.pbFormat = reinterpret_cast<BYTE*>(info);
  return S_OK;
}

const BITMAPINFOHEADER& BitmapOf(const AM_MEDIA_TYPE& type) {
  if (type.formattype == FORMAT_VideoInfo2) return reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
  return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
}

HRESULT IsRgb24VideoType(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  if (type->majortype != MEDIATYPE_Video || type->subtype != MEDIASUBTYPE_RGB24 || !type->pbFormat) return E_INVALIDARG;
  if (!(type->formattype == FORMAT_VideoInfo && type->cbFormat >= sizeof(VIDEOINFOHEADER)) &&
      !(type->formattype == FORMAT_VideoInfo2 && type->cbFormat >= sizeof(VIDEOINFOHEADER2)))
    return E_INVALIDARG;
  const BITMAPINFOHEADER& bitmap = BitmapOf(*type);
  return bitmap.biCompression == BI_RGB && bitmap.biBitCount == 24 ? S_OK : E_INVALIDARG;
}

namespace {

/// Hands out copies of `Item`s with `Copy`; the list is fixed when the enumerator is made.
template <typename Interface, typename Item, typename Traits>
class Enumerator final : public ComObject<Enumerator<Interface, Item, Traits>, Interface> {
 public:
  Enumerator(IUnknown* owner, std::vector<Item> items, size_t position = 0)
      : owner_(owner), items_(std::move(items)), position_(position) {
    if (owner_) owner_->AddRef();
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, typename Traits::Out* out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG done = 0;
    while (done < count && position_ < items_.size()) {
      out[done] = Traits::Copy(items_[position_]);
      if (!out[done]) break;
      ++done;
      ++position_;
    }
    if (fetched) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    position_ += count;
    if (position_ > items_.size()) {
      position_ = items_.size();
      return S_FALSE;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(Interface** clone) override {
    if (!clone) return E_POINTER;
    std::vector<Item> copies;
    copies.reserve(items_.size());
    for (const Item& item : items_) copies.push_back(Traits::Keep(item));
    *clone = new Enumerator(owner_, std::move(copies), position_);
    return S_OK;
  }

 private:
  friend class ComObject<Enumerator, Interface>;
  ~Enumerator() {
    for (Item& item : items_) Traits::Drop(item);
    if (owner_) owner_->Release();
  }

  IUnknown* owner_;
  std::vector<Item> items_;
  size_t position_;
};

struct TypeTraits {
  using Out = AM_MEDIA_TYPE*;
  static AM_MEDIA_TYPE* Copy(const AM_MEDIA_TYPE& type) { return NewMediaType(type); }
  static AM_MEDIA_TYPE Keep(const AM_MEDIA_TYPE& type) {
    AM_MEDIA_TYPE copy{};
    CopyMediaType(copy, type);
    return copy;
  }
  static void Drop(AM_MEDIA_TYPE& type) { FreeMediaType(type); }
};

struct PinTraits {
  using Out = IPin*;
  static IPin* Copy(IPin* pin) {
    pin->AddRef();
    return pin;
  }
  static IPin* Keep(IPin* pin) { return pin; }
  static void Drop(IPin*) {}
};

}  // namespace

IEnumMediaTypes* NewMediaTypeEnumerator(std::vector<AM_MEDIA_TYPE> types) {
  return new Enumerator<IEnumMediaTypes, AM_MEDIA_TYPE, TypeTraits>(nullptr, std::move(types));
}

IEnumPins* NewPinEnumerator(IBaseFilter& filter, std::vector<IPin*> pins) {
  return new Enumerator<IEnumPins, IPin*, PinTraits>(&filter, std::move(pins));
}

}  // namespace orvex::dshow
