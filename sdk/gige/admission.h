#pragma once

// Which of the cameras that answer a discovery request are let in. Anyone on the network can send such an answer.

#include <optional>

#include "sdk/base/model.h"
#include "sdk/gige/wire/discovery_record.h"

namespace orvex::gige {

/// Fills in the serial number where it is missing, and the sid. False when they cannot make a camera id.
bool fix_sn(DiscoveryRecord& record, uint32_t adapterIndex);

/// Checks a whole record, and repairs what can be repaired.
bool fix_camera(DiscoveryRecord& record, uint32_t sender, uint32_t adapterIndex);

/// The checked record of a reply without its header, or nothing.
std::optional<DiscoveryRecord> gige_unpack(ByteSpan payload, uint32_t sender, uint32_t adapterIndex);

/// The largest payload of a stream packet that both the camera and an adapter of this MTU can carry.
uint32_t ChoosePayloadSize(const DiscoveryRecord& record, int mtu);

/// The model that a checked record describes. It points into `record` and `resolutions`.
Model DescribeModel(const DiscoveryRecord& record, std::vector<ResolutionRecord>& resolutions);

/// That model in the model table, where it is added if it is new. Null when the table is full, or has another model
/// of this name.
const Model* build_model_descriptor(const DiscoveryRecord& record);

}  // namespace orvex::gige
