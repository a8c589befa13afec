#include "sdk/usb/usb_id.h"

#include <charconv>
#include <cstdio>

namespace orvex {
namespace {

/// Reads the fields of an id, each of which follows a hyphen.
class Fields {
 public:
  explicit Fields(std::string_view text) : rest_(text) {}

  template <typename T>
  bool Decimal(T& value) {
    return Next(value, 10, std::string_view::npos);
  }

  bool VendorAndProduct(UsbId& id) { return Next(id.vid, 16, kHexDigits) && Next(id.pid, 16, kHexDigits); }

 private:
  static constexpr size_t kHexDigits = 4;

  template <typename T>
  bool Next(T& value, int base, size_t maxDigits) {
    if (!rest_.starts_with('-')) return false;
    const std::string_view digits = rest_.substr(1, maxDigits);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc{}) return false;
    rest_.remove_prefix(static_cast<size_t>(end - rest_.data()));
    return true;
  }

  std::string_view rest_;
};

std::optional<UsbId> ParseBusForm(std::string_view text, bool withPort) {
  UsbId id;
  Fields fields(text);
  if (!fields.Decimal(id.bus)) return std::nullopt;
  if (withPort && !fields.Decimal(id.port.emplace())) return std::nullopt;
  if (!fields.Decimal(id.address) || !fields.VendorAndProduct(id)) return std::nullopt;
  return id;
}

std::optional<UsbId> ParseDescriptorForm(std::string_view text) {
  UsbId id;
  Fields fields(text);
  if (!fields.Decimal(id.descriptor.emplace()) || !fields.VendorAndProduct(id)) return std::nullopt;
  if (*id.descriptor < 0 || id.vid == 0 || id.pid == 0) return std::nullopt;
  return id;
}

}  // namespace

std::optional<UsbId> ParseUsbId(std::string_view text) {
  if (text.starts_with("fd")) return ParseDescriptorForm(text.substr(2));
  if (!text.starts_with("qx")) return std::nullopt;
  const std::optional<UsbId> withPort = ParseBusForm(text.substr(2), true);
  return withPort ? withPort : ParseBusForm(text.substr(2), false);
}

std::string FormatUsbId(uint8_t bus, uint8_t port, uint8_t address, uint16_t vid, uint16_t pid) {
  char text[32];
  std::snprintf(text, sizeof text, "qx-%d-%d-%d-%04x-%04x", bus, port, address, vid, pid);
  return text;
}

}  // namespace orvex
