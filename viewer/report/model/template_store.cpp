/*
 * Keeps a user folder of .docx and .xlsx templates stocked from a shipped folder, and picks,
 * copies and deletes files in it. The store caches nothing: its methods read the folder again
 * through List, whose order also decides which template Resolve falls back to. Installing and
 * cloning both go through CopyWhole, so a template appears under its final name only once it is
 * fully written. Failed copies and deletions leave their reason in errno for the caller to read at
 * once.
 */
#include "viewer/report/model/template_store.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>

#include "common/file_io.h"
#include "common/utf.h"

namespace skylarq::report {
namespace fs = std::filesystem;
namespace {

// Works byte by byte; the unsigned char parameter matters because tolower is undefined for
// negative values, which the bytes of non-ASCII UTF-8 can be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The name without the spaces and tabs at either end.
std::string WithoutBlanks(const std::string& name) {
  const auto first = name.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(" \t") + 1 - first);
}

// Beside the target and renamed over it, so that a full disk leaves no half template to be offered.
bool CopyWhole(const fs::path& source, const fs::path& target) {
  std::error_code error;
  {
    // Lives in an inner block so that its destructor has run before errno is set below.
    orvex::AtomicFile replacement(target);
    const bool copied = fs::copy_file(source, replacement.TemporaryPath(), error);
    if (copied) error = replacement.Commit();
    if (copied && !error) return true;
  }
  // Removing the temporary must not hide from the caller's message why the copy failed.
  if (error.category() == std::generic_category() || error.category() == std::system_category()) errno = error.value();
  return false;
}

bool IsTemplate(const fs::path& path) {
  const std::string extension = Lower(path.extension().string());
  return extension == ".docx" || extension == ".xlsx";
}

}  // namespace

bool IsSpreadsheet(const fs::path& path) { return Lower(path.extension().string()) == ".xlsx"; }

// For example "@4C0061006200.docx" decodes to "Lab" and, having no extension of its own, becomes
// "Lab.docx".
std::optional<std::string> InstalledName(const std::string& shippedName) {
  if (!shippedName.starts_with('@')) return shippedName;
  const size_t dot = shippedName.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string hex = shippedName.substr(1, dot - 1);
  // Each UTF-16 unit is four hex digits, its low byte first.
  constexpr size_t kByteDigits = 2;
  constexpr size_t kUnitDigits = 2 * kByteDigits;
  // Whole units of hex digits only: this keeps substr within the string and stoi from throwing in
  // the loop below.
  if (hex.empty() || hex.size() % kUnitDigits != 0 ||
      !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); }))
    return std::nullopt;
  std::u16string units;
  for (size_t i = 0; i < hex.size(); i += kUnitDigits) {
    // "3904" gives 0x39 | 0x04 << 8, which is 0x0439; the shift binds before the or.
    const auto unit = char16_t(std::stoi(hex.substr(i, kByteDigits), nullptr, 16) |
                               std::stoi(hex.substr(i + kByteDigits, kByteDigits), nullptr, 16) << CHAR_BIT);
    // A zero unit ends the name and whatever follows is ignored; if it comes first, the name is
    // empty and refused below.
    if (unit == 0) break;
    units += unit;
  }
  std::string name = orvex::ToUtf8(units);
  // A decoded name may not leave its folder.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
    return std::nullopt;
  if (fs::path(name).extension().empty()) name += shippedName.substr(dot);
  return name;
}

// Looks at the folder itself, not at subfolders, and skips names that begin with a dot. A folder
// that cannot be opened gives an empty list.
std::vector<fs::path> TemplateStore::List() const {
  std::vector<fs::path> words, books;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(user_, error)) {
    if (!entry.is_regular_file() || entry.path().filename().string().starts_with('.')) continue;
    const std::string extension = Lower(entry.path().extension().string());
    if (extension == ".docx") words.push_back(entry.path());
    if (extension == ".xlsx") books.push_back(entry.path());
  }
  std::sort(words.begin(), words.end());
  std::sort(books.begin(), books.end());
  words.insert(words.end(), books.begin(), books.end());
  return words;
}

void TemplateStore::Install(bool overwrite) const {
  std::error_code error;
  fs::create_directories(user_, error);
  for (const fs::directory_entry& entry : fs::directory_iterator(shipped_, error)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.starts_with('.') || !IsTemplate(entry.path())) continue;
    const auto target = InstalledName(name);
    // The test is on the decoded name, since that is the name the file has in the user's folder.
    if (!target || (!overwrite && fs::exists(user_ / *target))) continue;
    CopyWhole(entry.path(), user_ / *target);  // a template that cannot be installed is simply not offered
  }
}

