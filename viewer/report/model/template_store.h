#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The user's report templates: a folder of word-processing and workbook files, filled from the ones the program ships.
namespace skylarq::report {

// A shipped file named "@" + hexadecimal UTF-16LE + extension installs under the decoded name; nothing when the
// name cannot be decoded. Other names stay.
std::optional<std::string> InstalledName(const std::string& shippedName);

bool IsSpreadsheet(const std::filesystem::path& path);

enum class NameProblem { None, Empty, BadCharacter, Exists };

// The longest name a copy of a template takes, without its extension.
inline constexpr size_t kLongestCloneName = 255;

class TemplateStore {
 public:
  TemplateStore(std::filesystem::path shipped, std::filesystem::path user)
      : shipped_(std::move(shipped)), user_(std::move(user)) {}

  const std::filesystem::path& Folder() const { return user_; }

  // The templates as the menu lists them: the word-processing ones, then the workbooks, each by name.
  std::vector<std::filesystem::path> List() const;

  // Installs the shipped templates that the user's folder lacks, keeping the user's own edits.
  void InstallMissing() const;
  // Replaces every template by the shipped ones.
  void Reset() const;

  // The template to fill for a stored name ("" for none): the named one, restored from the shipped ones when it has
  // gone, else the first of the list. Nothing when there is no template at all.
  std::optional<std::filesystem::path> Resolve(const std::string& stored) const;
  // The file name a stored name stands for: one without a template's extension means the Word template ("Lab" is
  // "Lab.docx").
  static std::string StoredFileName(const std::string& stored);

  // The file name a clone called `name` gets ("Q3 report" of a workbook gives "Q3 report.xlsx").
  static std::string CloneName(std::string name, bool spreadsheet);
  NameProblem CheckCloneName(const std::string& name, bool spreadsheet) const;
  // The copy, or nothing when the name is refused or the copy fails.
  std::optional<std::filesystem::path> Clone(const std::filesystem::path& source, const std::string& name) const;
  // Never the last template. False when nothing was deleted, with `errno` saying why.
  bool Delete(const std::filesystem::path& path) const;

 private:
  void Install(bool overwrite) const;

  std::filesystem::path shipped_;
  std::filesystem::path user_;
};

}  // namespace skylarq::report
