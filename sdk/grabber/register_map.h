#pragma once

// The register map of a GenICam XML description: for each feature the SDK knows by name, where its register lies
// and how to read it. No node engine runs; only the registers and the static values written in the XML are kept.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/base/result.h"

namespace orvex::grabber {

/// What a known feature is, which decides the XML elements accepted for it.
enum class TLType : uint8_t { String = 1, Integer = 2, Float = 3, Command = 4, Enumeration = 5, Boolean = 6 };

/// Feature name to type; the names compare exactly.
using TLTypeMap = std::map<std::string, TLType, std::less<>>;

/// The device-module description of a grabber behind a producer.
const TLTypeMap& GrabberFeatureTypes();
/// The same for Camera Link and CoaXPress link producers.
const TLTypeMap& ClGrabberFeatureTypes();
/// The same for producers that name the image format with a Device prefix.
const TLTypeMap& DeviceFeatureTypes();
/// The interface-module description: link configuration and CoaXPress power.
const TLTypeMap& LinkFeatureTypes();
/// A camera's own description.
const TLTypeMap& CamFeatureTypes();

struct TLEnumEntry {
  std::string name;
  uint32_t value = 0;
};

/// One registered feature.
struct TLNode {
  std::string name;
  TLType type = TLType::String;
  bool isUnsigned = false;
  bool littleEndian = false;
  uint64_t address = 0;
  uint32_t length = 0;

  // Integer; value and default also serve the enumeration.
  uint32_t max = 0, min = 0, def = 0, inc = 0, value = 0;
  // Float.
  float fmax = 0, fmin = 0, fdef = 0, fvalue = 0;
  // Command.
  uint32_t commandValue = 0;
  // Enumeration, in document order.
  std::vector<TLEnumEntry> entries;
  // Boolean.
  uint8_t onValue = 0, offValue = 0, boolDef = 0;

  /// The entry of that exact name.
  [[nodiscard]] const TLEnumEntry* Entry(std::string_view entryName) const;
};

/// Limits on a description, applied before it is parsed: a deeper or larger one is refused whole.
inline constexpr size_t kMaxXmlDepth = 256;
inline constexpr size_t kMaxXmlSize = size_t{64} << 20;

/// True when no element of `xml` nests deeper than `maxDepth`. Comments, CDATA, declarations and quoted attribute
/// values are passed over as a reader sees them; an unterminated one counts as too deep.
[[nodiscard]] bool XmlDepthWithin(std::string_view xml, size_t maxDepth);

class TLXml {
 public:
  /// Parses at once; nothing escapes. The outcome is in `status`.
  TLXml(std::string_view xml, const TLTypeMap& types);
  virtual ~TLXml() = default;
  TLXml(const TLXml&) = delete;
  TLXml& operator=(const TLXml&) = delete;

  [[nodiscard]] HRESULT status() const { return status_; }
  [[nodiscard]] const TLNode* findNode(std::string_view name) const;
  [[nodiscard]] bool hasNode(std::string_view name) const { return findNode(name) != nullptr; }
  /// The name itself when registered, else the first registered name in byte order that contains it.
  [[nodiscard]] std::optional<std::string> matchName(std::string_view name) const;
  [[nodiscard]] size_t size() const { return nodes_.size(); }

 protected:
  HRESULT status_ = E_FAIL;

 private:
  const TLTypeMap& types_;
  std::map<std::string, TLNode, std::less<>> nodes_;
  friend struct TLXmlParser;
};

namespace detail {
/// The unsigned 32-bit reading of a number text: automatic base, never fails.
uint32_t ToU32(std::string_view text);
/// The 64-bit reading of an address: automatic base; throws std::invalid_argument or std::out_of_range.
uint64_t ToU64(const std::string& text);
}  // namespace detail

}  // namespace orvex::grabber
