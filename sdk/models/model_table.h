#pragma once

// The table of every model the library knows: the catalogue's products, then the network and frame-grabber models met
// so far. Records keep their address for the life of the library. Every function may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "sdk/base/model.h"

namespace orvex {

inline constexpr size_t kModelSlots = 2048;

/// The catalogue's models in slot order.
std::span<const Model> RegisteredModels();

/// The same as descriptors, padded with nulls to `kModelSlots` entries: the result of `Orvex_all_Model`.
const OrvexModelDescriptor** AllModels();

/// Null unless the ids are those of one of our USB products.
const Model* FindModelByPid(uint16_t vendorId, uint16_t productId);

const Model* FindModelByCode(std::string_view modelCode);

/// Completes a copy of `model` and keeps it, with copies of its `displayName`, `modelCode` and tables; `name` is
/// derived. When the code is known already, that record is returned instead. Null when the table is full.
const Model* AddRuntimeModel(const Model& model, bool hdr);

/// Scales the USB transfer block of every registered model. Only for start-up, before any camera is open.
void CfgUsbBlockSize(uint32_t percent);

}  // namespace orvex
