#pragma once

#include <mutex>
#include <vector>

#include "sdk/camera/camera_core.h"
#include "sdk/camera/frame_access.h"
#include "sdk/camera/frame_render.h"

namespace orvex {

/// One secondary interface of a camera. Its identity is the camera's.
template <typename Interface>
class Facet : public Interface {
 public:
  explicit Facet(CameraCore& camera) : camera_(camera) {}

  HRESULT QueryInterface(const InterfaceId& id, void** object) final { return camera_.self.QueryInterface(id, object); }
  unsigned long AddRef() final { return camera_.self.AddRef(); }
  unsigned long Release() final { return camera_.self.Release(); }

 protected:
  ~Facet() = default;

  CameraCore& camera_;
};

class StillImageFacet final : public Facet<IStillImage> {
 public:
  using Facet::Facet;

  HRESULT put_StillSize(int width, int height) override;
  HRESULT get_StillSize(int* width, int* height) override;
  HRESULT put_eStillSize(unsigned index) override;
  HRESULT get_eStillSize(unsigned* index) override;
  HRESULT get_StillResolutionNumber() override;
  HRESULT get_StillResolution(unsigned index, int* width, int* height) override;
};

class SerialNumberFacet final : public Facet<ISerialNumber> {
 public:
  using Facet::Facet;

  HRESULT get_SerialNumber(char serial[ORVEX_MAX_TEXT]) override;
  HRESULT get_DisplayName(char name[ORVEX_MAX_TEXT]) override;
};

class InternalFacet final : public Facet<IInternal> {
 public:
  using Facet::Facet;

  int get_DefaultFrameRate() override;
  int get_ResFrameRate(unsigned index) override;
  HRESULT SetHistogramHook(OrvexHistogramCallback callback, void* context, int mode) override;
  HRESULT put_ModeExpoTime(int trigger, unsigned time) override;
  HRESULT get_ModeExpoTime(int trigger, unsigned* time) override;
  HRESULT put_EngineByte(int value) override;
  HRESULT get_EngineByte(int* value) override;
};

class PresetFacet final : public Facet<IPreset> {
 public:
  using Facet::Facet;

  int get_Count() override;
  int get_Name(char16_t owner[ORVEX_MAX_TEXT]) override;
  int get_Record(int index, void* record) override;
  int SaveAs(const char16_t* name) override;
  int Load(int index) override;
  int Overwrite(int index) override;
  int put_All(const void* records, int count) override;
};

class VersionFacet final : public Facet<IVersion> {
 public:
  using Facet::Facet;

  HRESULT get_FwVersion(char* text) override;
  HRESULT get_HwVersion(char* text) override;
  HRESULT get_ProductionDate(char* text) override;
  HRESULT get_FpgaVersion(char* text) override;
  HRESULT get_Revision(unsigned short* revision) override;
};

class ST4Facet final : public Facet<IST4> {
 public:
  using Facet::Facet;

  HRESULT ST4PlusGuide(unsigned direction, unsigned duration) override;
  HRESULT ST4PlusGuideState() override;
};

class FrameRenderFacet final : public Facet<IFrameRender> {
 public:
  using Facet::Facet;

  HRESULT StartRendering(OrvexEventCallback event, void* context) override;
  HRESULT Render(void* image, size_t bytes, int bits, OrvexFrameInfoExt* info) override;
};

class UpdateFacet final : public Facet<IUpdate> {
 public:
  using Facet::Facet;

  HRESULT Write(unsigned zone, const void* data, unsigned length, unsigned offset) override;
  HRESULT Busy(unsigned zone) override;
  HRESULT FpgaMode(unsigned mode) override;
  HRESULT DeviceReset() override;
  HRESULT Reboot() override;
  HRESULT Read(unsigned zone, void* buffer, unsigned length, unsigned offset) override;
  HRESULT Erase(unsigned zone, unsigned sector) override;
  HRESULT fw_Write(unsigned length, const void* data) override;
  HRESULT fw_Read(unsigned length, void* buffer) override;
  HRESULT ProgramFpga(uint8_t action, const void* image, OrvexProgressCallback progress, void* context) override;
};

class FrameAccessFacet final : public Facet<IFrameAccess> {
 public:
  using Facet::Facet;

  void PopVideoFrame(BackFrame& out) override { Pop(false, out); }
  void PopStillFrame(BackFrame& out) override { Pop(true, out); }
  int ReturnFrame(BackFrame& frame) override;
  int FreeFrame(BackFrame& frame) override;

 private:
  static constexpr size_t kSpares = 3;

  void Pop(bool still, BackFrame& out);
  std::vector<uint8_t> Spare();
  void Keep(std::vector<uint8_t> pixels);

  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> spare_;
};

}  // namespace orvex
