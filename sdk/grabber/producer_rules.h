#pragma once

// What the SDK knows of producer modules before it loads one: their file names, their vendors' habits, and how their
// error codes read as results.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/base/result.h"

namespace orvex::grabber {

/// A producer's result code as the SDK's result.
HRESULT gentl_hresult(int32_t code);

/// The producers whose habits the SDK works around, recognised by file name.
enum class Vendor : uint8_t { ActiveSilicon, Itk, Magewell, Euresys, Matrox, Hikrobot, Dalsa };
inline constexpr size_t kVendorCount = 7;

/// Whether the file name of `path` marks the producer of `vendor`; letter case does not count.
bool IsVendor(Vendor vendor, const std::filesystem::path& path);

/// The vendor flags of a producer, indexed by `Vendor`.
struct VendorFlags {
  bool flag[kVendorCount] = {};
  explicit VendorFlags(const std::filesystem::path& path);
  [[nodiscard]] bool operator[](Vendor vendor) const { return flag[static_cast<size_t>(vendor)]; }
  /// The tag of logs and of the "vendor" query; empty for none.
  [[nodiscard]] const char* Name() const;
  /// A producer that must stay loaded when its start-up fails.
  [[nodiscard]] bool KeepsLoadedOnFailure() const;
  /// A producer that is closed when the SDK shuts down.
  [[nodiscard]] bool ClosedAtShutdown() const;
};

/// The search path's separator: ";" on Windows, ":" elsewhere.
char SearchPathSeparator();

/// Appends the known producers found in the directories of `searchPath`, directory by directory in path order, each
/// in the fixed name order; duplicates of a directory are dropped.
void find_producers(std::string_view searchPath, std::vector<std::filesystem::path>& list);

/// Writes the Camera Link protocol file into `directory` when it is missing or empty.
void prepare_cl_protocol(const std::filesystem::path& directory);

}  // namespace orvex::grabber
