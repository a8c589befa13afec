// Reading a GenICam XML description into the register map.

#include "sdk/grabber/register_map.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "sdk/base/log.h"

namespace orvex::grabber {

using Tree = boost::property_tree::ptree;

const TLEnumEntry* TLNode::Entry(std::string_view entryName) const {
  for (const TLEnumEntry& entry : entries) {
    if (entry.name == entryName) return &entry;
  }
  return nullptr;
}

namespace detail {

uint32_t ToU32(std::string_view text) {
  constexpr uint32_t kSaturated = 0xFFFFFFFF;
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  const std::string digits(text.substr(at));
  if (digits.empty() || digits[0] == '-' || digits[0] == '+' || std::isspace(static_cast<unsigned char>(digits[0]))) {
    return 0;
  }
  errno = 0;
  const unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, 0);
  if (errno == ERANGE || magnitude > kSaturated) return kSaturated;
  const auto value = static_cast<uint32_t>(magnitude);
  return negative ? 0u - value : value;
}

uint64_t ToU64(const std::string& text) { return std::stoull(text, nullptr, 0); }

}  // namespace detail

namespace {

using detail::ToU32;

constexpr char kAttributes[] = "<xmlattr>";

constexpr std::array<std::string_view, 9> kFeatureElements = {"StringReg", "String",  "Integer",     "IntReg", "Float",
                                                              "FloatReg",  "Command", "Enumeration", "Boolean"};

bool IsFeatureElement(std::string_view element) {
  return std::find(kFeatureElements.begin(), kFeatureElements.end(), element) != kFeatureElements.end();
}

/// The elements accepted for each type.
bool Accepts(TLType type, std::string_view element) {
  switch (type) {
    case TLType::String: return element == "StringReg" || element == "String";
    case TLType::Integer: return element == "Integer" || element == "IntReg";
    case TLType::Float: return element == "Float" || element == "FloatReg";
    case TLType::Command: return element == "Command";
    case TLType::Enumeration: return element == "Enumeration";
    case TLType::Boolean: return element == "Boolean" || element == "Integer" || element == "Enumeration";
  }
  return false;
}

/// The types whose registers carry byte order and sign.
bool IsIntegral(TLType type) {
  return type == TLType::Integer || type == TLType::Command || type == TLType::Enumeration || type == TLType::Boolean;
}

std::optional<std::string> NameOf(const Tree& element) {
  const auto attributes = element.get_child_optional(kAttributes);
  if (!attributes) return std::nullopt;
  const auto name = attributes->get_child_optional("Name");
  if (!name) return std::nullopt;
  return name->data();
}

const Tree* Child(const Tree& element, std::string_view key) {
  for (const auto& [childKey, child] : element) {
    if (childKey == key) return &child;
  }
  return nullptr;
}

/// A lenient reading, as the runtime's text-to-double conversion gives: the leading number, else 0.
float LenientFloat(const Tree* element) { return element ? static_cast<float>(std::atof(element->data().c_str())) : 0; }

/// The whole text, apart from surrounding blanks, must be a number in the classic locale.
float StrictFloat(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  if (in.fail()) throw std::invalid_argument("bad float: " + text.substr(0, 64));
  in >> std::ws;
  if (!in.eof()) throw std::invalid_argument("bad float: " + text.substr(0, 64));
  return static_cast<float>(value);
}

}  // namespace

/// One pass over a document: an index of its feature elements, then the walk.
struct TLXmlParser {
  TLXml& map;
  /// The first feature element of each name, in document order, and the first one of each name with a Value.
  std::unordered_map<std::string, const Tree*> byName, byNameWithValue;

  void Index(const Tree& element) {
    for (const auto& [key, child] : element) {
      if (!IsFeatureElement(key)) {
        Index(child);
        continue;
      }
      if (const auto name = NameOf(child)) {
        byName.try_emplace(*name, &child);
        if (Child(child, "Value")) byNameWithValue.try_emplace(*name, &child);
      }
    }
  }