void TemplateStore::InstallMissing() const { Install(false); }

// The user's own clones go too, as List does not tell them from installed templates; other files
// in the folder stay. Overwriting still matters after the removal, because a file that could not
// be removed may remain under a shipped name.
void TemplateStore::Reset() const {
  std::error_code error;
  for (const fs::path& path : List()) fs::remove(path, error);
  Install(true);
}

// Looks for the name, installs what is missing and looks again, so a deleted shipped template
// comes back. A deleted clone has no shipped source, so the first listed template is returned
// instead.
std::optional<fs::path> TemplateStore::Resolve(const std::string& stored) const {
  if (!stored.empty()) {
    const std::string name = StoredFileName(stored);
    // The template of that very name, else one that differs only in case, so that "report.docx" is the listed
    // "Report.docx" while there is no "report.docx" beside it.
    const auto listed = [&]() -> std::optional<fs::path> {
      const std::vector<fs::path> templates = List();
      for (const fs::path& path : templates)
        if (path.filename().string() == name) return path;
      for (const fs::path& path : templates)
        if (Lower(path.filename().string()) == Lower(name)) return path;
      return std::nullopt;
    };
    if (auto path = listed()) return path;
    InstallMissing();
    if (auto path = listed()) return path;
  }
  std::vector<fs::path> templates = List();
  if (templates.empty()) {
    InstallMissing();
    templates = List();
  }
  if (templates.empty()) return std::nullopt;
  return templates.front();
}

// "Lab." gives "Lab.docx" without doubling the dot, and "Lab.v2" gives "Lab.v2.docx" because ".v2"
// is no template extension. An empty name stays empty.
std::string TemplateStore::StoredFileName(const std::string& stored) {
  if (stored.empty() || IsTemplate(stored)) return stored;
  return stored + (stored.ends_with('.') ? "docx" : ".docx");
}

// Only the extension of the wanted kind counts, in either case: "Q3.XLSX" stays for a workbook,
// while "Q3.docx" becomes "Q3.docx.xlsx".
std::string TemplateStore::CloneName(std::string name, bool spreadsheet) {
  const std::string extension = spreadsheet ? ".xlsx" : ".docx";
  if (Lower(name).ends_with(extension)) return name;
  return name + (name.ends_with('.') ? extension.substr(1) : extension);
}

NameProblem TemplateStore::CheckCloneName(const std::string& name, bool spreadsheet) const {
  const std::string trimmed = WithoutBlanks(name);
  if (trimmed.empty()) return NameProblem::Empty;
  if (name.find_first_of("<>:\"/\\|?*") != std::string::npos) return NameProblem::BadCharacter;
  // Compares the final file name, so "Q3" for a workbook clashes with "Q3.xlsx" but not with
  // "Q3.docx".
  if (fs::exists(user_ / CloneName(trimmed, spreadsheet))) return NameProblem::Exists;
  return NameProblem::None;
}

std::optional<fs::path> TemplateStore::Clone(const fs::path& source, const std::string& name) const {
  const bool spreadsheet = IsSpreadsheet(source);
  if (CheckCloneName(name, spreadsheet) != NameProblem::None) return std::nullopt;
  const fs::path target = user_ / CloneName(WithoutBlanks(name).substr(0, kLongestCloneName), spreadsheet);
  if (!CopyWhole(source, target)) return std::nullopt;
  return target;
}

// The path must equal one that List returns, so a file outside the folder or of another kind is
// refused with EINVAL, as is the last template.
bool TemplateStore::Delete(const fs::path& path) const {
  const std::vector<fs::path> templates = List();
  if (templates.size() <= 1 || std::find(templates.begin(), templates.end(), path) == templates.end()) {
    errno = EINVAL;
    return false;
  }
  std::error_code error;
  // remove also returns false without an error when the file has already gone; that case is
  // reported as ENOENT.
  if (fs::remove(path, error)) return true;
  // The caller tells the user the system's reason.
  errno = error && (error.category() == std::generic_category() || error.category() == std::system_category())
              ? error.value()
              : ENOENT;
  return false;
}

}  // namespace skylarq::report
