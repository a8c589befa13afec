/*
 * Fixes the format of a settings bundle file, 16 bytes of kind and then a compact JSON object, and
 * what its reader refuses. A good file is written first and then spoiled in one place at a time,
 * through its bytes or through its JSON, so that a refusal has a single cause. Exact bytes are
 * compared as well, because a writer and a reader that changed together would still pass a round
 * trip.
 */
#include "viewer/measure/model/settings_bundle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/viewer/support/model/model_test.h"

namespace skylarq {
namespace {

class SettingsBundleTest : public ModelTest {};

/// The bundle's JSON object, changed by `change`, as a file again.
QByteArray Changed(const QByteArray& file, const std::function<void(QJsonObject&)>& change) {
  QJsonObject object = QJsonDocument::fromJson(file.mid(16)).object();
  change(object);
  return file.left(16) + QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST_F(SettingsBundleTest, ABundleReadsBackWholeOrNotAtAll) {
  // The bundle carries its lists as plain bytes, so the word "presets" must come back as it went
  // in. The two column changes below keep a reader that fell back to the built-in columns from
  // passing.
  SettingsBundle bundle{.presets = "presets", .columns = TablesOfLayout(BuiltInColumnLayout(), {})};
  bundle.columns.visible[3] = false;
  bundle.columns.width[2] = 200;
  const QByteArray file = WriteSettingsBundle(bundle);
  EXPECT_TRUE(file.startsWith(QByteArray::fromHex("80a590162db6cc439a646f2b5330f766")));
  EXPECT_FALSE(file.contains(' ')) << "no white space";
  EXPECT_EQ(file, WriteSettingsBundle(bundle)) << "the same set-up, the same file";
  EXPECT_EQ(ReadSettingsBundle(file).bundle, bundle);

  const struct {
    QByteArray file;
    BundleRefusal refusal;
  } kCases[] = {
      {file.left(16), BundleRefusal::NotABundle},
      {QByteArray(16, 'x') + file.mid(16), BundleRefusal::NotABundle},
      {file.left(40), BundleRefusal::Damaged},
      {Changed(file, [](QJsonObject& o) { o.remove("luaobj"); }), BundleRefusal::Damaged},
      {Changed(file,
               [](QJsonObject& o) {
                 // A list is written as an array of byte values, so 300 is past the largest, 255.
                 o["colpreset"] = QJsonArray{1, 300};
               }),
       BundleRefusal::Damaged},
      {Changed(file,
               [](QJsonObject& o) {
                 QJsonArray order = o["order"].toArray();
                 // One entry too few is enough to refuse the order, as is the empty array in the
                 // next case.
                 order.removeLast();
                 o["order"] = order;
               }),
       BundleRefusal::Columns},
      {Changed(file, [](QJsonObject& o) { o["order"] = QJsonArray{}; }), BundleRefusal::Columns},
      // Numbers past what the tables and bytes could hold are refused, not cast.
      {Changed(file,
               [](QJsonObject& o) {
                 QJsonArray width = o["width"].toArray();
                 width[0] = 1.08e110;
                 o["width"] = width;
               }),
       BundleRefusal::Columns},
      {Changed(file, [](QJsonObject& o) { o["colpreset"] = QJsonArray{-1e300}; }), BundleRefusal::Damaged},
  };
  for (const auto& [changed, refusal] : kCases) {
    const BundleReadResult read = ReadSettingsBundle(changed);
    EXPECT_FALSE(read.bundle);
    EXPECT_EQ(read.refusal, refusal) << changed.toStdString();
  }
}

TEST_F(SettingsBundleTest, TheFileIsTheKindThenTheKeysInOrderWithWholeNumbersAndNoWhiteSpace) {
  // The length is given because a C string would end at the first byte, which is zero. The second
  // byte must be written as 255, not as the -1 that a signed char would give.
  SettingsBundle bundle{.measureTypes = QByteArray("\x00\xff", 2)};
  std::string order = "0", visible = "1", width = "0";
  // Position 0 is already in the three strings, so the loop starts at 1. Positions 1 to 26 take
  // the column of the same number, 27 takes the user column, and the rest stay at 0 in all three
  // tables. Position 27, for one, gets the width 96 + 27 = 123.
  for (int k = 1; k < kColumnPositions; ++k) {
    const bool used = k <= 27;
    bundle.columns.order[k] = k < 27 ? k : k == 27 ? kUserColumn : 0;
    bundle.columns.visible[k] = k <= 12 || k == 27;
    bundle.columns.width[k] = used ? 96 + k : 0;
    order += "," + std::to_string(bundle.columns.order[k]);
    visible += bundle.columns.visible[k] ? ",1" : ",0";
    width += "," + std::to_string(bundle.columns.width[k]);
  }
  bundle.columns.visible[0] = true;
  const std::string json = R"({"colpreset":[],"coltype":[],"luaobj":[],"meatype":[0,255],"order":[)" + order +
                           R"(],"rowtype":[],"visible":[)" + visible + R"(],"width":[)" + width + "]}";
  EXPECT_EQ(WriteSettingsBundle(bundle),
            QByteArray::fromHex("80a590162db6cc439a646f2b5330f766") + QByteArray::fromStdString(json));
  ASSERT_NE(json.find(",2147483648,"), std::string::npos) << "a user column is a whole number, not an exponent";
  EXPECT_EQ(ReadSettingsBundle(WriteSettingsBundle(bundle)).bundle, bundle);
}

TEST_F(SettingsBundleTest, AnOrderOfZerosGivesTheBuiltInColumns) {
  const QByteArray file =
      Changed(WriteSettingsBundle({.columns = TablesOfLayout(BuiltInColumnLayout(), {})}), [](QJsonObject& o) {
        QJsonArray zeros;
        for (int i = 0; i < kColumnPositions; ++i) zeros.append(0);
        // A full table of zeros is read as the built-in order, unlike an empty array, which is
        // refused.
        o["order"] = zeros;
      });
  const BundleReadResult read = ReadSettingsBundle(file);
  ASSERT_TRUE(read.bundle);
  EXPECT_EQ(read.bundle->columns.order, TablesOfLayout(BuiltInColumnLayout(), {}).order);
}

}  // namespace
}  // namespace skylarq
