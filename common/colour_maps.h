#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The built-in colour maps, shared by the SDK's pseudo colour and the viewer's.
namespace orvex {

/// The built-in colour maps are numbered from 1 to this.
inline constexpr int kColorMapCount = 26;

/// The red, green and blue that each sample value is shown in.
template <typename T>
using Palette = std::array<std::vector<T>, 3>;

/// The name of a built-in map; empty if there is no such map.
std::string_view ColorMapName(int number);

/// The names of the built-in maps, in the order of their numbers.
std::vector<std::string> GetColormapNames();

/// Samples a built-in map for every value of `bitDepth` bits; nothing if there is no such map. `T` is uint8_t or
/// uint16_t.
template <typename T>
std::optional<Palette<T>> BuildColorMapLut(int number, int bitDepth);

/// An even blend between two colours, each with red in bits 0-7, green in 8-15 and blue in 16-23.
template <typename T>
Palette<T> MakePseudoGradient(uint32_t startColor, uint32_t endColor, int bitDepth);

}  // namespace orvex
