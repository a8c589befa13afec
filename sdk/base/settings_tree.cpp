#include "sdk/base/settings_tree.h"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <sstream>

namespace orvex {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int kMaxJsonDepth = 32;

/// The JSON reader recurses once per level, so a damaged file could otherwise overflow the stack.
void CheckJsonDepth(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      inString = !inString;
    } else if (inString) {
      if (c == '\\') ++i;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxJsonDepth) throw std::runtime_error("nested too deeply");
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
}

}  // namespace

struct SettingsTree::Tree {
  boost::property_tree::ptree root;
};

SettingsTree::SettingsTree() : tree_(std::make_unique<Tree>()) {}

SettingsTree::~SettingsTree() = default;

std::optional<std::string> SettingsTree::Get(std::string_view key) const {
  const auto node = tree_->root.get_child_optional(std::string(key));
  if (!node) return std::nullopt;
  return node->data();
}

void SettingsTree::Put(std::string_view key, const std::string& value) { tree_->root.put(std::string(key), value); }

void SettingsTree::Clear() { tree_->root.clear(); }

bool SettingsTree::ForEachTopLevel(const std::function<bool(const std::string&, const std::string&)>& visit) const {
  for (const auto& [key, node] : tree_->root) {
    if (!visit(key, node.data())) return false;
  }
  return true;
}

void SettingsTree::Parse(std::string_view text, Format format) {
  // Windows editors like to put one there, and the INI reader would take it for part of the first key.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::istringstream stream{std::string(text)};
  stream.imbue(std::locale::classic());
  if (format == Format::Json) {
    CheckJsonDepth(text);
    boost::property_tree::read_json(stream, tree_->root);
  } else {
    boost::property_tree::read_ini(stream, tree_->root);
  }
}

std::string SettingsTree::Serialize(Format format) const {
  std::ostringstream stream;
  if (format == Format::Json) {
    boost::property_tree::write_json(stream, tree_->root);
  } else {
    boost::property_tree::write_ini(stream, tree_->root);
  }
  return std::move(stream).str();
}

}  // namespace orvex
