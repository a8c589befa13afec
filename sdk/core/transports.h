#pragma once

// The transports that an application has to start: network cameras, PCIe frame grabbers and GenTL producers. Starting
// one that is not part of this build gives E_NOTIMPL, and its other functions answer as they do before a start.
// A transport's start-up ends with `InstallTransport`; enumeration, opening and shut-down need nothing more of it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/base/result.h"
#include "sdk/device/camera_transport.h"
#include "sdk/platform/adapters.h"

namespace orvex {

/// Told when a transport's list of cameras has changed. May be empty.
using ChangeCallback = std::function<void()>;

/// In the order in which their cameras are listed.
enum class TransportKind { Gige, Pcie, GenTl };
inline constexpr TransportKind kTransportKinds[] = {TransportKind::Gige, TransportKind::Pcie, TransportKind::GenTl};

/// From now on the transport's cameras are listed and can be opened. Replaces the one of its kind.
void InstallTransport(TransportKind kind, std::shared_ptr<CameraTransport> transport);

/// Null until one is installed.
std::shared_ptr<CameraTransport> RunningTransport(TransportKind kind);

/// Asks each running transport in turn.
std::optional<CameraIdentity> FindTransportCamera(std::string_view camId);

/// Ends the transports that were started.
void StopTransports();

/// S_OK for the first call, and for one that brings the first callback; S_FALSE for any other.
HRESULT gige_init(std::string_view options, ChangeCallback onChange);
/// E_BUSY or S_OK. This and the four below give E_INVALIDARG for an unknown camera.
HRESULT gige_busy(std::string_view camId);
HRESULT gige_read_id(std::string_view camId, GigeIpRecord& record);
HRESULT gige_read_id(std::string_view camId, MacAddress& address);
HRESULT gige_write_id(std::string_view camId, const GigeIpRecord& record);
HRESULT gige_write_id(std::string_view camId, const MacAddress& address);

HRESULT pcicam_init(ChangeCallback onChange);
/// A frame grabber cannot tell: E_NOTIMPL for a known camera, else E_INVALIDARG.
HRESULT pcicam_busy(std::string_view camId);

/// Without a list of producers it takes those on the GenTL search path.
HRESULT cticam_init(std::optional<std::vector<std::string>> producers, ChangeCallback onChange);
/// As `pcicam_busy`.
HRESULT cticam_busy(std::string_view camId);
/// Has the camera's producer reset it. E_NOTIMPL while GenTL is not running.
HRESULT cticam_replug(std::string_view camId);

}  // namespace orvex
