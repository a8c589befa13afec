#include "viewer/report/model/ooxml.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cerrno>
#include <ctime>
#include <sstream>
#include <vector>

#include "common/file_io.h"

namespace skylarq::ooxml {
namespace {

constexpr const char* kRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kContentTypes = "[Content_Types].xml";

std::string Folder(std::string_view part) {
  const auto slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

/// The local time now, as the entries of a zip carry it.
tm_zip ZipTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  const auto field = [](int value) { return static_cast<uInt>(value); };
  return {.tm_sec = field(local.tm_sec),
          .tm_min = field(local.tm_min),
          .tm_hour = field(local.tm_hour),
          .tm_mday = field(local.tm_mday),
          .tm_mon = field(local.tm_mon),
          .tm_year = field(local.tm_year + 1900)};
}

}  // namespace

std::optional<Package> Package::Open(const std::string& path, uint64_t maxBytes) {
  unzFile archive = unzOpen64(path.c_str());
  if (!archive) return std::nullopt;
  Package package;
  bool whole = true;
  // What the parts may still take, bounded over them all: many parts each within bounds add up as well.
  uint64_t room = maxBytes;
  for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
    unz_file_info64 info{};
    char name[1024];
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      whole = false;
      break;
    }
    // Compared part by part: an archive may give a size that the name's length, added, carries past the largest.
    if (info.uncompressed_size > room || info.size_filename > room - info.uncompressed_size ||
        unzOpenCurrentFile(archive) != UNZ_OK) {
      whole = false;
      break;
    }
    room -= info.uncompressed_size + info.size_filename;
    std::string bytes(info.uncompressed_size, '\0');
    const int read = bytes.empty() ? 0 : unzReadCurrentFile(archive, bytes.data(), unsigned(bytes.size()));
    // Closing checks the entry's CRC: a template damaged on disk is refused, not filled with what it now holds.
    const bool intact = unzCloseCurrentFile(archive) == UNZ_OK;
    if (read != int(bytes.size()) || !intact) {
      whole = false;
      break;
    }
    std::string entry = name;
    if (!entry.empty() && entry.back() != '/') package.entries_[entry] = std::move(bytes);
  }
  unzClose(archive);
  if (!whole || package.entries_.empty()) return std::nullopt;
  return package;
}

