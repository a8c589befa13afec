#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvex {

/// Named texts, read from and written to INI or JSON. A '.' in a key separates sections. Not thread-safe.
class SettingsTree {
 public:
  enum class Format { Ini, Json };

  SettingsTree();
  ~SettingsTree();

  std::optional<std::string> Get(std::string_view key) const;
  void Put(std::string_view key, const std::string& value);
  void Clear();

  /// Visits the keys outside any section, in order, until `visit` returns false. Returns whether it never did.
  bool ForEachTopLevel(const std::function<bool(const std::string& key, const std::string& value)>& visit) const;

  /// Replaces the content. Throws `std::runtime_error` for a malformed text, and then changes nothing.
  void Parse(std::string_view text, Format format);
  /// Throws `std::runtime_error` when the format cannot hold the content.
  std::string Serialize(Format format) const;

 private:
  struct Tree;
  std::unique_ptr<Tree> tree_;
};

}  // namespace orvex