  const Tree* ValueOf(const std::string& name) const {
    const auto found = byNameWithValue.find(name);
    return found == byNameWithValue.end() ? nullptr : Child(*found->second, "Value");
  }

  /// The default of a feature: the Value of the feature named with the suffix Def.
  std::optional<uint32_t> DefaultOf(const std::string& name) const {
    const Tree* value = ValueOf(name + "Def");
    if (!value) return std::nullopt;
    return ToU32(value->data());
  }

  void Walk(const std::string& key, const Tree& element) {
    if (!IsFeatureElement(key)) {
      for (const auto& [childKey, child] : element) Walk(childKey, child);
      return;
    }
    const auto name = NameOf(element);
    if (!name) return;
    const auto type = map.types_.find(*name);
    if (type == map.types_.end()) return;
    if (!Accepts(type->second, key)) {
      LOG_DEBUG("parse", "type mismatch, %s", name->c_str());
      return;
    }
    CheckNode(type->second, *name, element);
  }

  void RegisterInfo(TLNode& node, const Tree& element) const {
    for (const auto& [key, child] : element) {
      if (key == "Address") node.address += detail::ToU64(child.data());
    }
    if (const Tree* pointer = Child(element, "pAddress")) {
      if (const Tree* value = ValueOf(pointer->data())) node.address += detail::ToU64(value->data());
    }
    if (node.type != TLType::Float) {
      if (const Tree* length = Child(element, "Length")) node.length = ToU32(length->data());
    }
    if (!IsIntegral(node.type)) return;
    if (const Tree* order = Child(element, "Endianess")) {
      if (order->data() == "BigEndian") node.littleEndian = false;
      if (order->data() == "LittleEndian") node.littleEndian = true;
    }
    if (const Tree* sign = Child(element, "Sign")) node.isUnsigned = sign->data() != "Signed";
  }

  void Values(TLNode& node, const Tree& element) const {
    const auto u32 = [&](std::string_view key) {
      const Tree* child = Child(element, key);
      return child ? ToU32(child->data()) : 0u;
    };
    switch (node.type) {
      case TLType::Integer:
        node.value = u32("Value");
        node.max = u32("Max");
        node.min = u32("Min");
        node.inc = u32("Inc");
        node.def = DefaultOf(node.name).value_or(0);
        break;
      case TLType::Float: {
        if (const Tree* value = Child(element, "Value")) node.fvalue = StrictFloat(value->data());
        node.fmax = LenientFloat(Child(element, "Max"));
        node.fmin = LenientFloat(Child(element, "Min"));
        node.fdef = LenientFloat(ValueOf(node.name + "Def"));
        break;
      }
      case TLType::Command: node.commandValue = u32("CommandValue"); break;
      case TLType::Enumeration:
        for (const auto& [key, child] : element) {
          if (key != "EnumEntry") continue;
          const auto entryName = NameOf(child);
          const Tree* value = Child(child, "Value");
          if (entryName && value) node.entries.push_back({*entryName, ToU32(value->data())});
        }
        node.value = u32("Value");
        node.def = DefaultOf(node.name).value_or(node.entries.empty() ? 0 : node.entries.front().value);
        break;
      case TLType::Boolean:
        if (Child(element, "OnValue")) node.onValue = static_cast<uint8_t>(u32("OnValue"));
        if (Child(element, "OffValue")) node.offValue = static_cast<uint8_t>(u32("OffValue"));
        node.boolDef = static_cast<uint8_t>(DefaultOf(node.name).value_or(0));
        break;
      case TLType::String: break;
    }
  }

