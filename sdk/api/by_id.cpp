// The exports that act on a camera named by its id.

#include <cstring>

#include "sdk/api/forward.h"
#include "sdk/core/camera_id.h"
#include "sdk/core/device_control.h"
#include "sdk/core/firmware.h"
#include "sdk/core/transports.h"

using namespace orvex;

namespace {

constexpr std::string_view kIpKey = "ip";
constexpr std::string_view kMacKey = "mac";

bool IsEmpty(const OrvexChar* text) { return !text || !*text; }

HRESULT ReadInto(char* buffer, HRESULT (*read)(std::string_view, std::string&), const OrvexChar* id) {
  if (IsEmpty(id)) return E_INVALIDARG;
  if (!buffer) return E_POINTER;
  std::string text;
  const HRESULT result = read(TextOf(id), text);
  RETURN_IF_FAILED(result);
  // Only the text and its terminator are written: a serial number fits in less than ORVEX_MAX_TEXT.
  const std::string_view fitting = Truncated(text, ORVEX_MAX_TEXT - 1);
  buffer[fitting.copy(buffer, fitting.size())] = '\0';
  return result;
}

template <typename Record>
HRESULT ReadNetworkRecord(const OrvexChar* id, unsigned length, void* data) {
  if (length < sizeof(Record)) return E_INVALIDARG;
  if (!data) return E_POINTER;
  Record record{};
  RETURN_IF_FAILED(gige_read_id(TrimCamId(TextOf(id)), record));
  std::memcpy(data, &record, sizeof(record));
  return sizeof(record);
}

template <typename Record>
HRESULT WriteNetworkRecord(const OrvexChar* id, unsigned length, const void* data) {
  if (length != sizeof(Record)) return E_INVALIDARG;
  if (!data) return E_POINTER;
  Record record{};
  std::memcpy(&record, data, sizeof(record));
  return gige_write_id(TrimCamId(TextOf(id)), record);
}

}  // namespace

extern "C" {

HRESULT Orvex_Enable(const OrvexChar* id, int enable) noexcept {
  LOG_API("Api_Enable", "%s, %d", TextOf(id).c_str(), enable);
  return EnableById(TextOf(id), enable != 0);
}

HRESULT Orvex_Replug(const OrvexChar* id) noexcept {
  LOG_API("Api_Replug", "%s", TextOf(id).c_str());
  return ReplugById(TextOf(id));
}

HRESULT Orvex_Update(const OrvexChar* id, const OrvexChar* file, OrvexProgressCallback progress,
                     void* context) noexcept {
  LOG_API("Api_Update", "%s, %s, %p, %p", TextOf(id).c_str(), TextOf(file).c_str(), progress, context);
  if (!id || !file) return E_POINTER;
  if (IsEmpty(id) || IsEmpty(file)) return E_INVALIDARG;
  return DoUpdate(TrimCamId(TextOf(id)), PathFromUtf8(TextOf(file)), progress, context);
}

HRESULT Orvex_put_Name(const OrvexChar* id, const char* name) noexcept {
  if (IsEmpty(id)) return E_INVALIDARG;
  LOG_API("Api_put_Name", "%s, %s", TextOf(id).c_str(), TextOf(name).c_str());
  return name ? WriteNameById(TextOf(id), name) : E_POINTER;
}

HRESULT Orvex_get_Name(const OrvexChar* id, char name[ORVEX_MAX_TEXT]) noexcept {
  return ReadInto(name, ReadNameById, id);
}

HRESULT Orvex_query_SerialNumber(const OrvexChar* id, char serial[ORVEX_MAX_TEXT]) noexcept {
  return ReadInto(serial, ReadSnById, id);
}

HRESULT DllReplug(const OrvexChar* id) noexcept { return Orvex_Replug(id); }
HRESULT DllputName(const OrvexChar* id, const char* name) noexcept { return Orvex_put_Name(id, name); }
HRESULT DllgetName(const OrvexChar* id, char name[ORVEX_MAX_TEXT]) noexcept { return Orvex_get_Name(id, name); }
HRESULT DllIsBusy(const OrvexChar* id) noexcept { return IsBusyById(TextOf(id)); }

HRESULT DllGigeReadId(const OrvexChar* id, const char* key, unsigned length, void* data) noexcept {
  if (IsEmpty(id) || !key) return E_INVALIDARG;
  if (key == kIpKey) return ReadNetworkRecord<GigeIpRecord>(id, length, data);
  if (key == kMacKey) return ReadNetworkRecord<MacAddress>(id, length, data);
  return E_INVALIDARG;
}

HRESULT DllGigeWriteId(const OrvexChar* id, const char* key, unsigned length, const void* data) noexcept {
  if (IsEmpty(id) || !key) return E_INVALIDARG;
  LOG_API("DllGigeWriteId", "%s, %s, %u, %p", TextOf(id).c_str(), key, length, data);
  if (key == kIpKey) return WriteNetworkRecord<GigeIpRecord>(id, length, data);
  if (key == kMacKey) return WriteNetworkRecord<MacAddress>(id, length, data);
  return E_INVALIDARG;
}

}  // extern "C"
