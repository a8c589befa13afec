#include "sdk/core/camera_id.h"

#include <utility>

namespace orvex {
namespace {

constexpr std::pair<char, std::string_view> kModes[] = {{'@', "wb=rgb"}, {'$', "wb=rgb;ae=false"}};

/// Look-ups also tolerate two mode characters that opening does not know.
constexpr std::string_view kIgnoredByLookups = "!@$%";

constexpr std::pair<std::string_view, TransportKind> kTransportPrefixes[] = {
    {"~", TransportKind::Gige}, {"ip:", TransportKind::Gige}, {"mac:", TransportKind::Gige},
    {"|", TransportKind::Pcie}, {"^", TransportKind::GenTl},
};

}  // namespace

SplitId SplitCamId(std::string_view id) {
  SplitId split;
  for (const auto& [mode, parameters] : kModes) {
    if (id.starts_with(mode)) split.param = parameters;
  }
  if (!split.param.empty()) id.remove_prefix(1);
  split.camId = id.substr(0, id.find(kParameterMark));
  split.param += id.substr(split.camId.size());
  return split;
}

std::string TrimCamId(std::string_view id) {
  if (id.find_first_of(kIgnoredByLookups) == 0) id.remove_prefix(1);
  return std::string(id.substr(0, id.find(kParameterMark)));
}

std::optional<TransportKind> TransportOfId(std::string_view camId) {
  for (const auto& [prefix, kind] : kTransportPrefixes) {
    if (camId.starts_with(prefix)) return kind;
  }
  return std::nullopt;
}

}  // namespace orvex
