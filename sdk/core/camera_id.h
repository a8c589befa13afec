#pragma once

// A camera id is an optional mode character, the device's own id, and parameters from the first ';' on:
//
//   $sn:A1234;ini=/home/me/camera.ini

#include <optional>
#include <string>
#include <string_view>

#include "sdk/core/transports.h"

namespace orvex {

inline constexpr char kParameterMark = ';';
inline constexpr std::string_view kSerialPrefix = "sn:";
inline constexpr std::string_view kNamePrefix = "name:";

struct SplitId {
  std::string camId;
  std::string param;  ///< What the mode character stands for, then the id's own parameters with their first ';'.
};

SplitId SplitCamId(std::string_view id);

/// The device's own id, for looking it up without opening it.
std::string TrimCamId(std::string_view id);

/// The transport that the form of `camId` belongs to; nothing for USB ids, "sn:" and "name:".
std::optional<TransportKind> TransportOfId(std::string_view camId);

inline bool IsNetworkId(std::string_view camId) { return TransportOfId(camId) == TransportKind::Gige; }

}  // namespace orvex
