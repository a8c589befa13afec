#pragma once

// Following the URL with which a port tells where its GenICam description lies.

#include <string>
#include <string_view>

#include "sdk/grabber/feature_access.h"

namespace orvex::grabber {

/// The description that `url` names: from the port's own registers ("local:name;address;length"), or from a local
/// file ("file:"), unzipped when the name ends in ".zip". Empty on any failure, and for every other scheme.
std::string DescriptionFromUrl(std::string_view url, const TLPort& read);

/// The file that a "file:" URL names, as a path of this system.
std::string FileUrlPath(std::string_view url);

}  // namespace orvex::grabber
