// The small secondary interfaces: still sizes, identity, versions, guiding and the front ends' extras.
#include "common/utf.h"
#include "sdk/base/log.h"
#include "sdk/camera/facets.h"
#include "sdk/camera/geometry_control.h"

namespace orvex {
namespace {

/// What is reported for a resolution whose model states no frame rate.
constexpr int kNominalFrameRate = 25;

HRESULT QueryText(ICam& camera, const char* name, char* text) {
  return text ? camera.query_Name(name, text, 0) : E_POINTER;
}

}  // namespace

HRESULT StillImageFacet::put_StillSize(int width, int height) {
  if (const std::optional<uint32_t> index = FindResolution(camera_.model, width, height)) return put_eStillSize(*index);
  LOG_ERROR("put_StillSize", "bad, %d x %d", width, height);
  return E_INVALIDARG;
}

HRESULT StillImageFacet::get_StillSize(int* width, int* height) {
  return get_StillResolution(camera_.settings.stillIndex, width, height);
}

HRESULT StillImageFacet::put_eStillSize(unsigned index) {
  if (index >= camera_.model.stillCount) return E_INVALIDARG;
  camera_.settings.stillIndex = static_cast<uint8_t>(index);
  return S_OK;
}

HRESULT StillImageFacet::get_eStillSize(unsigned* index) {
  if (camera_.model.stillCount == 0 && camera_.model.stillnum == 0) return E_INVALIDARG;
  return WriteRequired(index, camera_.settings.stillIndex.load());
}

HRESULT StillImageFacet::get_StillResolutionNumber() { return static_cast<HRESULT>(camera_.model.stillCount); }

HRESULT StillImageFacet::get_StillResolution(unsigned index, int* width, int* height) {
  const Model& model = camera_.model;
  const bool ownTable = model.stillCount == 0;
  if (index >= (ownTable ? model.stillnum : model.stillCount)) return E_INVALIDARG;
  const ResolutionRecord& still = (ownTable ? model.stillTable : model.resolutionTable)[index];
  WriteIfWanted(width, still.width);
  WriteIfWanted(height, still.height);
  return S_OK;
}

HRESULT SerialNumberFacet::get_SerialNumber(char serial[ORVEX_MAX_TEXT]) {
  if (!serial) return E_POINTER;
  const std::string text = camera_.pipeline.SerialNumber();
  if (text.empty()) return E_NOTIMPL;
  CopyText(std::span(serial, std::min<size_t>(text.size() + 1, ORVEX_MAX_TEXT)), text);
  return S_OK;
}

HRESULT SerialNumberFacet::get_DisplayName(char name[ORVEX_MAX_TEXT]) {
  if (!name) return E_POINTER;
  CopyText(std::span(name, ORVEX_MAX_TEXT), camera_.model.displayName);
  return S_OK;
}

HRESULT VersionFacet::get_FwVersion(char* text) { return QueryText(camera_.self, "fwversion", text); }

HRESULT VersionFacet::get_HwVersion(char* text) { return QueryText(camera_.self, "hwversion", text); }

HRESULT VersionFacet::get_ProductionDate(char* text) { return QueryText(camera_.self, "productiondate", text); }

HRESULT VersionFacet::get_FpgaVersion(char* text) { return QueryText(camera_.self, "fpgaversion", text); }

HRESULT VersionFacet::get_Revision(unsigned short* revision) {
  if (!revision) return E_POINTER;
  const HRESULT result = camera_.self.query_Name("revision", nullptr, 0);
  return FAILED(result) ? result : WriteRequired(revision, result);
}

HRESULT ST4Facet::ST4PlusGuide(unsigned direction, unsigned duration) {
  if (direction > ORVEX_ST4_STOP || (direction != ORVEX_ST4_STOP && duration == 0)) return E_INVALIDARG;
  RETURN_IF_FAILED(camera_.session.EnsureOpen());
  return camera_.device.bST4PlusGuide(direction, duration);
}

HRESULT ST4Facet::ST4PlusGuideState() {
  const int guiding = camera_.device.bST4GuideState();
  RETURN_IF_FAILED(guiding);
  return guiding != 0 ? S_OK : S_FALSE;
}

int InternalFacet::get_DefaultFrameRate() { return get_ResFrameRate(camera_.stream.VideoResolution()); }

int InternalFacet::get_ResFrameRate(unsigned index) {
  const Model& model = camera_.model;
  if (model.previewCount == 0) return kNominalFrameRate;
  const uint32_t rate = model.resolutionTable[index < model.previewCount ? index : 0].frameRate;
  return rate != 0 ? static_cast<int>(rate) : kNominalFrameRate;
}

HRESULT InternalFacet::SetHistogramHook(OrvexHistogramCallback callback, void* context, int mode) {
  // A stopped camera keeps its hook for the next start, so clearing it must work at any time.
  if (callback && !camera_.stream.IsStarted()) return E_UNEXPECTED;
  camera_.pipeline.SetHistogramCallback(callback, context, static_cast<uint32_t>(mode));
  return S_OK;
}

HRESULT InternalFacet::put_ModeExpoTime(int trigger, unsigned time) {
  if (!camera_.model.Has(ModelFlag::AnyTrigger)) return E_NOTIMPL;
  return camera_.pipeline.PutModeExpoTime(trigger != 0, time);
}

HRESULT InternalFacet::get_ModeExpoTime(int trigger, unsigned* time) {
  if (!time) return E_POINTER;
  if (!camera_.model.Has(ModelFlag::AnyTrigger)) return E_NOTIMPL;
  const ControlState control = camera_.pipeline.State();
  return WriteRequired(time, trigger ? control.triggerExpoTime : control.videoExpoTime);
}

HRESULT InternalFacet::put_EngineByte(int value) {
  const HRESULT result = camera_.pipeline.SetProcessMode(static_cast<uint8_t>(value));
  return FAILED(result) ? result : S_OK;
}

HRESULT InternalFacet::get_EngineByte(int* value) {
  return WriteRequired(value, camera_.pipeline.Settings().value_or(EngineSettings{}).processMode);
}

}  // namespace orvex