  void CheckNode(TLType type, const std::string& name, const Tree& element) {
    TLNode node{.name = name, .type = type};
    if (IsIntegral(type)) {
      node.isUnsigned = true;
      node.littleEndian = true;
    }
    if (type == TLType::Boolean) node.onValue = 1;
    RegisterInfo(node, element);
    Values(node, element);
    if (const Tree* pointer = Child(element, "pValue")) {
      const auto target = byName.find(pointer->data());
      if (target != byName.end()) RegisterInfo(node, *target->second);
    }
    if (type == TLType::String && node.length == 0) {
      LOG_DEBUG("checkNode", "%s, zero length", name.c_str());
      return;
    }
    if (IsIntegral(type)) {
      if (node.length == 0) node.length = 4;
      if (node.length != 1 && node.length != 2 && node.length != 4 && node.length != 8) {
        LOG_DEBUG("checkNode", "%s, bad length", name.c_str());
        return;
      }
      if (type == TLType::Enumeration && node.entries.empty()) {
        LOG_DEBUG("checkNode", "%s, enum empty", name.c_str());
        return;
      }
    }
    map.nodes_.try_emplace(name, std::move(node));
  }
};

bool XmlDepthWithin(std::string_view xml, size_t maxDepth) {
  size_t depth = 0;
  size_t at = 0;
  const auto skipPast = [&](std::string_view end) {
    const size_t found = xml.find(end, at);
    if (found == std::string_view::npos) return false;
    at = found + end.size();
    return true;
  };
  while ((at = xml.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = xml.substr(at);
    if (rest.starts_with("<!--")) {
      if (!skipPast("-->")) return false;
    } else if (rest.starts_with("<![CDATA[")) {
      if (!skipPast("]]>")) return false;
    } else if (rest.starts_with("<?")) {
      if (!skipPast("?>")) return false;
    } else if (rest.starts_with("<!")) {
      // A declaration; a document type may hold an internal subset in brackets.
      size_t brackets = 0;
      for (++at;; ++at) {
        if (at >= xml.size()) return false;
        if (xml[at] == '[') ++brackets;
        if (xml[at] == ']' && brackets > 0) --brackets;
        if (xml[at] == '>' && brackets == 0) break;
      }
      ++at;
    } else if (rest.starts_with("</")) {
      if (depth > 0) --depth;
      if (!skipPast(">")) return false;
    } else {
      char quote = 0;
      for (++at;; ++at) {
        if (at >= xml.size()) return false;
        const char c = xml[at];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (xml[at - 1] != '/' && ++depth > maxDepth) return false;
      ++at;
    }
  }
  return true;
}

TLXml::TLXml(std::string_view xml, const TLTypeMap& types) : types_(types) {
  // The reader recurses once per nested element and would overflow the stack on a hostile document.
  if (xml.size() > kMaxXmlSize || !XmlDepthWithin(xml, kMaxXmlDepth)) {
    LOG_DEBUG("TLXml", "refused, size = %zu", xml.size());
    return;
  }
  try {
    Tree document;
    std::istringstream in{std::string(xml)};
    boost::property_tree::read_xml(in, document);
    LOG_DEBUG("TLXml", "read xml ok");
    const auto root = document.get_child_optional("RegisterDescription");
    if (!root) return;
    TLXmlParser parser{*this, {}, {}};
    parser.Index(*root);
    for (const auto& [key, child] : *root) parser.Walk(key, child);
    LOG_DEBUG("TLXml", "parse ok, %zu", nodes_.size());
    status_ = S_OK;
  } catch (const std::exception& error) {
    LOG_DEBUG("TLXml", "ex = %s", error.what());
  }
}

const TLNode* TLXml::findNode(std::string_view name) const {
  const auto found = nodes_.find(name);
  return found == nodes_.end() ? nullptr : &found->second;
}

std::optional<std::string> TLXml::matchName(std::string_view name) const {
  if (hasNode(name)) return std::string(name);
  for (const auto& [registered, node] : nodes_) {
    if (registered.find(name) != std::string::npos) return registered;
  }
  return std::nullopt;
}

}  // namespace orvex::grabber