std::error_code Package::Save(const std::string& path) const {
  // Beside the target and renamed over it, so that a full disk or a crash midway leaves a previous file whole.
  orvex::AtomicFile replacement(path);
  // The archive's calls tell only that they failed; the reason is the system's, as the failed call left it.
  const auto reason = [] { return std::error_code(errno != 0 ? errno : EIO, std::generic_category()); };
  errno = 0;
  zipFile archive = zipOpen64(replacement.TemporaryPath().string().c_str(), APPEND_STATUS_CREATE);
  if (!archive) return reason();
  std::error_code failure;
  // The content types go first, where every reader looks for them.
  std::vector<const std::pair<const std::string, std::string>*> order;
  if (auto found = entries_.find(kContentTypes); found != entries_.end()) order.push_back(&*found);
  for (const auto& entry : entries_)
    if (entry.first != kContentTypes) order.push_back(&entry);
  // Every entry has the time of writing, as tools list it.
  zip_fileinfo info{};
  info.tmz_date = ZipTimeNow();
  for (const auto* entry : order) {
    errno = 0;
    bool whole = zipOpenNewFileInZip64(archive, entry->first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
    whole = whole && zipWriteInFileInZip(archive, entry->second.data(), unsigned(entry->second.size())) == ZIP_OK;
    if (!whole) failure = reason();
    if (zipCloseFileInZip(archive) != ZIP_OK && whole) {
      failure = reason();
      whole = false;
    }
    if (!whole) break;
  }
  errno = 0;
  if (zipClose(archive, nullptr) != ZIP_OK && !failure) failure = reason();
  return failure ? failure : replacement.Commit();
}

const std::string* Package::Find(const std::string& name) const {
  const auto found = entries_.find(name);
  return found == entries_.end() ? nullptr : &found->second;
}

std::string Package::FreeName(std::string_view folder, std::string_view stem, std::string_view extension) const {
  for (int n = 1;; ++n) {
    std::ostringstream name;
    name << folder << '/' << stem << n << '.' << extension;
    if (!Has(name.str())) return name.str();
  }
}

bool Load(const Package& package, Part& part, const std::string& name) {
  part.name = name;
  const std::string* bytes = package.Find(name);
  part.loaded =
      bytes && part.xml.load_buffer(bytes->data(), bytes->size(),
                                    pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single);
  return part.loaded;
}

void Store(Package& package, const Part& part) {
  if (!part.loaded) return;
  std::ostringstream out;
  part.xml.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  package.Put(part.name, out.str());
}

std::string RelationshipsName(std::string_view part) {
  const std::string folder = Folder(part);
  return folder + "_rels/" + std::string(part.substr(folder.size())) + ".rels";
}

std::string ResolveTarget(std::string_view part, std::string_view target) {
  if (target.starts_with('/')) return std::string(target.substr(1));
  std::string folder = Folder(part);
  // Past the package's root there is nothing: a target that climbs further, as only a damaged or hostile one does,
  // stops at the root.
  while (target.starts_with("../")) {
    target.remove_prefix(3);
    if (!folder.empty()) folder.pop_back();
    folder = Folder(folder);
  }
  return folder + std::string(target);
}

namespace {

Part LoadRelationships(const Package& package, const std::string& part) {
  Part rels;
  if (!Load(package, rels, RelationshipsName(part))) {
    rels.xml.reset();
    rels.xml.append_child("Relationships").append_attribute("xmlns") = kRelationshipsNs;
    rels.loaded = true;
  }
  return rels;
}

}  // namespace

std::string AddRelationship(Package& package, const std::string& part, std::string_view type, std::string_view target) {
  Part rels = LoadRelationships(package, part);
  pugi::xml_node root = rels.xml.child("Relationships");
  std::string id;
  for (int n = 1; id.empty(); ++n) {
    const std::string candidate = "rIdR" + std::to_string(n);
    if (!root.find_child_by_attribute("Relationship", "Id", candidate.c_str())) id = candidate;
  }
  pugi::xml_node relationship = root.append_child("Relationship");
  relationship.append_attribute("Id") = id.c_str();
  relationship.append_attribute("Type") = std::string(type).c_str();
  relationship.append_attribute("Target") = std::string(target).c_str();
  Store(package, rels);
  return id;
}

std::string RelationshipTarget(const Package& package, const std::string& part, std::string_view id) {
  Part rels = LoadRelationships(package, part);
  const pugi::xml_node relationship =
      rels.xml.child("Relationships").find_child_by_attribute("Relationship", "Id", std::string(id).c_str());
  return relationship ? ResolveTarget(part, relationship.attribute("Target").value()) : std::string();
}

std::map<std::string, std::string> RelationshipsOfType(const Package& package, const std::string& part,
                                                       std::string_view type) {
  std::map<std::string, std::string> found;
  Part rels = LoadRelationships(package, part);
  for (pugi::xml_node relationship : rels.xml.child("Relationships").children("Relationship"))
    if (type == relationship.attribute("Type").value())
      found[relationship.attribute("Id").value()] = ResolveTarget(part, relationship.attribute("Target").value());
  return found;
}

void EnsureDefaultContentType(Package& package, std::string_view extension, std::string_view contentType) {
  Part types;
  if (!Load(package, types, kContentTypes)) return;
  pugi::xml_node root = types.xml.child("Types");
  for (pugi::xml_node entry : root.children("Default"))
    if (extension == entry.attribute("Extension").value()) return;
  pugi::xml_node entry = root.prepend_child("Default");
  entry.append_attribute("Extension") = std::string(extension).c_str();
  entry.append_attribute("ContentType") = std::string(contentType).c_str();
  Store(package, types);
}

}  // namespace skylarq::ooxml
