#pragma once

// The preset page and its management: named sets of camera settings, saved, applied, overwritten, renamed, reordered,
// exported and imported. Results of the store are 0 or more for success and negative for failure.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::pages {

/// One stored preset as the store hands it out: a name of at most 127 characters and settings the pages never read.
struct PresetRecord {
  static constexpr size_t kSize = 520;
  static constexpr size_t kNameChars = 128;
  static constexpr size_t kMaxName = kNameChars - 1;

  std::array<uint8_t, kSize> bytes{};

  std::u16string Name() const;
  /// Cut to `kMaxName` characters, so that the settings behind the name stay whole.
  void SetName(std::u16string_view name);
};

class PresetPort {
 public:
  virtual bool IsOpen() const = 0;
  virtual std::vector<PresetRecord> Records() = 0;
  virtual int Save(const std::u16string& name) = 0;
  /// -1 loads the factory settings.
  virtual int Load(int index) = 0;
  virtual int Overwrite(int index) = 0;
  virtual int SetAll(const std::vector<PresetRecord>& records) = 0;
  /// The text that ties a preset file to the camera.
  virtual std::u16string Head() = 0;
  /// Every page re-reads its values.
  virtual void NotifyPages() = 0;
  /// A warning box: `text` inside, `caption` on top.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;

 protected:
  ~PresetPort() = default;
};

/// The message of a negative result.
std::string PresetMessage(int code);
/// Shows the message of `code` in a box titled "Error".
void PresetErrorBox(PresetPort& port, int code);

/// A name as the name dialog confirms it: trimmed of blanks, nothing when only blanks remain.
std::optional<std::u16string> ConfirmPresetName(std::u16string_view text);

class PresetPage {
 public:
  explicit PresetPage(PresetPort& port) : port_(port) {}

  void OnEvent(int code);
  void Select(int item);
  void Save(std::u16string_view name);
  void Load();
  void Overwrite();
  /// After the management ended with OK.
  void Managed() { Refresh(0); }

  bool Enabled() const { return enabled_; }
  /// "Factory Settings" and the names of the stored presets.
  std::vector<std::u16string> Items() const;
  int Selected() const { return selected_; }
  bool OverwriteEnabled() const { return enabled_ && selected_ > 0; }

 private:
  void Refresh(int selection);

  PresetPort& port_;
  bool enabled_ = false;
  std::vector<PresetRecord> records_;
  int selected_ = -1;
};

/// Writes a file: 0 once every byte is written and the file closed, `kFileNotOpened` when it cannot be created, another
/// negative code when the writing failed.
using FileWriter = std::function<int(const std::string& path, const std::vector<uint8_t>& image)>;
inline constexpr int kFileNotOpened = -4;
/// Reads a preset file for a head text into records, or gives a negative code.
using PresetFileReader =
    std::function<int(const std::string& path, const std::u16string& head, std::vector<PresetRecord>& records)>;
/// Makes the file image of records for a head text; nothing when it cannot.
using PresetFileMaker =
    std::function<std::optional<std::vector<uint8_t>>(const std::u16string& head, const std::vector<PresetRecord>&)>;

/// The management dialog: a working copy of the store, written back only by OK.
class PresetManagement {
 public:
  explicit PresetManagement(PresetPort& port) : port_(port), records_(port.Records()) {}

  const std::vector<PresetRecord>& Records() const { return records_; }
  /// The rows selected in the list.
  void SelectRows(std::vector<int> rows) { selection_ = std::move(rows); }
  const std::vector<int>& Selection() const { return selection_; }

  bool RenameEnabled() const { return selection_.size() == 1; }
  bool RemoveEnabled() const { return RenameEnabled(); }
  bool UpEnabled() const { return RenameEnabled() && selection_[0] > 0; }
  bool DownEnabled() const { return RenameEnabled() && selection_[0] + 1 < static_cast<int>(records_.size()); }
  bool ExportEnabled() const { return !records_.empty(); }

  void Rename(std::u16string_view name);
  void Remove();
  void Up() { Move(-1); }
  void Down() { Move(1); }
  void Import(const std::string& path, const PresetFileReader& read);
  void Export(const std::string& path, const PresetFileMaker& make, const FileWriter& write);
  /// Writes the working copy back; false, with the error shown, when the store refused it.
  bool Ok();

 private:
  void Move(int step);

  PresetPort& port_;
  std::vector<PresetRecord> records_;
  std::vector<int> selection_;
};

}  // namespace orvex::pages
