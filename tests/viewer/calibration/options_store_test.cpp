#include <QDir>

#include "tests/viewer/support/model/model_test.h"
#include "viewer/base/paths.h"
#include "viewer/calibration/calibration.h"
#include "viewer/calibration/options_store.h"

namespace skylarq {
namespace {

class OptionsStoreTest : public ModelTest {};

TEST_F(OptionsStoreTest, TheCurrentMagnificationIsPublishedFromTheMomentItIsAskedFor) {
  OptionsStore store;
  CurrentMagnification current;
  MagnificationTable table;
  table.Add({"4X", 1e6, "um"});
  table.Add({"10X", 2.5e6, "um"});
  store.SetMagnifications(table);
  EXPECT_TRUE(current.GetMagnificationName().isEmpty());

  store.PublishTo(current);
  EXPECT_EQ(current.GetMagnificationName(), "10X");
  EXPECT_DOUBLE_EQ(current.GetPixelResolution(2), 1.25e6);
  store.SetCurrentMagnification(0);
  EXPECT_EQ(current.GetMagnificationName(), "4X");
  store.SetCurrentMagnification(-1);
  EXPECT_TRUE(current.GetMagnificationName().isEmpty());
  EXPECT_EQ(current.GetPixelResolution(), 0);
}

TEST_F(OptionsStoreTest, TheObjectiveInUseGivesTheUnitAlsoWhenTheMagnificationsAreEdited) {
  OptionsStore store;
  CurrentMagnification current;
  MagnificationTable table;
  table.Add({"10X", 2.5e6, "um"});
  store.SetMagnifications(table);
  store.PublishTo(current);
  const auto unit = [&store] { return store.Units().Current().symbol; };
  ASSERT_EQ(unit(), "um");
  current.SetObjectives({.names = {"4x"}, .units = {"mm"}, .current = 0});
  EXPECT_EQ(unit(), "mm");
  store.SetMagnifications(table);
  EXPECT_EQ(unit(), "mm") << "the table's entry does not decide while the objective is in use";
  current.SetObjectives({.names = {"4x"}, .units = {"mm"}, .current = -1});
  store.SetCurrentMagnification(0);
  EXPECT_EQ(unit(), "um");
}

TEST_F(OptionsStoreTest, AFileThatCannotBeWrittenIsReportedAndTheChangeKept) {
  OptionsStore store;
  QStringList reported;
  QObject::connect(&store, &OptionsStore::SaveFailed, [&reported](const QString& text) { reported.append(text); });
  const QString path = SettingsFilePath(kGridFileExtension);
  ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file belongs

  const QList<GridPreset> presets{{"coarse", {{GuideLine::kGrid, 100, 0}}}};
  EXPECT_FALSE(store.SetGridPresets(presets));
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported[0].contains(path)) << reported[0];
  EXPECT_EQ(store.GridPresets(), presets);

  ASSERT_TRUE(QDir(path).removeRecursively());
  EXPECT_TRUE(store.SetGridPresets(presets));
  EXPECT_EQ(reported.size(), 1);
}

}  // namespace
}  // namespace skylarq
