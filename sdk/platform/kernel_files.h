#pragma once

#include <string>
#include <string_view>

// Readers of single values in /proc, sysfs and the device tree. Each looks at no more than 255 bytes of a line,
// stops at a NUL, and gives an empty text on any failure.

namespace orvex {

/// The first line, without trailing carriage returns and line feeds.
std::string ReadFirstLine(const std::string& path);

/// Everything before the first line feed.
std::string ReadSysfsLine(const std::string& path);

/// The value of the first "key: value" line that starts with `key`, without leading blanks, up to the next colon.
std::string ReadProcField(const std::string& path, std::string_view key);

}  // namespace orvex
