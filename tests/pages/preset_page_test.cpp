/*
 * Checks the preset page, which acts on the camera's store at once, and the management dialog,
 * which edits a copy and writes it back as a whole on Ok. Both reach the store through a fake port
 * that can refuse and that records the messages shown. A record holds its name in the first 256
 * bytes and the settings after them, so renaming must stop before that border.
 */
#include "pages/preset_page.h"

#include <gtest/gtest.h>

#include <utility>

#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

PresetRecord Named(std::u16string_view name, uint8_t settings) {
  PresetRecord record;
  record.SetName(name);
  // Fills the settings with one value, so a test can tell records apart and notice a name that
  // runs into them.
  std::fill(record.bytes.begin() + 256, record.bytes.end(), settings);
  return record;
}

class FakePresets final : public PresetPort {
 public:
  bool IsOpen() const override { return true; }
  std::vector<PresetRecord> Records() override { return store; }
  int Save(const std::u16string& name) override {
    for (const PresetRecord& record : store)
      if (record.Name() == name) return -3;
    store.push_back(Named(name, 1));
    return 0;
  }
  int Load(int index) override {
    loaded = index;
    return 0;
  }
  int Overwrite(int) override { return 0; }
  int SetAll(const std::vector<PresetRecord>& records) override {
    // Refuses before the store is touched, so a failed write leaves the old records in place.
    if (refuse) return -1;
    store = records;
    return 0;
  }
  std::u16string Head() override { return u"model"; }
  void NotifyPages() override { ++notified; }
  void ShowMessage(const std::string& text, const std::string& caption) override { boxes.emplace_back(text, caption); }

  std::vector<PresetRecord> store{Named(u"day", 1), Named(u"night", 2)};
  // A value that no list item leads to, so a load that never happened is not taken for the factory
  // settings at -1.
  int loaded = -5;
  int notified = 0;
  bool refuse = false;
  std::vector<std::pair<std::string, std::string>> boxes;
};

TEST(PresetPage, ListsSavesAndLoadsWithFactorySettingsFirst) {
  FakePresets store;
  PresetPage page(store);
  page.OnEvent(kOpened);
  EXPECT_EQ(page.Items(), (std::vector<std::u16string>{u"Factory Settings", u"day", u"night"}));
  EXPECT_FALSE(page.OverwriteEnabled());
  page.Load();
  // Item 0 is the factory settings, so the index sent is the item minus one: item 0 loads -1 and
  // item 2 loads 1.
  EXPECT_EQ(store.loaded, -1);
  EXPECT_EQ(store.notified, 1);
  page.Select(2);
  EXPECT_TRUE(page.OverwriteEnabled());
  page.Load();
  EXPECT_EQ(store.loaded, 1);

  // Blanks and tabs around a name are removed before saving, so a name made of blanks counts as
  // empty and is not confirmed.
  page.Save(u"  dusk \t");
  EXPECT_EQ(page.Items().back(), u"dusk");
  page.Save(u"day");
  ASSERT_EQ(store.boxes.size(), 1u);
  EXPECT_EQ(store.boxes[0], (std::pair<std::string, std::string>{"Same name exist.", "Error"}));
  EXPECT_FALSE(ConfirmPresetName(u"   "));
}

TEST(PresetManagement, ARenameNeverReachesTheSettings) {
  FakePresets store;
  PresetManagement management(store);
  management.SelectRows({0});
  management.Rename(std::u16string(256, u'x'));
  const PresetRecord& record = management.Records()[0];
  // 256 bytes hold 128 UTF-16 units, which leaves 127 for the name and one for the end mark.
  EXPECT_EQ(record.Name(), std::u16string(127, u'x'));
  EXPECT_TRUE(std::all_of(record.bytes.begin() + 256, record.bytes.end(), [](uint8_t b) { return b == 1; }));
}

TEST(PresetManagement, WorksOnACopyUntilOkAndReportsWhatFails) {
  FakePresets store;
  PresetManagement management(store);
  management.SelectRows({0});
  EXPECT_FALSE(management.UpEnabled());
  EXPECT_TRUE(management.DownEnabled());
  management.Down();
  EXPECT_EQ(management.Records()[1].Name(), u"day");
  // The selection moves with the record, which is now the last row and cannot go further down.
  EXPECT_FALSE(management.DownEnabled());
  management.SelectRows({0, 1});
  EXPECT_FALSE(management.RenameEnabled());
  // The move changed the dialog's copy; the store still begins with "day".
  EXPECT_EQ(store.store[0].Name(), u"day");

  // Stands in for the encoder and always succeeds, so the exports below fail in the writer alone.
  const auto make = [](const std::u16string&, const std::vector<PresetRecord>& records) {
    return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>(records.size()));
  };
  management.Export("out.pgt", make, [](const std::string&, const std::vector<uint8_t>&) { return -1; });
  EXPECT_EQ(store.boxes.back(), (std::pair<std::string, std::string>{"Generic error.", "Error"}));
  management.Export("out.pgt", make, [](const std::string&, const std::vector<uint8_t>&) { return kFileNotOpened; });
  EXPECT_EQ(store.boxes.back().first, "Failed to open file.");
  management.Import("other.pgt",
                    [](const std::string&, const std::u16string&, std::vector<PresetRecord>&) { return -6; });
  EXPECT_EQ(store.boxes.back().first, "Camera model mismatch.");
  // A failed import leaves the records of the dialog as they were.
  EXPECT_EQ(management.Records().size(), 2u);

  store.refuse = true;
  EXPECT_FALSE(management.Ok());
  // Three messages came from the exports and the import; the refused Ok adds the fourth.
  EXPECT_EQ(store.boxes.size(), 4u);
  EXPECT_EQ(store.store[0].Name(), u"day");
  store.refuse = false;
  management.SelectRows({0});
  management.Remove();
  // The remaining record has moved up to row 0, so the same row is selected again.
  management.SelectRows({0});
  management.Remove();
  // An empty list is a valid result and clears the store.
  EXPECT_TRUE(management.Ok());
  EXPECT_TRUE(store.store.empty());
}

}  // namespace
}  // namespace orvex::pages
