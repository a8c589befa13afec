#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvex {

/// The pieces of `text` between any of the `separators`, empty ones included: n separators make n + 1 pieces.
inline std::vector<std::string> SplitAtAny(std::string_view text, std::string_view separators) {
  std::vector<std::string> pieces(1);
  for (const char c : text) {
    if (separators.find(c) != std::string_view::npos) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(c);
    }
  }
  return pieces;
}

}  // namespace orvex
