// The presets that the viewer keeps for his devices, and their file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "common/preset_codec.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/camera/his_presets.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

// The readers return a plain int, so the status is cast once here to be compared with what they
// give back.
constexpr int kBadFormat = static_cast<int>(orvex::PresetStatus::BadFormat);

/// A device whose properties are a map; hue has no range unless given one.
class FakeDevice final : public kavrel::FamilyDevice {
 public:
  kavrel::UvcFamily Family() const override { return kavrel::UvcFamily::His; }
  // An id that is not in the map answers nothing, as a property that cannot be read would. Erasing
  // an entry from the values is therefore how a test makes a property unreadable.
  std::optional<int> Get(unsigned id) override {
    const auto found = values.find(id);
    return found == values.end() ? std::nullopt : std::optional(found->second);
  }
  // Stores the value and notes the id in the order of the calls. An id that was not in the map
  // before is added, so the map of a device that started empty holds exactly what was put to it.
  void Put(unsigned id, int value) override { values[id] = value, written.push_back(id); }
  // Hue is answered from its own field even when the map holds a value for it, so that a test can
  // set its value and its range apart. Any other property has a range as soon as it has a value.
  std::optional<kavrel::PropertyRange> Range(unsigned id) override {
    if (id == kavrel::his::kHue) return hueRange;
    return values.contains(id) ? std::optional(kavrel::PropertyRange{0, 100, 7}) : std::nullopt;
  }
  bool IsGrey() override { return false; }
  bool IsNegative() override { return negative; }
  void SetNegative(bool on) override { negative = on; }
  void SetHistogramListener(std::function<void(const kavrel::Histograms&)>) override {}

  std::map<unsigned, int> values;
  std::vector<unsigned> written;
  std::optional<kavrel::PropertyRange> hueRange;
  bool negative = false;
};

// Gives each value a number of its own, three times its index, so that two members swapped on the
// way to the file or back would show. Entry 16 would be 48, but is marked as not captured to take
// that case through the file as well.
HisPreset Sample(const QString& name) {
  HisPreset preset{.name = name};
  for (size_t index = 0; index < preset.values.size(); ++index) preset.values[index] = static_cast<int32_t>(index * 3);
  preset.values[16] = HisPreset::kNotCaptured;  // hue
  return preset;
}

