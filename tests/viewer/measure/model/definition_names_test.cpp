/*
 * Checks how names of custom types and columns are trimmed, cut to length and compared with those
 * already in use.
 */
#include "viewer/measure/model/definition_names.h"

#include <gtest/gtest.h>

#include "tests/viewer/support/model/model_test.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

class DefinitionNamesTest : public ModelTest {};

TEST_F(DefinitionNamesTest, NamesOfObjectTypesBuiltInColumnsAndKeptEntriesAreTaken) {
  Definitions kept;
  kept.customTypes = {NewCustomType(" LC ", {MeaType::Line, MeaType::Circle1})};
  EXPECT_EQ(kept.customTypes[0].name, "LC");
  EXPECT_TRUE(kept.customTypes[0].showSubLabels);
  EXPECT_TRUE(IsTakenTypeName("LC", kept));
  EXPECT_TRUE(IsTakenTypeName(FormatTypeName(MeaType::Line), kept));
  // The comparison minds upper and lower case, so "lc" is free beside "LC".
  EXPECT_FALSE(IsTakenTypeName("lc", kept));

  const std::vector<QString> names{"Area2"};
  // "Width" is taken though the list holds only "Area2", because the built-in columns' names count
  // as well.
  EXPECT_TRUE(IsTakenColumnName("Width", names));
  EXPECT_TRUE(IsTakenColumnName("Area2", names));
  EXPECT_FALSE(IsTakenColumnName("area2", names));
  // The spaces at the ends go, and the 200 characters are cut to the limit.
  EXPECT_EQ(ColumnName(" " + QString(200, 'x') + " ").size(), kMaxColumnName);
  EXPECT_EQ(StepsText(kept.customTypes[0].steps),
            FormatTypeName(MeaType::Line) + "; " + FormatTypeName(MeaType::Circle1));
}

}  // namespace
}  // namespace skylarq
