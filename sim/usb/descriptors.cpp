#include "sim/usb/descriptors.h"

#include <algorithm>

namespace orvex::sim {
namespace {

enum StandardRequest : uint8_t { kGetStatus = 0, kGetDescriptor = 6, kGetConfiguration = 8 };
enum DescriptorType : uint8_t {
  kDevice = 1,
  kConfiguration = 2,
  kString = 3,
  kInterface = 4,
  kEndpoint = 5,
  kEndpointCompanion = 48,
};
enum StringIndex : uint8_t { kLanguages = 0, kManufacturerString = 1, kProductString = 2 };

constexpr uint8_t kClassOfInterface = 0;
constexpr uint8_t kHubClass = 9;
constexpr uint8_t kVendorClass = 0xFF;
constexpr uint8_t kBulk = 2;
constexpr uint8_t kBusPowered = 0x80;

constexpr uint8_t Low(size_t value) { return static_cast<uint8_t>(value); }
constexpr uint8_t High(size_t value) { return static_cast<uint8_t>(value >> 8); }

void Append(Bytes& out, DescriptorType type, const Bytes& fields) {
  out.push_back(Low(fields.size() + 2));
  out.push_back(type);
  out.insert(out.end(), fields.begin(), fields.end());
}

void AppendDevice(Bytes& out, const DeviceIdentity& id) {
  const uint16_t usbVersion = id.superSpeed ? 0x0300 : 0x0200;
  const uint8_t controlPacket = id.superSpeed ? 9 : 64;  // SuperSpeed gives it as a power of two.
  Append(out, kDevice,
         {Low(usbVersion), High(usbVersion), id.hub ? kHubClass : kClassOfInterface, 0, 0, controlPacket,
          Low(id.vendorId), High(id.vendorId), Low(id.productId), High(id.productId), Low(id.revision),
          High(id.revision), kManufacturerString, kProductString, 0, 1});
}

void AppendConfiguration(Bytes& out, const DeviceIdentity& id) {
  constexpr uint8_t kLongestBurst = 15;
  constexpr uint8_t kCurrent = 100;
  constexpr size_t kHeaderLength = 9;
  const uint16_t packet = id.superSpeed ? 1024 : 512;
  Bytes body;
  const Bytes endpoints = id.hub ? Bytes() : Bytes{kFrameEndpoint, kEventEndpoint};
  Append(body, kInterface, {0, 0, Low(endpoints.size()), id.hub ? kHubClass : kVendorClass, 0, 0, 0});
  for (const uint8_t endpoint : endpoints) {
    Append(body, kEndpoint, {endpoint, kBulk, Low(packet), High(packet), 0});
    if (id.superSpeed) Append(body, kEndpointCompanion, {kLongestBurst, 0, 0, 0});
  }
  const size_t total = kHeaderLength + body.size();
  Append(out, kConfiguration, {Low(total), High(total), 1, 1, 0, kBusPowered, kCurrent});
  out.insert(out.end(), body.begin(), body.end());
}

void AppendString(Bytes& out, std::string_view ascii) {
  Bytes text;
  for (const uint8_t letter : AsBytes(ascii)) text.insert(text.end(), {letter, 0});
  Append(out, kString, text);
}

Bytes DescriptorOf(const DeviceIdentity& identity, uint8_t type, uint8_t index) {
  constexpr uint16_t kEnglish = 0x0409;
  Bytes out;
  if (type == kDevice) AppendDevice(out, identity);
  if (type == kConfiguration && index == 0) AppendConfiguration(out, identity);
  if (type == kString && index == kLanguages) Append(out, kString, {Low(kEnglish), High(kEnglish)});
  if (type == kString && index == kManufacturerString) AppendString(out, kManufacturer);
  if (type == kString && index == kProductString) AppendString(out, identity.product);
  return out;
}

}  // namespace

Bytes Descriptors(const DeviceIdentity& identity) {
  Bytes out;
  AppendDevice(out, identity);
  AppendConfiguration(out, identity);
  return out;
}

Outcome AnswerStandardRequest(const DeviceIdentity& identity, const Request& request, std::span<uint8_t> data) {
  Bytes reply;
  if (request.code == kGetStatus) reply = {0, 0};
  if (request.code == kGetConfiguration) reply = {1};
  if (request.code == kGetDescriptor) reply = DescriptorOf(identity, High(request.value), Low(request.value));
  return request.in && !reply.empty() ? Reply(data, reply) : kRefused;
}

}  // namespace orvex::sim
