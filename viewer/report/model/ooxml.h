#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <pugixml.hpp>

// An Office Open XML package held in memory: its parts by name, the relationships between them and the content types.
namespace skylarq::ooxml {

// The package's entries by name, without a leading slash ("word/document.xml").
class Package {
 public:
  /// A document's parts are small: larger ones come from a damaged or hostile archive, and are not allocated.
  static constexpr uint64_t kMaxBytes = uint64_t(1) << 30;

  // Nothing when the file cannot be read or is no zip archive, or when its parts, names and contents, come to more
  // than `maxBytes` unpacked.
  static std::optional<Package> Open(const std::string& path, uint64_t maxBytes = kMaxBytes);
  // Writes the package beside `path` and renames it over; the system's reason when it cannot be written whole,
  // nothing on success.
  [[nodiscard]] std::error_code Save(const std::string& path) const;

  bool Has(const std::string& name) const { return entries_.contains(name); }
  const std::string* Find(const std::string& name) const;
  void Put(const std::string& name, std::string bytes) { entries_[name] = std::move(bytes); }

  // A name for a new part "<folder>/<stem>N.<extension>" that no entry has yet.
  std::string FreeName(std::string_view folder, std::string_view stem, std::string_view extension) const;

 private:
  std::map<std::string, std::string> entries_;
};

// An XML part parsed for editing; it is written back only when it was loaded.
struct Part {
  std::string name;
  pugi::xml_document xml;
  bool loaded = false;
};
bool Load(const Package& package, Part& part, const std::string& name);
void Store(Package& package, const Part& part);

// "word/document.xml" gives "word/_rels/document.xml.rels".
std::string RelationshipsName(std::string_view part);
// A target of a relationship of `part` resolved against the part's folder ("media/a.png" from "word/document.xml"
// gives "word/media/a.png").
std::string ResolveTarget(std::string_view part, std::string_view target);

inline constexpr std::string_view kImageRelationship =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// Adds a relationship of `type` from `part` to `target` (relative to the part's folder) and gives its id.
std::string AddRelationship(Package& package, const std::string& part, std::string_view type, std::string_view target);
// The target part of relationship `id` of `part`, resolved; empty when there is none.
std::string RelationshipTarget(const Package& package, const std::string& part, std::string_view id);
// Every relationship of `part` of `type`, as resolved targets.
std::map<std::string, std::string> RelationshipsOfType(const Package& package, const std::string& part,
                                                       std::string_view type);

// Makes sure "[Content_Types].xml" gives `contentType` to files that end in `extension`.
void EnsureDefaultContentType(Package& package, std::string_view extension, std::string_view contentType);

}  // namespace skylarq::ooxml
