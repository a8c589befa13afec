#pragma once

#include <functional>
#include <optional>
#include <span>

#include "include/orvex/icam.h"
#include "sdk/base/preset.h"
#include "sdk/camera/stream.h"

namespace orvex {

/// A camera object without its interfaces: the parts that `ICam`, the secondary interfaces and the options act on.
struct CameraCore : CameraParts {
  CameraCore(const CameraParts& parts, ICam& owner)
      : CameraParts(parts),
        self(owner),
        intake(parts),
        session(parts, intake),
        notifier(parts, session),
        stream(parts, intake, session, notifier),
        presets(parts.cfg, parts.model) {}

  /// Stores what `read` makes of the engine's settings in `*out`. E_POINTER for null, E_UNEXPECTED without an engine.
  template <typename T, typename Read>
  HRESULT ReadEngine(T* out, Read read) const {
    if (!out) return E_POINTER;
    const std::optional<EngineSettings> engine = pipeline.Settings();
    if (!engine) return E_UNEXPECTED;
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): an int8_t setting is a number, and -1 must stay -1
    *out = static_cast<T>(std::invoke(read, *engine));
    return S_OK;
  }

  HRESULT ReadAuxRect(OrvexRect* out, AuxRect which) const {
    return ReadEngine(out, [which](const EngineSettings& engine) { return ToApi(engine.RectPx(which)); });
  }

  ICam& self;
  FrameIntake intake;
  DeviceSession session;
  Notifier notifier;
  Stream stream;
  Preset presets;
};

/// Writes an optional out-parameter.
template <typename T, typename Value>
void WriteIfWanted(T* out, const Value& value) {
  if (out) *out = static_cast<T>(value);
}

/// Writes a required out-parameter: S_OK, or E_POINTER for null.
template <typename T, typename Value>
HRESULT WriteRequired(T* out, const Value& value) {
  WriteIfWanted(out, value);
  return out ? S_OK : E_POINTER;
}

/// A caller's buffer as bytes.
inline std::span<uint8_t> BytesAt(void* data, size_t length) { return {static_cast<uint8_t*>(data), length}; }
inline std::span<const uint8_t> BytesAt(const void* data, size_t length) {
  return {static_cast<const uint8_t*>(data), length};
}

}  // namespace orvex
