/*
 * Turns filled-in script forms into definitions and checks both results: a definition with its
 * fields set, or a refusal whose message gives the reason. The forms are judged against the
 * fixture's definitions, which begin with one user column, so adding a script to them changes what
 * the next call accepts.
 */
#include "viewer/measure/model/script_form.h"

#include <gtest/gtest.h>

#include "tests/viewer/support/model/model_test.h"

namespace skylarq {
namespace {

class ScriptFormTest : public ModelTest {
 protected:
  ScriptFormTest() { definitions_.columns = {{.id = "twice", .name = "Twice"}}; }

  /// The position of a column among the choices.
  int ColumnAt(int32_t column, std::string_view id = {}) {
    // Gives choices.size() when nothing matches, which is past the end for the tests that index
    // the choices with it, so a column asked for here must be on offer.
    const std::vector<ScriptColumnChoice> choices = ScriptColumnChoices(definitions_);
    const auto found = std::ranges::find_if(
        choices, [&](const ScriptColumnChoice& choice) { return choice.column == column && choice.columnId == id; });
    return static_cast<int>(found - choices.begin());
  }
  /// The message of a refusal, or "" when the form was taken.
  QString Refusal(const ScriptForm& form) {
    const auto outcome = CompleteScriptForm(form, definitions_);
    const auto* refusal = std::get_if<ScriptFormRefusal>(&outcome);
    return refusal ? refusal->message : QString();
  }

  Definitions definitions_;
};

TEST_F(ScriptFormTest, TheFormIsRefusedWithTheReasonAndTheFieldToMend) {
  const QString good = WriteTempFile("good.lua", "function main(o) return math.pi end");
  struct Case {
    ScriptForm form;
    const char* contains;
  };
  // The first form pairs a good script with no column, so its refusal can come from the column
  // alone; the others take column 0 and go wrong in the file.
  const Case cases[] = {
      {{.column = -1, .path = good}, "empty"},
      {{.column = 0, .path = TempPath("missing.lua")}, "could not be opened"},
      {{.column = 0, .path = "  "}, "could not be opened"},
      {{.column = 0, .path = WriteTempFile("empty.lua", "")}, "damaged"},
      {{.column = 0, .path = WriteTempFile("bad.lua", "function main( end")}, "expected"},
      {{.column = 0, .path = WriteTempFile("io.lua", "local f = io.open('x')")}, "io"},
  };
  for (const auto& [form, contains] : cases) EXPECT_TRUE(Refusal(form).contains(contains)) << Refusal(form);
}

TEST_F(ScriptFormTest, AGoodFormGivesANewDefinitionOnceForEachColumnAndTarget) {
  const QString path = WriteTempFile("twice.lua", "-- \xb5m\nfunction main(o) return o[1].length * 2 end");
  const ScriptForm form{.column = ColumnAt(kScriptUserColumn, "twice"), .kind = ValueKind::Length, .path = path};
  auto outcome = CompleteScriptForm(form, definitions_);
  ASSERT_TRUE(std::holds_alternative<ScriptDefinition>(outcome)) << Refusal(form);
  const ScriptDefinition script = std::get<ScriptDefinition>(outcome);
  EXPECT_EQ(script.objectType, MeaType::Line);
  EXPECT_EQ(script.columnId, "twice");
  EXPECT_EQ(script.id.size(), 36u);
  // The file holds the single byte b5, which is not UTF-8 by itself. It is kept as the two bytes
  // c2 b5, so the first six bytes are the three of "-- ", two for the sign and the m.
  EXPECT_EQ(script.script.substr(0, 6), "-- \xc2\xb5m");

  // The same form was taken a moment ago and is refused once its column and type are in the list.
  // A change of type alone is enough for it to be taken again.
  definitions_.scripts.push_back(script);
  EXPECT_TRUE(Refusal(form).contains("already"));
  ScriptForm other = form;
  other.target = 0;  // points
  EXPECT_EQ(Refusal(other), "");
}

TEST_F(ScriptFormTest, AColumnPresetsTheKindOfItsValues) {
  const std::vector<ScriptColumnChoice> choices = ScriptColumnChoices(definitions_);
  EXPECT_EQ(PresetKindOfColumn(choices[ColumnAt(17)]), ValueKind::Percent);
  EXPECT_EQ(PresetKindOfColumn(choices[ColumnAt(4)]), ValueKind::Area);
  EXPECT_EQ(PresetKindOfColumn(choices[ColumnAt(kScriptUserColumn, "twice")]), ValueKind::Real);
  EXPECT_EQ(ScriptTargetChoices(definitions_)[kDefaultScriptTarget].type, MeaType::Line);
}

}  // namespace
}  // namespace skylarq
