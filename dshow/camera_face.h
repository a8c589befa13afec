#pragma once

// The camera's own interfaces on the filter and on its pins. Every operation forwards to the camera that the filter
// opened; the operations themselves are written out from the camera's declarations at build time.

#include <unknwn.h>

#include <type_traits>

#include "dshow/advanced.h"
#include "dshow/camera_faces.inc"
#include "include/orvex/icam.h"

namespace orvex::dshow {

/// The COM form of a camera interface's id; both have a GUID's layout.
template <typename T>
const IID& IidOf() {
  static_assert(sizeof(InterfaceId) == sizeof(IID));
  return reinterpret_cast<const IID&>(T::kId);
}

/// One interface of the camera on `Owner`, which gives `Camera()` and is the COM identity of all of them: its own
/// AddRef and Release override those of the interface as well.
template <typename Owner, typename Interface>
class Face : public Interface {
 public:
  HRESULT QueryInterface(const InterfaceId& id, void** object) override {
    return static_cast<Owner&>(*this).QueryInterface(reinterpret_cast<const IID&>(id), object);
  }

 protected:
  /// The camera's interface, asked anew at each call; the camera does not count references.
  template <typename T>
  T* FaceTarget() {
    ICam* camera = static_cast<Owner&>(*this).Camera();
    if constexpr (std::is_same_v<T, ICam>)
      return camera;
    else
      return camera ? Query<T>(*camera) : nullptr;
  }
};

template <typename Owner>
class CameraForward : public Face<Owner, ICam> {
 public:
  ORVEX_FACE_ICam
};
template <typename Owner>
class StillImageFace : public Face<Owner, IStillImage> {
 public:
  ORVEX_FACE_IStillImage
};
template <typename Owner>
class InternalFace : public Face<Owner, IInternal> {
 public:
  ORVEX_FACE_IInternal
};
template <typename Owner>
class SerialNumberForward : public Face<Owner, ISerialNumber> {
 public:
  ORVEX_FACE_ISerialNumber
};
template <typename Owner>
class VersionFace : public Face<Owner, IVersion> {
 public:
  ORVEX_FACE_IVersion
};
template <typename Owner>
class PresetForward : public Face<Owner, IPreset> {
 public:
  ORVEX_FACE_IPreset
};
template <typename Owner>
class ST4Face : public Face<Owner, IST4> {
 public:
  ORVEX_FACE_IST4
};

/// ICam of the filter and its pins. The changes that a connected or running graph must be kept from, because they would
/// change the size of the frames or take frames from the pins, are decided by the filter.
template <typename Owner>
class CameraFace : public CameraForward<Owner> {
 public:
  HRESULT put_BitDepth(int high) override { return Guard().ChangeBitDepth(high); }
  HRESULT put_Roi(unsigned x, unsigned y, unsigned width, unsigned height) override {
    return Guard().ChangeRoi(x, y, width, height);
  }
  HRESULT put_eSize(unsigned index) override { return Guard().ChangeResolution(index); }
  HRESULT put_Size(int width, int height) override { return Guard().ChangeSize(width, height); }
  HRESULT put_Binning(const char* value, const char* method) override { return Guard().ChangeBinning(value, method); }
  HRESULT put_Option(unsigned id, int value) override { return Guard().ChangeOption(id, value); }

 private:
  auto& Guard() { return static_cast<Owner&>(*this).FaceFilter(); }
};

template <typename Owner>
class StillImageGuard : public StillImageFace<Owner> {
 public:
  HRESULT put_eStillSize(unsigned index) override {
    return static_cast<Owner&>(*this).FaceFilter().ChangeStillResolution(index);
  }
  HRESULT put_StillSize(int width, int height) override {
    return static_cast<Owner&>(*this).FaceFilter().ChangeStillSize(width, height);
  }
};

/// The display name is the model name that the filter found, not the camera's own.
template <typename Owner>
class SerialNumberFace : public SerialNumberForward<Owner> {
 public:
  HRESULT get_DisplayName(char name[ORVEX_MAX_TEXT]) override {
    return static_cast<Owner&>(*this).FaceFilter().DisplayName(name);
  }
};

/// Presets on the filter only: loading one may change the frames' depth, so the pins hold still meanwhile.
template <typename Owner>
class PresetFace : public PresetForward<Owner> {
 public:
  int Load(int index) override { return static_cast<Owner&>(*this).FaceFilter().LoadPreset(index); }
};

template <typename Owner>
class AdvancedFace : public IAdvanced {
 public:
  HRESULT STDMETHODCALLTYPE get_CameraTimes(uint32_t* value) override {
    if (!value) return E_POINTER;
    *value = Owned().cameraTimes_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_CameraTimes(uint32_t value) override {
    Owned().cameraTimes_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_EventWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = Owned().eventWindow_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_EventWindow(HWND window, UINT message) override {
    Owned().eventMessage_ = message;
    Owned().eventWindow_ = window;
    return S_OK;
  }

 private:
  auto& Owned() { return static_cast<Owner&>(*this).FaceFilter(); }
};

}  // namespace orvex::dshow
