// Producer file names, vendor habits and result codes.

#include "sdk/grabber/producer_rules.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "common/utf.h"
#include "sdk/base/number_text.h"
#include "sdk/base/split.h"

namespace orvex::grabber {
namespace {

constexpr HRESULT kPending = E_PENDING;

/// The codes of the producer interface, from -1001 down.
constexpr HRESULT kProducerErrors[] = {
    E_FAIL,          // error
    E_UNEXPECTED,    // not initialised
    E_NOTIMPL,       // not implemented
    E_BUSY,          // resource in use
    E_ACCESSDENIED,  // access denied
    E_INVALIDARG,    // invalid handle
    E_INVALIDARG,    // invalid id
    kPending,        // no data
    E_INVALIDARG,    // invalid parameter
    E_GEN_FAILURE,   // input or output
    RPC_E_TIMEOUT,   // timeout
    E_FAIL,          // abort
    E_INVALIDARG,    // invalid buffer
    kPending,        // not available
    E_INVALIDARG,    // invalid address
    E_INVALIDARG,    // buffer too small
    E_INVALIDARG,    // invalid index
    E_FAIL,          // parsing chunk data
    E_INVALIDARG,    // invalid value
    E_OUTOFMEMORY,   // resource exhausted
    E_OUTOFMEMORY,   // out of memory
    E_BUSY,          // busy
};
constexpr int32_t kFirstProducerError = -1001;

enum class Rule { BeginsWith, Equals };
struct VendorRule {
  Vendor vendor;
  Rule rule;
  std::string_view text;
};
constexpr VendorRule kVendorRules[] = {
    {Vendor::ActiveSilicon, Rule::BeginsWith, "TLActiveSilicon"},
    {Vendor::Itk, Rule::BeginsWith, "Itk"},
    {Vendor::Magewell, Rule::Equals, "cxplink_gentl.cti"},
    {Vendor::Magewell, Rule::Equals, "cameralink_gentl.cti"},
    {Vendor::Euresys, Rule::Equals, "coaxlink.cti"},
    {Vendor::Matrox, Rule::BeginsWith, "Matrox"},
    {Vendor::Hikrobot, Rule::BeginsWith, "MvFGProducer"},
    {Vendor::Dalsa, Rule::BeginsWith, "CorXtium"},
};

/// The tags, in the order in which a module's tag is chosen.
constexpr std::pair<Vendor, const char*> kVendorNames[] = {
    {Vendor::Euresys, "Euresys"}, {Vendor::Magewell, "Magewell"},
    {Vendor::Itk, "Itk"},         {Vendor::ActiveSilicon, "ActiveSilicon"},
    {Vendor::Matrox, "Matrox"},   {Vendor::Hikrobot, "Hikrobot"},
    {Vendor::Dalsa, "Dalsa"}};

constexpr std::string_view kKnownProducers[] = {
    "MvFGProducerCML.cti",  "MvFGProducerCXP.cti",  "TLActiveSilicon_FBD02.cti",
    "coaxlink.cti",         "Matrox.CoaXPress.cti", "cxplink_gentl.cti",
    "cameralink_gentl.cti", "ItkCXPBoardTL.cti",    "CorXtium2CXPPX8GenTL.cti"};

constexpr char kClProtocolLine[] = "Active Silicon#PHX001.1.1:GenICam#GenCP_01_00";

}  // namespace

HRESULT gentl_hresult(int32_t code) {
  if (code >= 0) return static_cast<HRESULT>(code);
  const int64_t index = int64_t{kFirstProducerError} - code;
  if (index < 0 || index >= static_cast<int64_t>(std::size(kProducerErrors))) return E_FAIL;
  return kProducerErrors[index];
}

bool IsVendor(Vendor vendor, const std::filesystem::path& path) {
  const std::string name = PathToUtf8(path.filename());
  return std::any_of(std::begin(kVendorRules), std::end(kVendorRules), [&](const VendorRule& rule) {
    return rule.vendor == vendor &&
           (rule.rule == Rule::Equals ? EqualsIgnoringCase(name, rule.text) : StartsWithIgnoringCase(name, rule.text));
  });
}

VendorFlags::VendorFlags(const std::filesystem::path& path) {
  for (size_t i = 0; i < kVendorCount; ++i) flag[i] = IsVendor(static_cast<Vendor>(i), path);
}

const char* VendorFlags::Name() const {
  for (const auto& [vendor, name] : kVendorNames) {
    if ((*this)[vendor]) return name;
  }
  return "";
}

bool VendorFlags::KeepsLoadedOnFailure() const {
  using enum Vendor;
  return (*this)[ActiveSilicon] || (*this)[Itk] || (*this)[Euresys] || (*this)[Magewell];
}

bool VendorFlags::ClosedAtShutdown() const {
  using enum Vendor;
  return !(KeepsLoadedOnFailure() || (*this)[Matrox] || (*this)[Dalsa]);
}

char SearchPathSeparator() {
#ifdef _WIN32
  return ';';
#else
  return ':';
#endif
}

void find_producers(std::string_view searchPath, std::vector<std::filesystem::path>& list) {
  std::set<std::filesystem::path> directories;
  const char separator = SearchPathSeparator();
  for (const std::string& piece : SplitAtAny(searchPath, {&separator, 1})) {
    if (piece.empty()) continue;
    try {
      directories.insert(PathFromUtf8(piece).lexically_normal());
    } catch (const std::exception&) {
    }
  }
  for (const std::filesystem::path& directory : directories) {
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error)) continue;
    for (const std::string_view name : kKnownProducers) {
      const std::filesystem::path candidate = directory / name;
      if (std::filesystem::exists(candidate, error)) list.push_back(candidate);
    }
  }
}

void prepare_cl_protocol(const std::filesystem::path& directory) {
  std::error_code error;
  if (directory.empty() || !std::filesystem::is_directory(directory, error)) return;
  const std::filesystem::path file = directory / "CLProtocolMap.txt";
  // An unreadable size counts as content: the file is left alone rather than the manager thread failing.
  if (std::filesystem::exists(file, error)) {
    const auto size = std::filesystem::file_size(file, error);
    if (error || size != 0) return;
  }
  if (FILE* out = std::fopen(file.string().c_str(), "wt")) {
    std::fwrite(kClProtocolLine, 1, sizeof kClProtocolLine - 1, out);
    std::fclose(out);
  }
}

}  // namespace orvex::grabber
