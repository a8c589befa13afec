// Resolution, pixel format, speed and orientation.
#include "sdk/base/log.h"
#include "sdk/camera/base_impl.h"
#include "sdk/camera/geometry_control.h"

namespace orvex {
namespace {

/// The index that asks for the length of a list instead of an entry.
constexpr signed char kCountIndex = -1;

// One field holds both flips as separate bits, so the getters differ just in the bit they test.
// Each reads the engine settings and not a copy of what the setter was given.
HRESULT ReadFlip(const CameraCore& camera, int* on, uint8_t direction) {
  return camera.ReadEngine(on, [=](const EngineSettings& engine) { return (engine.mirrorDirection & direction) != 0; });
}

}  // namespace

HRESULT BaseImpl::put_Size(int width, int height) {
  // A size has to match a table entry; from there on `put_eSize` does the work, so both setters
  // change the resolution in the same way.
  if (const std::optional<uint32_t> index = FindResolution(model_, width, height)) return put_eSize(*index);
  LOG_ERROR("put_Size", "bad, %d x %d", width, height);
  return E_INVALIDARG;
}

HRESULT BaseImpl::get_Size(int* width, int* height) {
  return get_Resolution(camera_.stream.VideoResolution(), width, height);
}

HRESULT BaseImpl::put_eSize(unsigned index) {
  if (index >= model_.previewCount) {
    LOG_ERROR("put_eSize", "bad, %u", index);
    return E_INVALIDARG;
  }
  // The resolution must not change under a running stream. The callback itself cannot fail, so a
  // failure here comes from stopping or restarting around it.
  const HRESULT result = camera_.stream.WhileStopped([&] {
    SelectResolution(camera_, static_cast<uint8_t>(index));
    return S_OK;
  });
  if (FAILED(result)) LOG_ERROR("put_eSize", "unexpected");
  return result;
}

HRESULT BaseImpl::get_eSize(unsigned* index) { return WriteRequired(index, camera_.stream.VideoResolution()); }

// The count is the return value itself, not a status with an output pointer. Valid indexes for the
// calls below run from 0 to this number minus 1.
HRESULT BaseImpl::get_ResolutionNumber() { return static_cast<HRESULT>(model_.previewCount); }

HRESULT BaseImpl::get_Resolution(unsigned index, int* width, int* height) {
  if (index >= model_.previewCount) return E_INVALIDARG;
  WriteIfWanted(width, model_.resolutionTable[index].width);
  WriteIfWanted(height, model_.resolutionTable[index].height);
  return S_OK;
}

HRESULT BaseImpl::get_ResolutionRatio(unsigned index, int* numerator, int* denominator) {
  if (index >= model_.previewCount) return E_INVALIDARG;
  WriteIfWanted(numerator, model_.resolutionTable[index].numerator);
  WriteIfWanted(denominator, model_.resolutionTable[index].denominator);
  return S_OK;
}

HRESULT BaseImpl::get_FinalSize(int* width, int* height) {
  if (!width || !height) return E_POINTER;
  constexpr uint8_t kFactorBits = 0x0F;
  // A null region stands for the whole frame, so the video size takes its place. Binning is
  // applied to that size, and the sides are exchanged last.
  const Rect roi = device_->RequestedRoi();
  const Size size =
      BinnedSize(roi.IsNull() ? camera_.stream.VideoSize() : roi.Extent(), device_->GetBinning() & kFactorBits);
  // An image turned on its side swaps its edges: 1920 x 1080 is reported as 1080 x 1920.
  const bool transposed = camera_.IsTransposed(cfg_->raw);
  *width = transposed ? size.height : size.width;
  *height = transposed ? size.width : size.height;
  return S_OK;
}

HRESULT BaseImpl::get_PixelSize(unsigned index, float* x, float* y) {
  if (index >= model_.previewCount) return E_INVALIDARG;
  // One missing pointer is accepted, so an application can ask for a single axis.
  if (!x && !y) return E_POINTER;
  const ResolutionRecord& resolution = model_.resolutionTable[index];
  // The physical pitch grows with the ratio of the resolution and with the hardware binning of
  // that axis. A pitch of 2.4 at ratio 2:1 and binning 2 gives 2 * 2.4 * 2 / 1 = 9.6.
  const auto pitch = [&](float physical, uint8_t bin) {
    return static_cast<float>(resolution.numerator) * physical * bin / static_cast<float>(resolution.denominator);
  };
  const HardwareBin bin = device_->GetHardwareBin();
  WriteIfWanted(x, pitch(model_.pixelSizeX, bin.x));
  WriteIfWanted(y, pitch(model_.pixelSizeY, bin.y));
  return S_OK;
}

HRESULT BaseImpl::get_MaxBitDepth() { return model_.maxBitDepth; }

HRESULT BaseImpl::get_Field() { return model_.fieldCount; }

HRESULT BaseImpl::get_BitDepth(int* high) { return WriteRequired(high, IsDeep(pipeline_.GetPixelFormat())); }

// Any nonzero value is reduced to 1 before it takes the same path as the option, so both ways of
// setting the depth behave alike.
HRESULT BaseImpl::put_BitDepth(int high) { return put_Option(ORVEX_OPTION_BITDEPTH, high != 0); }

HRESULT BaseImpl::get_PixelFormat(unsigned* format) {
  return model_.IsAccessory() ? E_NOTIMPL : WriteRequired(format, CodeOf(pipeline_.GetPixelFormat()));
}

HRESULT BaseImpl::put_PixelFormat(unsigned format) {
  return put_Option(ORVEX_OPTION_PIXEL_FORMAT, static_cast<int>(format));
}

HRESULT BaseImpl::get_PixelFormatSupport(signed char index, int* format) {
  if (!format) return E_POINTER;
  const PixelFormatSet formats = pipeline_.State().pixelFormats;
  if (index == kCountIndex) return WriteRequired(format, formats.Count());
  // The list ends where `At` finds nothing. A negative index other than -1 turns into a large one,
  // for example -2 into 254.
  const std::optional<PixelFormat> found = formats.At(static_cast<uint8_t>(index));
  return found ? WriteRequired(format, CodeOf(*found)) : E_INVALIDARG;
}

HRESULT BaseImpl::get_DeviceValue(signed char index, unsigned* value) {
  const std::vector<PixelFormat> formats = device_->bPixelFormatList();
  // Tested before the pointer, so a device without such a list answers E_NOTIMPL even to a null
  // `value`.
  if (formats.empty()) return E_NOTIMPL;
  if (!value) return E_POINTER;
  if (index == kCountIndex) return WriteRequired(value, formats.size());
  const auto position = static_cast<uint8_t>(index);
  return position < formats.size() ? WriteRequired(value, CodeOf(formats[position])) : E_INVALIDARG;
}

HRESULT BaseImpl::get_RawFormat(unsigned* fourCc, unsigned* bitsPerPixel) {
  const PixelFormat format = pipeline_.GetPixelFormat();
  WriteIfWanted(fourCc, camera_.RawFourCC(format));
  WriteIfWanted(bitsPerPixel, ReportedBitsPerPixel(format));
  return S_OK;
}

HRESULT BaseImpl::get_ModelFlags(uint64_t* flags) { return WriteRequired(flags, model_.flags); }

const OrvexModelDescriptor* BaseImpl::query_Model() { return &model_; }

HRESULT BaseImpl::put_Speed(unsigned short level) {
  if (get_MaxSpeed() <= 0) return E_NOTIMPL;
  const auto fastest = static_cast<uint16_t>(model_.maxSpeed);
  // A level that is too high is lowered and not refused: with a maximum of 3, a request for 9 sets
  // 3 and succeeds. The settings and the pipeline both get the lowered level.
  if (level > fastest) {
    LOG_DEBUG("put_Speed", "%hu, out of range, force to %hu", level, fastest);
    level = fastest;
  }
  cfg_->putUInt("FrameRate", level);
  RETURN_IF_FAILED(pipeline_.tSetSpeed(level, false));
  pipeline_.MarkPreciseSet(false);
  return S_OK;
}

HRESULT BaseImpl::get_Speed(unsigned short* level) {
  // A model without speed levels answers E_UNEXPECTED here, while `put_Speed` answers E_NOTIMPL
  // for the same condition.
  return get_MaxSpeed() > 0 ? WriteRequired(level, pipeline_.State().speed) : E_UNEXPECTED;
}

HRESULT BaseImpl::get_MaxSpeed() { return static_cast<HRESULT>(model_.maxSpeed); }

HRESULT BaseImpl::put_Mode(int skip) {
  if (!model_.Has(ModelFlag::BinSkip)) return E_NOTIMPL;
  const HRESULT result = pipeline_.SetBinSkipMode(skip != 0);
  // The setting is saved after the pipeline has accepted the mode, and it is read back from the
  // pipeline state, so a refused mode is not remembered.
  if (SUCCEEDED(result)) cfg_->putUInt("Skip", pipeline_.State().skip);
  return result;
}

HRESULT BaseImpl::get_Mode(int* skip) {
  return model_.Has(ModelFlag::BinSkip) ? WriteRequired(skip, pipeline_.State().skip) : E_NOTIMPL;
}

HRESULT BaseImpl::put_VFlip(int on) { return pipeline_.SetVFlip(on != 0); }

HRESULT BaseImpl::get_VFlip(int* on) { return ReadFlip(camera_, on, kMirrorTopBottom); }

HRESULT BaseImpl::put_HFlip(int on) { return pipeline_.SetHFlip(on != 0); }

HRESULT BaseImpl::get_HFlip(int* on) { return ReadFlip(camera_, on, kMirrorLeftRight); }

}  // namespace orvex
