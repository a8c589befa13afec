#pragma once

#include <vector>

#include "include/quintel/quintel.h"
#include "viewer/base/bound_library.h"
#include "viewer/libs/kavrel/source.h"

namespace skylarq::kavrel {

/// The numbered parameters of a network video camera. A change comes as an event whose code is the number.
class NetCamera {
 public:
  virtual const NetworkDeviceRecord& Record() const = 0;
  virtual std::optional<int> GetPara(unsigned id) = 0;
  virtual HRESULT PutPara(unsigned id, int value) = 0;
  /// The FourCCs of the compressions that the camera streams, which QUINTEL_PARA_CODEC indexes; none where the
  /// library cannot tell them.
  virtual std::vector<uint32_t> CodecList() const { return {}; }
  /// A negative picture; nothing where the library has none.
  virtual std::optional<bool> Negative() { return std::nullopt; }
  virtual HRESULT SetNegative(bool /*on*/) { return ORVEX_E_NOTIMPL; }
  /// Grey video by the library's own switch, which cameras with QUINTEL_FLAG_CHROME have in place of
  /// QUINTEL_PARA_GREY.
  virtual std::optional<bool> Grey() { return std::nullopt; }
  virtual HRESULT SetGrey(bool /*on*/) { return ORVEX_E_NOTIMPL; }

  bool HasFlag(unsigned flags) const { return Record().flags & flags; }
  /// Whether the parameter exists and can be set.
  bool Has(unsigned id) const { return id < QUINTEL_PARA_COUNT && !Record().parameters[id].fixed; }

 protected:
  ~NetCamera() = default;
};

/// The cameras of a loaded network-camera library; nothing when it lacks a function that is needed.
std::optional<SourceProvider> NetCameraProvider(const BoundLibrary& library);

}  // namespace skylarq::kavrel
