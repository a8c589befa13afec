/*
 * Two views of the same store share one error path, PresetErrorBox. PresetPage keeps a list read
 * from the port and reads it again after each save or overwrite that succeeds, so its rows follow
 * the store. Its row 0 is the factory entry, so row n stands for record n - 1. PresetManagement
 * edits its own records_ by plain record index instead, and its row selection is dropped or moved
 * along whenever the order of records changes.
 */
#include "pages/preset_page.h"

#include <algorithm>
#include <utility>

#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

std::u16string PresetRecord::Name() const {
  std::u16string name;
  for (size_t at = 0; at < kNameChars; ++at) {
    // Characters are stored low byte first: the bytes 0x34, 0x12 give 0x1234. The shift binds
    // tighter than the or.
    const char16_t c = static_cast<char16_t>(bytes[2 * at] | bytes[2 * at + 1] << 8);
    if (c == 0) break;
    name += c;
  }
  return name;
}

void PresetRecord::SetName(std::u16string_view name) {
  name = name.substr(0, kMaxName);
  // Clearing the whole field first removes the tail of a longer old name. With at most 127
  // characters written, it also leaves the zero at which Name() stops.
  std::fill(bytes.begin(), bytes.begin() + 2 * kNameChars, uint8_t{0});
  for (size_t at = 0; at < name.size(); ++at) {
    bytes[2 * at] = static_cast<uint8_t>(name[at]);
    bytes[2 * at + 1] = static_cast<uint8_t>(name[at] >> 8);
  }
}

std::string PresetMessage(int code) {
  switch (code) {
    case -2: return "Name cannot be empty.";
    case -3: return "Same name exist.";
    case -4: return "Failed to open file.";
    case -5: return "Bad file format.";
    case -6: return "Camera model mismatch.";
    case -7: return "USB version mismatch.";
    case -8: return "Mode mismatch.";
    default: return "Generic error.";
  }
}

void PresetErrorBox(PresetPort& port, int code) { port.ShowMessage(PresetMessage(code), "Error"); }

std::optional<std::u16string> ConfirmPresetName(std::u16string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  return std::u16string(text);
}

void PresetPage::OnEvent(int code) {
  if (code == kClosed) {
    enabled_ = false;
  } else if (code == kOpened) {
    enabled_ = port_.IsOpen();
    if (enabled_) Refresh(0);
  }
}

void PresetPage::Refresh(int selection) {
  records_ = port_.Records();
  // One more row than records is valid because of the factory entry: with 2 records, 2 is kept and
  // 3 becomes -1, no selection.
  selected_ = selection < static_cast<int>(records_.size()) + 1 ? selection : -1;
}

std::vector<std::u16string> PresetPage::Items() const {
  std::vector<std::u16string> items{u"Factory Settings"};
  for (const PresetRecord& record : records_) items.push_back(record.Name());
  return items;
}

void PresetPage::Select(int item) { selected_ = item; }

void PresetPage::Save(std::u16string_view name) {
  const auto confirmed = ConfirmPresetName(name);
  if (!confirmed) return;
  // The cut follows the trimming, so leading blanks do not use up any of the 127 characters.
  const int result = port_.Save(confirmed->substr(0, PresetRecord::kMaxName));
  if (result < 0)
    PresetErrorBox(port_, result);
  else
    Refresh(selected_);
}

void PresetPage::Load() {
  if (selected_ < 0) return;
  // Row 0 becomes -1, the factory settings; row 3 loads record 2.
  const int result = port_.Load(selected_ - 1);
  if (result < 0)
    PresetErrorBox(port_, result);
  else
    port_.NotifyPages();
}

void PresetPage::Overwrite() {
  // The factory row cannot be overwritten, so unlike Load this needs row 1 or higher.
  if (selected_ < 1) return;
  const int result = port_.Overwrite(selected_ - 1);
  if (result < 0)
    PresetErrorBox(port_, result);
  else
    Refresh(selected_);
}

void PresetManagement::Rename(std::u16string_view name) {
  if (!RenameEnabled()) return;
  if (const auto confirmed = ConfirmPresetName(name)) records_[selection_[0]].SetName(*confirmed);
}

void PresetManagement::Remove() {
  if (!RemoveEnabled()) return;
  // The same index would now mean the next record, or none, so the selection goes too.
  records_.erase(records_.begin() + selection_[0]);
  selection_.clear();
}

void PresetManagement::Move(int step) {
  if (step < 0 ? !UpEnabled() : !DownEnabled()) return;
  const int from = selection_[0];
  std::swap(records_[from], records_[from + step]);
  // The selection follows the moved record, so that repeated steps carry the same one along.
  selection_ = {from + step};
}

void PresetManagement::Import(const std::string& path, const PresetFileReader& read) {
  // Reading into a local list keeps the working copy and the selection intact when the reader
  // fails.
  std::vector<PresetRecord> records;
  const int result = read(path, port_.Head(), records);
  if (result < 0) {
    PresetErrorBox(port_, result);
    return;
  }
  records_ = std::move(records);
  selection_.clear();
}

void PresetManagement::Export(const std::string& path, const PresetFileMaker& make, const FileWriter& write) {
  const auto image = make(port_.Head(), records_);
  if (!image) {
    // The maker gives no code of its own; -1 ends in the default message.
    PresetErrorBox(port_, -1);
    return;
  }
  // A short write leaves a cut file behind: that is no export.
  if (const int written = write(path, *image); written < 0) {
    PresetErrorBox(port_, written);
    return;
  }
  selection_.clear();
}

bool PresetManagement::Ok() {
  const int result = port_.SetAll(records_);
  if (result < 0) {
    PresetErrorBox(port_, result);
    return false;
  }
  return true;
}

}  // namespace orvex::pages
