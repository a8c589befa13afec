// Presets, and the return to the factory settings.
#include <algorithm>
#include <cstring>

#include "sdk/camera/facets.h"
#include "sdk/camera/geometry_control.h"

namespace orvex {
namespace {

static_assert(sizeof(PresetRecord) == IPreset::kRecordSize);

constexpr int kFailed = static_cast<int>(PresetStatus::Failed);
constexpr uint8_t kNoSoftwareBinning = 1;

/// Only a stopped sensor can change its resolution or its hardware binning.
bool DefaultsNeedDeviceRestart(const CameraCore& camera) {
  const HardwareBin bin = camera.device.GetHardwareBin();
  return camera.stream.VideoResolution() != camera.model.defres || bin.x > 1 || bin.y > 1;
}

/// Resets what a preset record does not hold. The stream stands still.
void ResetToDefaults(CameraCore& camera) {
  Cam& device = camera.device;
  camera.pipeline.PutDdrDepth(0);
  camera.settings.stillIndex = 0;
  SelectResolution(camera, camera.model.defres);
  device.ClearRoi();
  device.PutBinning(kNoSoftwareBinning);
  if (!device.bBinValues().empty()) {
    SelectHardwareBin(camera, {});
    device.bSetBinning();
  }
  camera.pipeline.ResetCalibrations();

  if (camera.model.Has(ModelFlag::AnyTrigger)) {
    device.PutTriggerMode(TriggerMode::Video);
    if (camera.cfg.HasTree()) camera.pipeline.SetExpoTime(camera.pipeline.State().videoExpoTime);
  }
}

/// Applies `record`, or the defaults for null. `sensorRuns`: only the workers have been stopped for it.
HRESULT Apply(CameraCore& camera, const PresetRecord* record, bool sensorRuns) {
  const PixelFormat oldFormat = camera.pipeline.GetPixelFormat();
  const TriggerMode oldTrigger = camera.device.GetTriggerMode();
  if (!camera.pipeline.LoadPreset(record)) return kFailed;
  if (!record) ResetToDefaults(camera);
  if (!sensorRuns) return S_OK;

  camera.pipeline.PresetPixelFormat(oldFormat);
  if (!record) {
    camera.device.SetRoi({}, {});  // So that the sensor is told to read the whole frame again.
    if (camera.model.Has(ModelFlag::AnyTrigger)) camera.device.bSetTrigger(oldTrigger);
  }
  camera.stream.SetDdrRealtime();
  return S_OK;
}

}  // namespace

int PresetFacet::get_Count() { return static_cast<int>(camera_.presets.records().size()); }

int PresetFacet::get_Name(char16_t owner[ORVEX_MAX_TEXT]) {
  if (!owner) return E_POINTER;
  owner[camera_.presets.owner().copy(owner, ORVEX_MAX_TEXT - 1)] = u'\0';
  return S_OK;
}

int PresetFacet::get_Record(int index, void* record) {
  if (!record) return E_POINTER;
  const PresetRecord found = camera_.presets.GetRecord(static_cast<size_t>(index));
  std::memcpy(record, &found, sizeof found);
  return S_OK;
}

int PresetFacet::SaveAs(const char16_t* name) {
  if (!camera_.pipeline.Settings()) return kFailed;
  return static_cast<int>(camera_.presets.SaveAs(name ? name : u"", camera_.pipeline.CapturePreset()));
}

int PresetFacet::Overwrite(int index) {
  if (!camera_.pipeline.Settings()) return kFailed;
  return static_cast<int>(camera_.presets.Overwrite(static_cast<size_t>(index), camera_.pipeline.CapturePreset()));
}

int PresetFacet::put_All(const void* records, int count) {
  if (count < 0) return E_INVALIDARG;
  if (count > 0 && !records) return E_POINTER;
  // The caller's bytes need not be aligned for a record.
  std::vector<PresetRecord> list(static_cast<size_t>(count));
  if (count > 0) std::memcpy(static_cast<void*>(list.data()), records, list.size() * sizeof(PresetRecord));
  return static_cast<int>(camera_.presets.ReplaceAll(list));
}

// Any preset may bring another pixel format or binning, which the front buffers are sized for, so a running stream is
// always rebuilt.
int PresetFacet::Load(int index) {
  const bool defaults = index == kDefaults;
  const PresetRecord record = defaults ? PresetRecord{} : camera_.presets.GetRecord(static_cast<size_t>(index));
  if (!defaults && record.IsEmpty()) return kFailed;

  const auto scope = defaults && DefaultsNeedDeviceRestart(camera_) ? Stream::Scope::Device : Stream::Scope::Workers;
  RETURN_IF_FAILED(camera_.stream.Restart(
      [&] {
        const bool sensorRuns = scope == Stream::Scope::Workers && camera_.stream.IsStarted();
        return Apply(camera_, defaults ? nullptr : &record, sensorRuns);
      },
      scope));
  if (defaults) camera_.notifier.EvtCallback(ORVEX_EVENT_FACTORY);
  return S_OK;
}

}  // namespace orvex
