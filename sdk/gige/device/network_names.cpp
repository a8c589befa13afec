// The named values of a network camera.

#include <algorithm>
#include <cstring>

#include "common/utf.h"
#include "sdk/base/options.h"
#include "sdk/gige/device/network_device.h"

namespace orvex::gige {
namespace {

constexpr HRESULT kMoreData = ORVEX_RESULT(0x800700EA);
constexpr int kUseTextLength = -1;

/// The texts that the camera stores, by the keys that write them. With a tilde before it, a key reads.
constexpr std::pair<std::string_view, Para> kStoredTexts[] = {
    {"oem", Para::OemName}, {"productdate", Para::ProductionDate}, {"name", Para::UserName}};

std::optional<Para> StoredText(std::string_view key) {
  for (const auto& [name, para] : kStoredTexts) {
    if (name == key) return para;
  }
  return std::nullopt;
}

/// A caller that names no size has the room of the API's texts.
std::span<uint8_t> Room(void* value, int size) {
  return {static_cast<uint8_t*>(value), static_cast<size_t>(size > 0 ? size : ORVEX_MAX_TEXT)};
}

/// A text that does not fit is cut.
HRESULT GiveText(void* value, int size, std::string_view text) {
  if (!value) return E_POINTER;
  CopyText(std::span(static_cast<char*>(value), std::min(Room(value, size).size(), text.size() + 1)), text);
  return S_OK;
}

/// The number of bytes; `kMoreData` when they do not all fit.
int GiveWhole(void* value, int size, const void* bytes, size_t count) {
  if (!value) return E_POINTER;
  if (size < static_cast<int>(count)) return kMoreData;
  std::memcpy(value, bytes, count);
  return static_cast<int>(count);
}

int GiveAddress(void* value, int size, uint32_t address) {
  const std::string text = IpText(address);
  return GiveWhole(value, size, text.c_str(), text.size() + 1);
}

template <typename Address>
HRESULT WriteAddress(GCam& camera, const void* value, int size) {
  if (size != sizeof(Address)) return E_INVALIDARG;
  if (!value) return E_POINTER;
  Address address;
  std::memcpy(&address, value, sizeof address);
  return camera.WriteAddress(address);
}

}  // namespace

/// E_NOTIMPL for a key that is no number.
int GImpl::QueryNumber(std::string_view key, uint32_t& number) {
  if (key == "oemid") return GetAnnounced(Para::OemId, number);
  const int speed = camera_->Adapter().speed;
  if (key == "gvcptimeout") {
    number = camera_->channel().queue().TimeoutMs();
  } else if (key == "gvcpretry") {
    number = camera_->channel().queue().RetryLimit();
  } else if (key == "gvspwaitpercent") {
    number = WaitPercent();
  } else if (key == "packetsize") {
    number = camera_->PayloadSize();
  } else if (key == "mbps" && speed > 0) {
    number = speed;
  } else if (key == "eepromsize") {
    number = record_.eepromSize;
    return sizeof number;
  } else {
    return E_NOTIMPL;
  }
  return S_OK;
}

int GImpl::bQueryName(std::string_view key, void* value, int size) {
  const AdapterInfo& adapter = camera_->Adapter();
  if (key == "revision") return record_.version;
  if (key == "hwversion") return GiveText(value, size, record_.hardwareVersion);
  if (key == "fwversion") return GiveText(value, size, record_.firmwareVersion);
  if (key == "fpgaversion") return GiveText(value, size, record_.fpgaVersion);
  if (key == "mcuversion") return record_.mcuVersion.empty() ? E_NOTIMPL : GiveText(value, size, record_.mcuVersion);
  if (key == "name") return GiveText(value, size, camera_->Identity().userName);
  if (key == "nic") return GiveText(value, size, adapter.description);
  if (key == "pci") return GiveText(value, size, adapter.pci);
  if (key == "hostip") return GiveAddress(value, size, adapter.address);
  if (key == "ip") return std::min(GiveAddress(value, size, record_.address), 0);
  if (key == "mac") return GiveWhole(value, size, record_.mac.data(), record_.mac.size());

  if (key == "productiondate") {
    const std::string& date = record_.productionDate;
    if (date.size() != 6 && date.size() != 8) return E_UNEXPECTED;
    return GiveText(value, size, date.size() == 6 ? "20" + date : date);
  }
  if (key == "stat") {
    const StreamStatistics statistics = camera_->Statistics();
    return GiveWhole(value, sizeof statistics, &statistics, sizeof statistics);
  }
  if (key == "gigepdrv" || key == "gigepapi" || key == "gigepdrvlogtime") {
    if (!value) return E_POINTER;
    const std::shared_ptr<GEng> engine = Engine();
    return engine ? engine->query(key, Room(value, size)) : E_UNEXPECTED;
  }

  const std::optional<Para> stored = key.starts_with('~') ? StoredText(key.substr(1)) : std::nullopt;
  if (stored || key == "enum") {
    if (!value || size <= 0) return E_INVALIDARG;
    return ReadBlock({.para = stored.value_or(Para::EnumRead), .extraMs = ReadTimeMs(stored ? 0 : size)},
                     Room(value, size));
  }

  uint32_t number = 0;
  const int result = QueryNumber(key, number);
  RETURN_IF_FAILED(result);
  if (!value) return E_POINTER;
  StoreLe(value, number);
  return result;
}

HRESULT GImpl::bSetName(std::string_view key, const void* value, int size) {
  if (key == "reloadflash") return S_FALSE;
  if (key == "gigetimeout") return Put(Para::GigeTimeout, {Word(size)});
  if (key == "mac") return WriteAddress<MacAddress>(*camera_, value, size);
  if (key == "ip") return WriteAddress<GigeIpRecord>(*camera_, value, size);

  if (key == "gvcptimeout" || key == "gvcpretry") {
    if (!open_) return E_UNEXPECTED;
    if (size <= 0 || size > UINT16_MAX) return E_INVALIDARG;
    GQueue& queue = camera_->channel().queue();
    const auto number = static_cast<uint16_t>(size);
    if (key == "gvcptimeout") {
      queue.SetTimeoutMs(number);
    } else {
      // Cameras found from now on take it too; the manager thread reads it when it admits one.
      SetLiveOption(&SdkOptions::gvcpRetry, number);
      queue.SetRetryLimit(number);
    }
    return S_OK;
  }
  if (key == "gvspwaitpercent") {
    waitPercent_ = size;
    PutEngine(EngineSetting::WaitPercent, WaitPercent());
    return S_OK;
  }
  if (key == "gvsplost") {
    PutEngine(EngineSetting::SimulatedLoss, size);
    return S_OK;
  }
  if (key == "vendor") {
    Words words{};
    if (Word(size) > sizeof words || size % sizeof(uint32_t) != 0 || (size != 0 && !value)) return E_INVALIDARG;
    if (size != 0) std::memcpy(words.data(), value, size);
    return Put(Para::Vendor, words);
  }

  const std::optional<Para> stored = StoredText(key);
  if (!stored && key != "enum") return E_NOTIMPL;
  if (!value) return E_INVALIDARG;
  const bool measure = size == kUseTextLength || (size == 0 && stored == Para::UserName);
  const size_t length = measure ? std::strlen(static_cast<const char*>(value)) : Word(size);
  if (length > (stored ? kLongestStoredText : kEnumBytes)) return E_INVALIDARG;
  const auto* bytes = static_cast<const uint8_t*>(value);
  return Put({.para = stored.value_or(Para::EnumWrite),
              .data = {bytes, bytes + length},
              .extraMs = WriteTimeMs(stored ? 0 : length)});
}

}  // namespace orvex::gige
