// Regions of interest and hardware binning.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "sdk/base/log.h"
#include "sdk/camera/base_impl.h"
#include "sdk/camera/geometry_control.h"
#include "sdk/camera/stored_settings.h"
#include "sdk/device/multi_roi.h"

namespace orvex {
namespace {

/// The region in the application's row order, null for the whole frame; nothing when it is refused.
std::optional<Rect> CheckRoi(Size frame, unsigned x, unsigned y, unsigned width, unsigned height) {
  const auto refuse = [&](const char* reason) {
    LOG_DEBUG("put_Roi", "%u, %u, %u, %u, %s", x, y, width, height, reason);
    return std::nullopt;
  };
  // An odd edge would change the order of the mosaic's colours.
  if ((x | y | width | height) & 1) return refuse("odd number");
  // With this settled, a zero width implies a zero height, so the next test need not look at the
  // height.
  if ((width == 0) != (height == 0)) return refuse("bad width or height");
  // A null rectangle is a valid answer, the whole frame, and differs from the empty optional that
  // means refused.
  if ((x | y | width) == 0) return Rect{};

  const std::optional<Rect> region = WindowInside(frame, x, y, width, height, kSmallestWindowSide);
  if (!region) return refuse("overflow");
  // A region that covers the whole frame is stored as null, so both ways of asking for it lead to
  // the same state.
  return *region == Rect::FromSize(frame) ? Rect{} : *region;
}

std::optional<Rect> CheckOneOfMany(Size frame, unsigned index, unsigned x, unsigned y, unsigned width,
                                   unsigned height) {
  // The smallest side is 1 here, and odd edges are accepted, so the rules are looser than those of
  // `CheckRoi`. The reason worked out below serves just the log; the region alone decides.
  const std::optional<Rect> region = WindowInside(frame, x, y, width, height, 1);
  const char* reason = "";
  if (width == 0 || height == 0) {
    reason = ", bad width or height";
  } else if (!region) {
    // The sum needs 64 bits: x = 4294967295 with width 2 would wrap around to 1 and look as if it
    // fitted. When the width fits, the height must be what failed.
    reason = int64_t{x} + width > frame.width ? ", width overflow" : ", height overflow";
  }
  LOG_DEBUG("put_RoiN", "%u = [%u, %u, %u, %u]%s", index, x, y, width, height, reason);
  return region;
}

/// Stores a new window while the stream stands still. The calibration tables were made for the old one.
HRESULT ChangeWindow(CameraCore& camera, const std::function<void()>& store) {
  // The new window is stored first, and then what was derived from the old one is dropped: the
  // calibrations when the stream is started, otherwise just the precise fit. The callback has no
  // failure of its own, so an error comes from `Restart`.
  return camera.stream.Restart([&] {
    store();
    if (camera.stream.IsStarted()) {
      camera.pipeline.ResetCalibrations();
    } else {
      camera.pipeline.ForgetPreciseFit();
    }
    return S_OK;
  });
}

HRESULT ListEntry(const std::vector<const char*>& list, unsigned index, const char** entry) {
  // An empty list means that the device lacks the feature, which callers can tell from an index
  // past the end. What is handed out is the pointer and not a copy, so the text must outlive the
  // call.
  if (list.empty()) return E_NOTIMPL;
  return index < list.size() ? WriteRequired(entry, list[index]) : E_INVALIDARG;
}

// A device may have binning values but no methods; an empty text then stands in for the missing
// entry.
const char* EntryOrEmpty(const std::vector<const char*>& list, size_t index) {
  return index < list.size() ? list[index] : "";
}

/// The index that a text of `put_Binning` names: null keeps the current one, and an empty text is the first.
std::optional<uint8_t> ChooseEntry(const std::vector<const char*>& list, const char* text, uint8_t current) {
  if (!text) return current;
  if (*text == '\0') return 0;
  // The `string_view` makes the search compare characters. With a plain pointer it would compare
  // addresses and miss equal texts.
  const auto found = std::ranges::find(list, std::string_view(text));
  if (found != list.end()) return static_cast<uint8_t>(found - list.begin());
  LOG_DEBUG("put_Binning", "bad, %s", text);
  return std::nullopt;
}

}  // namespace

// Two row orders meet here: `region` is in the application's order and goes to the stored
// settings, `window` is in the device's order. Mixing them up would shift the region on a camera
// that delivers its rows upside down.
HRESULT BaseImpl::put_Roi(unsigned x, unsigned y, unsigned width, unsigned height) {
  const Size frame = camera_.stream.VideoSize();
  const std::optional<Rect> region = CheckRoi(frame, x, y, width, height);
  if (!region) return E_INVALIDARG;
  LOG_DEBUG("put_Roi", "%u, %u, %u, %u", x, y, width, height);
  // Tested before anything is changed, so a call from the wrong thread leaves the camera as it
  // was.
  RETURN_IF_FAILED(camera_.stream.CheckWrongThread());

  const Rect window = region->IsNull() ? Rect{} : camera_.MirrorIfUpsideDown(*region, frame);
  const Rect current = device_->RequestedRoi();
  // The device may hold the whole frame as null or as an explicit rectangle. Both count as
  // unchanged, which spares the stream a restart.
  if (window == current || (window.IsNull() && current == Rect::FromSize(frame))) {
    LOG_DEBUG("put_Roi", "sfalse");
    return S_FALSE;
  }

  // Used for the change and for the way back, so device and stored settings are replaced together
  // in both cases.
  const auto use = [&](const Rect& deviceWindow, const Rect& stored) {
    return ChangeWindow(camera_, [&] {
      device_->SetRoi(deviceWindow, device_->bAdjustRoi(deviceWindow));
      StoreRoi(camera_, stored);
    });
  };
  // The caller gets the error of the failed change; the result of going back is not reported.
  if (const HRESULT changed = use(window, *region); FAILED(changed)) {
    // The camera may have kept its window, whose frames would not fit the new one: both go back to the old.
    use(current, current.IsNull() ? Rect{} : camera_.MirrorIfUpsideDown(current, frame));
    return changed;
  }
  // A frame grabber sizes its buffers from the window, before any start.
  if (model_.IsGrabber() && !camera_.stream.IsStarted()) RETURN_IF_FAILED(device_->bUpdateRoi());
  LOG_DEBUG("put_Roi", "ok");
  return S_OK;
}

HRESULT BaseImpl::get_Roi(unsigned* x, unsigned* y, unsigned* width, unsigned* height) {
  const Size frame = camera_.stream.VideoSize();
  const Rect window = device_->RequestedRoi();
  // The application gets the real frame edges instead of the null that stands for them: a frame of
  // 1920 x 1080 reads as 0, 0, 1920, 1080.
  const Rect region = window.IsNull() ? Rect::FromSize(frame) : camera_.MirrorIfUpsideDown(window, frame);
  WriteIfWanted(x, region.left);
  WriteIfWanted(y, region.top);
  WriteIfWanted(width, region.Width());
  WriteIfWanted(height, region.Height());
  return S_OK;
}

HRESULT BaseImpl::put_RoiN(const unsigned x[], const unsigned y[], const unsigned width[], const unsigned height[],
                           unsigned count) {
  // A count of 0 needs no arrays.
  if (count > 0 && (!x || !y || !width || !height)) return E_POINTER;
  if (model_.roin == 0) {
    // A model without multiple regions still accepts none or one. None becomes the whole frame,
    // and one has to meet the stricter rules of `put_Roi`, such as even edges.
    if (count <= 1) return count == 0 ? put_Roi(0, 0, 0, 0) : put_Roi(x[0], y[0], width[0], height[0]);
    LOG_DEBUG("put_RoiN", "notimpl");
    return E_NOTIMPL;
  }
  LOG_DEBUG("put_RoiN", "Num = %u", count);
  if (count > model_.roin) {
    LOG_DEBUG("put_RoiN", "num too big, %u > %hu", count, model_.roin);
    return E_INVALIDARG;
  }

  const Size frame = camera_.stream.VideoSize();
  std::vector<Rect> windows;
  for (unsigned i = 0; i < count; ++i) {
    const std::optional<Rect> region = CheckOneOfMany(frame, i, x[i], y[i], width[i], height[i]);
    // One bad region refuses the whole set. Nothing has been changed yet, so the earlier windows
    // stay in use.
    if (!region) return E_INVALIDARG;
    windows.push_back(camera_.MirrorIfUpsideDown(*region, frame));
  }

  Rect merged;
  if (const HRESULT result = device_->bCalcRoiN(merged, windows); FAILED(result)) {
    LOG_DEBUG("put_RoiN", "real roi failed, hr = 0x%08x", result);
    return result;
  }
  std::vector<Range> columns;
  std::vector<Range> rows;
  // The two lists stay empty for other models. This step can fail, so it comes before the change
  // of the window.
  if (model_.IsGrabber()) RETURN_IF_FAILED(GenTLRoiN(windows, columns, rows));
  RETURN_IF_FAILED(camera_.stream.CheckWrongThread());

  // The order counts in this comparison: the same windows in another order are taken as a change.
  if (windows == device_->GetRoi().list) {
    LOG_DEBUG("put_RoiN", "sfalse");
    return S_FALSE;
  }
  RETURN_IF_FAILED(ChangeWindow(camera_, [&] {
    device_->SetRoiN(merged, windows);
    // The lists are moved out, so this callback must not run a second time; the grid would then be
    // empty.
    device_->SetRoiGrid(std::move(columns), std::move(rows));
  }));
  LOG_DEBUG("put_RoiN", "ok");
  return S_OK;
}

HRESULT BaseImpl::put_XY(int x, int y) { return device_->bSetXY(static_cast<uint32_t>(x), static_cast<uint32_t>(y)); }

HRESULT BaseImpl::put_RoiMode(int mode, unsigned a, unsigned b) { return device_->bSetRoiMode(mode, a, b); }

HRESULT BaseImpl::get_RoiMode(int* mode, unsigned* a, unsigned* b) { return device_->bGetRoiMode(mode, a, b); }

// A device without binning values gives 0 here, while `get_BinningValue` answers E_NOTIMPL.
HRESULT BaseImpl::get_BinningNumber() { return static_cast<HRESULT>(device_->bBinValues().size()); }

HRESULT BaseImpl::get_BinningValue(unsigned index, const char** value) {
  return ListEntry(device_->bBinValues(), index, value);
}

HRESULT BaseImpl::get_BinningMethod(unsigned index, const char** method) {
  return ListEntry(device_->bBinMethods(), index, method);
}

HRESULT BaseImpl::get_Binning(const char** value, const char** method) {
  const std::vector<const char*> values = device_->bBinValues();
  if (values.empty()) return E_NOTIMPL;
  const HardwareBin bin = device_->GetHardwareBin();
  WriteIfWanted(value, EntryOrEmpty(values, bin.valueIndex));
  WriteIfWanted(method, EntryOrEmpty(device_->bBinMethods(), bin.methodIndex));
  return S_OK;
}

HRESULT BaseImpl::put_Binning(const char* value, const char* method) {
  const std::vector<const char*> values = device_->bBinValues();
  const std::vector<const char*> methods = device_->bBinMethods();
  if (values.empty()) return E_NOTIMPL;
  LOG_DEBUG("put_Binning", "%s, %s", value ? value : "", method ? method : "");
  if (!value && !method) return S_FALSE;

  HardwareBin bin = device_->GetHardwareBin();
  const std::optional<uint8_t> valueIndex = ChooseEntry(values, value, bin.valueIndex);
  const std::optional<uint8_t> methodIndex = ChooseEntry(methods, method, bin.methodIndex);
  // Both texts are checked before either is used, so an unknown method does not let a new value
  // through, nor the reverse.
  if (!valueIndex || !methodIndex) return E_INVALIDARG;
  if (*valueIndex == bin.valueIndex && *methodIndex == bin.methodIndex) {
    LOG_DEBUG("put_Binning", "sfalse, %hhu, %hhu", bin.valueIndex, bin.methodIndex);
    return S_FALSE;
  }

  // The method is taken even when the value cannot change now.
  if (*methodIndex != bin.methodIndex) {
    bin.methodIndex = *methodIndex;
    device_->PutHardwareBin(bin);
  }
  if (*valueIndex != bin.valueIndex) {
    bin.valueIndex = *valueIndex;
    // The text itself carries the factors: "2x3" sets x to 2 and y to 3. A text that does not give
    // two numbers ends in E_FAIL before the stream is stopped.
    if (std::sscanf(values[bin.valueIndex], "%hhux%hhu", &bin.x, &bin.y) != 2) return E_FAIL;
    const HRESULT result = camera_.stream.WhileStopped([&] {
      SelectHardwareBin(camera_, bin);
      // The region is restored after the new binning has been selected, so it is worked out under
      // that binning. Both steps share one stop of the stream.
      RestoreRoi(camera_);
      return S_OK;
    });
    if (FAILED(result)) {
      LOG_ERROR("put_Binning", "unexpected");
      return result;
    }
  }

  // A driver without the operation reads the binning when it starts its sensor.
  if (const HRESULT result = device_->bSetBinning(); FAILED(result) && result != E_NOTIMPL) return result;
  LOG_DEBUG("put_Binning", "ok, %s, %s", values[bin.valueIndex], EntryOrEmpty(methods, bin.methodIndex));
  return S_OK;
}

}  // namespace orvex
