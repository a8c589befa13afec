#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orvex {

/// Maps a word of memory that all processes of the computer share under `name`, and that starts as 0. Null, with the
/// reason in `error`, on failure. POSIX keeps it as a file in `folder`.
std::shared_ptr<uint32_t> MapSharedWord(const std::string& name, std::string& error,
                                        const std::string& folder = "/tmp/boost_interprocess");

}  // namespace orvex
