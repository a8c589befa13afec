#include "sdk/api/library_options.h"

#include <algorithm>
#include <climits>
#include <variant>

#include "sdk/base/log.h"
#include "sdk/base/options.h"

namespace orvex {
namespace {

constexpr char kLogName[] = "GlobalOpton";
constexpr int kHighestLossRate = 10000;
constexpr int kMaxDefectBytes = 0x400000;
constexpr int kMaxDefectPixels = 0xFFFFF;

struct LibraryOption {
  unsigned id;
  const char* name;
  std::variant<bool SdkOptions::*, uint16_t SdkOptions::*, int32_t SdkOptions::*> field;
  int min = INT_MIN;
  int max = INT_MAX;
  bool readable = true;
};

constexpr LibraryOption kLibraryOptions[] = {
    {ORVEX_OPTION_GVSP_LOST, "GvspLost", &SdkOptions::gvspLost, 0, kHighestLossRate},
    {ORVEX_OPTION_GVCP_LOST, "GvcpLost", &SdkOptions::gvcpLost, 0, kHighestLossRate},
    {ORVEX_OPTION_MIN_TEC_TARGET, "MinTecTarget", &SdkOptions::minTecTarget},
    {ORVEX_OPTION_MAX_TEC_TARGET, "MaxTecTarget", &SdkOptions::maxTecTarget},
    {.id = ORVEX_OPTION_SUPPORT_WIFI, .name = "SupportWifi", .field = &SdkOptions::supportWifi, .readable = false},
    {ORVEX_OPTION_MAX_GAMMA, "MaxGamma", &SdkOptions::maxGamma, kLowestMaxGamma, kHighestMaxGamma},
    {ORVEX_OPTION_TEC_FAN, "TecFan", &SdkOptions::tecFan},
    {ORVEX_OPTION_GVSP_BLOCK, "GvspBlock", &SdkOptions::gvspBlock, 0, UINT16_MAX},
};

const LibraryOption* FindOption(unsigned id) {
  const auto found = std::ranges::find(kLibraryOptions, id, &LibraryOption::id);
  return found == std::end(kLibraryOptions) ? nullptr : found;
}

int ValueOf(const LibraryOption& option) {
  return std::visit([](auto field) { return static_cast<int>(LiveOption(field)); }, option.field);
}

}  // namespace

HRESULT GlobalOpton(unsigned id, int value) {
  const LibraryOption* option = FindOption(id);
  if (!option) return E_INVALIDARG;
  if (value < option->min || value > option->max) {
    LOG_DEBUG(kLogName, "%s, out of range, %d, [%d, %d]", option->name, value, option->min, option->max);
    return E_INVALIDARG;
  }
  const auto store = [value]<typename T>(T SdkOptions::*field) { SetLiveOption(field, static_cast<T>(value)); };
  std::visit(store, option->field);
  LOG_DEBUG(kLogName, "%s = %d", option->name, ValueOf(*option));
  return S_OK;
}

HRESULT GetGlobalOption(unsigned id, int* value) {
  const LibraryOption* option = FindOption(id);
  if (!option || !option->readable) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = ValueOf(*option);
  return S_OK;
}

HRESULT WriteLibraryValue(std::string_view key, int value) {
  if (key == "mintectarget") return GlobalOpton(ORVEX_OPTION_MIN_TEC_TARGET, value);
  if (key == "maxgamma") return GlobalOpton(ORVEX_OPTION_MAX_GAMMA, value);
  if (key == "tecfan") return GlobalOpton(ORVEX_OPTION_TEC_FAN, value);
  return E_INVALIDARG;
}

HRESULT ReadLibraryValue(std::string_view key, int& value) {
  const std::pair<std::string_view, int> values[] = {
      {"maxdefectsize", kMaxDefectBytes},
      {"maxdefectpixel", kMaxDefectPixels},
      {"mintectarget", LiveOption(&SdkOptions::minTecTarget)},
      {"maxgamma", LiveOption(&SdkOptions::maxGamma)},
  };
  for (const auto& [name, current] : values) {
    if (name != key) continue;
    value = current;
    return S_OK;
  }
  return E_INVALIDARG;
}

}  // namespace orvex
