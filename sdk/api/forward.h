#pragma once

// How an export reaches the camera behind a handle.

#include <string>
#include <type_traits>

#include "common/utf.h"
#include "include/orvex/icam.h"
#include "sdk/base/log.h"
#include "sdk/base/result.h"

namespace orvex {

inline ICam* CameraOf(OrvexHandle h) { return reinterpret_cast<ICam*>(h); }
inline OrvexHandle HandleOf(ICam* camera) { return reinterpret_cast<OrvexHandle>(camera); }

/// A caller's text as UTF-8; null reads as empty.
template <typename Char>
std::string TextOf(const Char* text) {
  return text ? ToUtf8(std::basic_string_view<Char>(text)) : std::string();
}

/// Runs an operation of ICam or of a secondary interface. One without a result counts as a success.
template <typename Result, typename Interface, typename... Parameters, typename... Arguments>
HRESULT Forward(Result (Interface::*operation)(Parameters...), OrvexHandle h, Arguments... arguments) {
  if (!h) return E_INVALIDARG;

  Interface* target = nullptr;
  if constexpr (std::is_same_v<Interface, ICam>) {
    target = CameraOf(h);
  } else {
    target = Query<Interface>(*CameraOf(h));
    if (!target) return E_NOTIMPL;
  }

  if constexpr (std::is_void_v<Result>) {
    (target->*operation)(arguments...);
    return S_OK;
  } else {
    return (target->*operation)(arguments...);
  }
}

}  // namespace orvex