TEST(HisPresetFile, ReadsBackWhatItWroteAndRefusesAnyDamage) {
  QTemporaryDir folder;
  const QString path = folder.filePath("cam.hpst");
  // Two presets show that the list keeps its order, and the letter beyond ASCII that names survive
  // the encoding.
  const HisPresets presets{Sample("Zellen ä"), Sample("b")};
  ASSERT_EQ(WriteJsonPresetFile(path, presets), 0);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  file.close();
  EXPECT_EQ(bytes.left(4), QByteArray("\xA5\x6F\x92\xE3", 4));
  // A value that was not captured is not left out of the file: it is written as the lowest 32-bit
  // number, and read back as not captured.
  EXPECT_TRUE(bytes.contains(R"("hue": -2147483648)"));
  EXPECT_LT(bytes.indexOf("\"aexpo\""), bytes.indexOf("\"again\"")) << "members in ascending order";
  EXPECT_LT(bytes.indexOf("\"res\""), bytes.indexOf("\"saturation\""));

  HisPresets read;
  ASSERT_EQ(ReadJsonPresetFile(path, read), 0);
  EXPECT_EQ(read, presets);

  const HisPresets kept{Sample("kept")};
  // The JSON text starts after these 16 bytes. The cases below put them before their own text, so
  // that they are refused for the text and not for the head.
  const QByteArray head = bytes.left(16);
  QByteArray noCodec = bytes;
  // Still well-formed JSON: only the name of one member has changed, in both presets.
  noCodec.replace("\"codec\"", "\"codex\"");
  // Works on a copy, so that each case starts from the undamaged bytes. Both samples hold the same
  // hue, and the replacement changes it in both. The value -2147483649 is one below what 32 bits
  // can hold.
  const auto hueAs = [&bytes](const char* value) {
    return QByteArray(bytes).replace(R"("hue": -2147483648)", QByteArray(R"("hue": )") + value);
  };
  const std::pair<const char*, QByteArray> kCases[] = {
      {"another kind", QByteArray(16, 'x') + bytes.mid(16)},
      {"broken JSON", bytes.left(bytes.size() - 3)},
      {"not a list", head + "{}"},
      {"a member missing", noCodec},
      {"a name that is a number", head + R"([{"name": 1}])"},
      {"shorter than its kind", head.left(8)},
      {"a value beyond 32 bits", hueAs("-2147483649")},
      {"a value that is a boolean", hueAs("true")},
  };
  for (const auto& [what, content] : kCases) {
    QFile damaged(folder.filePath("damaged.hpst"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(content);
    damaged.close();
    // The list goes in filled, because a failed read must leave it as it was. An empty one would
    // not show whether the reader had cleared it.
    HisPresets untouched = kept;
    EXPECT_EQ(ReadJsonPresetFile(damaged.fileName(), untouched), kBadFormat) << what;
    EXPECT_EQ(untouched, kept) << what;
  }
  // A missing file has a status of its own, apart from a damaged one.
  EXPECT_EQ(ReadJsonPresetFile(folder.filePath("none.hpst"), read), static_cast<int>(orvex::PresetStatus::CannotOpen));
  // A file that cannot be written is reported.
  EXPECT_LT(WriteJsonPresetFile(folder.filePath("no/such/folder.hpst"), presets), 0);
}

TEST(HisPresetFile, AnUnreadableFileIsSetAsideBeforeAnythingOverwritesIt) {
  QTemporaryDir folder;
  const QString path = folder.filePath("cam.hpst");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("what the user may still recover");
  file.close();
  HisPresets presets{Sample("kept")};
  // The text is what the user is to be told, and it is empty when there is nothing to tell, as for
  // the missing file and the good file below.
  const std::optional<QString> told = LoadHpstFile(path, presets);
  EXPECT_FALSE(QFile::exists(path));
  // The end of the new name varies, so it is matched by a pattern. Exactly one match shows that
  // the file was moved once.
  const QStringList aside = QDir(folder.path()).entryList({"cam.hpst.unreadable-*"});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(told, Tr("ids_presetsetaside", QDir::toNativeSeparators(folder.filePath(aside.front()))));
  QFile moved(folder.filePath(aside.front()));
  ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
  EXPECT_EQ(moved.readAll(), "what the user may still recover");
  EXPECT_EQ(presets, HisPresets{Sample("kept")});

  // A missing file is simply no presets, and a good one is read.
  EXPECT_FALSE(LoadHpstFile(path, presets));
  // The path is free again since the damaged file was moved away, so this write destroys nothing.
  ASSERT_EQ(WriteJsonPresetFile(path, {Sample("new")}), 0);
  EXPECT_FALSE(LoadHpstFile(path, presets));
  EXPECT_EQ(presets, HisPresets{Sample("new")});
}

// A damaged file that cannot be moved aside stays as it is: the user is told, and nothing is written over it until it
// can be moved, at the next save.
TEST(HisPresetFile, AnUnreadableFileThatCannotBeSetAsideIsNotWrittenOver) {
  QTemporaryDir folder;
  const QString path = folder.filePath("cam.hpst");
  // The names it would be moved to in the next seconds are taken.
  QStringList taken;
  // The helper makes fatal assertions of its own, and those leave only the helper. The macro ends
  // the test too, which could not go on without the file and the taken names.
  ASSERT_NO_FATAL_FAILURE(WriteWhereItCannotBeSetAside(path, "what the user may still recover", taken));
  const QString stays = Tr("ids_presetnotsetaside", QDir::toNativeSeparators(path));
  HisPresets presets;
  EXPECT_EQ(LoadHpstFile(path, presets), stays);
  std::optional<QString> told;
  // A save first tries to move the damaged file away. As that fails, it returns a negative result
  // with the same text as the load and leaves the contents alone.
  EXPECT_LT(SaveHpstFile(path, {Sample("new")}, told), 0);
  EXPECT_EQ(told, stays);
  EXPECT_EQ(FileContents(path), "what the user may still recover");

  // The names are taken by empty directories. Once they are gone, the next save can move the file
  // and then write the new one.
  for (const QString& name : taken) ASSERT_TRUE(QDir().rmdir(name));
  // Emptied so that the text checked below can only come from the second save.
  told.reset();
  // The save succeeds and still has something to tell, so the result and the text have to be
  // looked at separately.
  EXPECT_EQ(SaveHpstFile(path, {Sample("new")}, told), 0);
  const QStringList aside = QDir(folder.path()).entryList({"cam.hpst.unreadable-*"});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(told, Tr("ids_presetsetaside", QDir::toNativeSeparators(folder.filePath(aside.front()))));
  EXPECT_EQ(FileContents(folder.filePath(aside.front())), "what the user may still recover");
  EXPECT_FALSE(LoadHpstFile(path, presets));
  EXPECT_EQ(presets, HisPresets{Sample("new")});
}

TEST(HisPresetFile, IsNamedAfterTheDevice) {
  // A trailing dot does not become a double one, an ending already there is kept whatever its
  // case, and characters such as a slash or a colon turn into underscores.
  const std::pair<const char*, const char*> kCases[] = {
      {"Scope", "Scope.hpst"}, {"Scope.", "Scope.hpst"}, {"Scope.HPST", "Scope.HPST"}, {"A/B:C", "A_B_C.hpst"}};
  for (const auto& [device, file] : kCases) EXPECT_EQ(HpstFileName(device), file) << device;
}

TEST(HisPresetValues, AreCapturedAndAppliedWithoutWhatWasNotRead) {
  FakeDevice device;
  for (const HisField& field : HisFields()) {
    // Ten times the id tells the properties apart: the 170 expected for the exposure time belongs
    // to property 17.
    if (field.source == HisSource::Property) device.values[field.property] = static_cast<int>(field.property) * 10;
  }
  device.values.erase(kavrel::his::kHue);
  device.negative = true;
  const Control noGain(std::nullopt, {}, {});
  HisPreset preset = CaptureHisPreset(device, noGain, "p");
  // The values of a preset run parallel to the fields, so the index of a field is also that of its
  // value. The key has to be one of the fields' keys, because the index found is used as it is.
  const auto value = [&](const char* key) {
    const auto& fields = HisFields();
    const auto found =
        std::ranges::find_if(fields, [key](const HisField& field) { return std::string(field.key) == key; });
    return preset.values[static_cast<size_t>(found - fields.begin())];
  };
  EXPECT_EQ(value("expotime"), 170);
  EXPECT_EQ(value("hue"), HisPreset::kNotCaptured) << "hue without a range";
  EXPECT_EQ(value("again"), HisPreset::kNotCaptured) << "no gain to read";
  // Negative is no property in the map; it comes from the device's own call and is kept as 0 or 1.
  EXPECT_EQ(value("negative"), 1);
  EXPECT_EQ(value("codec"), HisPreset::kNotCaptured);

  FakeDevice other;
  // This device does have a range for hue, so only the missing value can be the reason why hue is
  // not applied.
  other.hueRange = kavrel::PropertyRange{-180, 180, 0};
  ApplyHisPreset(other, noGain, preset);
  EXPECT_EQ(other.values.at(kavrel::his::kExposureMs), 170);
  EXPECT_FALSE(other.values.contains(kavrel::his::kHue)) << "what was not captured is never applied";
  EXPECT_TRUE(other.negative);
}

}  // namespace
}  // namespace skylarq::camera
