#include "viewer/measure/model/lua_bridge.h"

#include <gtest/gtest.h>
#include <QThread>

#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/measure/model/step_clock.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/measure/model/circle.h"
#include "viewer/measure/model/line2.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/text.h"

namespace skylarq {
namespace {

using namespace std::chrono_literals;

class LuaBridgeTest : public ModelTest {
 protected:
  LuaBridgeTest() {
    line_.box = Box::Of({0, 0}, {300, 0});
    line_.finished = true;
    line_.SetHost(&host_);
  }

  std::unique_ptr<PolyMobj> Shape(MeaType type, std::vector<QPoint> points) {
    std::unique_ptr<PolyMobj> shape = PolyMobj::ForType(type, points.front());
    shape->points = std::move(points);
    shape->UpdateBounds();
    shape->finished = true;
    shape->SetHost(&host_);
    return shape;
  }

  ScriptValue Run(std::span<const Mobj* const> objects, const char* script, std::chrono::milliseconds limit = 2s) {
    ScriptContext context = ScriptContextOf(*objects.front());
    context.timeLimit = limit;
    return RunLuaMeasurement(objects, script, context).value;
  }
  ScriptValue RunOnLine(const char* script, std::chrono::milliseconds limit = 2s) {
    const Mobj* objects[] = {&line_};
    return Run(objects, script, limit);
  }
  /// The text a run answered, or "" when it answered something else.
  std::string TextOf(const ScriptValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
  }

  /// A run of `script` over the line whose time limit is measured by `clock`.
  ScriptAnswer RunOnLineBy(const ScriptClock& clock, const std::string& script) {
    ScriptContext context = ScriptContextOf(line_);
    context.clock = &clock;
    const Mobj* objects[] = {&line_};
    return RunLuaMeasurement(objects, script, context);
  }
  /// That the time limit ended the run, and told so.
  void ExpectOutOfTime(const ScriptAnswer& answer, const std::string& script) {
    EXPECT_TRUE(answer.outOfTime) << script;
    EXPECT_NE(TextOf(answer.value).find("ran longer than 2 seconds"), std::string::npos) << script;
  }

  /// How many steps of its clock a run's time limit lasts.
  static constexpr int kStepsToTheLimit = 8;

  /// That `script` goes on until the time limit ends it, and not before its clock has passed the limit.
  void ExpectEndedByTheTimeLimit(const std::string& script) {
    const StepClock clock(kScriptTimeLimit / kStepsToTheLimit);
    ExpectOutOfTime(RunOnLineBy(clock, script), script);
    EXPECT_GT(clock.Reads(), kStepsToTheLimit) << script << ": ended before its time";
  }
  /// That the chunk of `script` goes on until the time limit ends it when the script is checked.
  void ExpectCheckEndedByTheTimeLimit(const std::string& script) {
    const StepClock clock(kScriptTimeLimit / kStepsToTheLimit);
    const std::optional<QString> message = CheckLuaScript(script, kScriptTimeLimit, clock);
    EXPECT_TRUE(message && message->contains("ran longer than 2 seconds")) << script;
    EXPECT_GT(clock.Reads(), kStepsToTheLimit) << script << ": ended before its time";
  }

  FakeHost host_;
  RectMobj line_{RectSubtype::Line, {0, 0}};
};

TEST_F(LuaBridgeTest, ALineScriptComputesInTheCurrentUnit) {
  struct Case {
    int unit;
    const char* text;
  };
  for (const auto& [unit, text] : {Case{kMicrometres, "600.00"}, Case{kMillimetres, "0.60"}}) {
    host_.Calibrate(1'000'000, unit);
    const ScriptValue value = RunOnLine("function main(o, u) return o[1].length * 2 end");
    EXPECT_EQ(FormatScriptValue(value, host_.display, false), text) << unit;
  }
}

TEST_F(LuaBridgeTest, TheAnswerOfMainBecomesAValueOfItsKind) {
  struct Case {
    const char* script;
    ScriptValue expected;
  };
  const Case cases[] = {
      {"function main() return true end", true},
      {"function main() return '2.5' end", 2.5},
      {"function main() return 'ab\\0cd' end", std::string("ab")},
      {"function main() return '' end", std::string()},
      {"function main() return nil end", std::monostate{}},
      {"function main() return {} end", std::monostate{}},
      {"function main( return 1 end", std::monostate{}},       // does not compile
      {"error('in the chunk')", std::monostate{}},             // the chunk fails
      {"function main() error('', 0) end", std::monostate{}},  // an empty message is no message
  };
  for (const auto& [script, expected] : cases) EXPECT_EQ(RunOnLine(script), expected) << script;
}

TEST_F(LuaBridgeTest, AnErrorInMainIsShownAsItsMessage) {
  EXPECT_EQ(TextOf(RunOnLine("function main() error('bad', 0) end")), "bad");
  EXPECT_NE(TextOf(RunOnLine("x = 1")).find("attempt to call"), std::string::npos);
  EXPECT_EQ(FormatScriptValue(RunOnLine("function main() error('bad', 0) end"), host_.display, false), "bad");
  // The script's text names its chunk, as Lua names a chunk loaded from a string: by its first line.
  EXPECT_EQ(TextOf(RunOnLine("function main()\n  error('bad')\nend")), "[string \"function main()...\"]:2: bad");
  EXPECT_EQ(CheckLuaScript("x = = 1"), QString("[string \"x = = 1\"]:1: unexpected symbol near '='"));
}

TEST_F(LuaBridgeTest, ScriptsCannotReachFilesProcessesModulesOrBytecode) {
  const char* escapes[] = {
      "function main() os.exit() end",
      "function main() return io.open('x', 'w') end",
      "function main() return require('ffi') end",
      "function main() return loadstring('\\27LJ\\2\\0') end",
      "function main() return load(function() return nil end) end",
      "function main() return dofile('x') end",
      "function main() return loadfile('x') end",
      "function main() return string.dump(main) end",
      "function main() return package.loaded end",
      "function main() return debug.getinfo(1) end",
      "function main() return jit.off() end",
      // Finalisers run when the state closes, where no hook ends them.
      "function main() getmetatable(newproxy(true)).__gc = function() while true do end end end",
  };
  for (const char* script : escapes) EXPECT_FALSE(TextOf(RunOnLine(script)).empty()) << script;
  EXPECT_EQ(RunOnLine("\x1bLJ\x02\x00function main() return 1 end"), ScriptValue{});
  EXPECT_EQ(RunOnLine("function main() return bit.band(6, 3) + math.floor(string.len('abc')) end"), ScriptValue{5.0});
}

TEST_F(LuaBridgeTest, ARunThatTakesTooLongIsEndedWithAMessage) {
  const char* loops[] = {
      "function main() while true do end end",
      "function main() while true do pcall(function() while true do end end) end end",
      "function main() local t = {} while true do t[#t % 100 + 1] = tostring(#t) end end",
      "function main() return coroutine.wrap(function() while true do end end)() end",
  };
  for (const char* script : loops) ExpectEndedByTheTimeLimit(script);
  ExpectCheckEndedByTheTimeLimit("while true do end");
  // The next run has the whole limit from its own start, on a clock that has passed the limit of the last. Each call
  // of tostring looks at the limit: four looks stay within it.
  const StepClock clock(kScriptTimeLimit / kStepsToTheLimit);
  ExpectOutOfTime(RunOnLineBy(clock, loops[0]), loops[0]);
  const ScriptAnswer next =
      RunOnLineBy(clock, "function main() local s = '' for i = 1, 4 do s = s .. tostring(i) end return s end");
  EXPECT_FALSE(next.outOfTime);
  EXPECT_EQ(next.value, ScriptValue{1234.0});
  // The program's own clock, the machine's, ends an endless run too, whenever it gets there.
  EXPECT_NE(TextOf(RunOnLine("function main() while true do end end", 50ms)).find("ran longer than"),
            std::string::npos);
}

// The hook cannot stop a C function, so the pattern functions have to end themselves when the time is up.
TEST_F(LuaBridgeTest, APatternThatBacktracksWithoutEndIsEndedByTheTimeLimit) {
  const char* scripts[] = {
      "function main() return ('a'):rep(5000):find('.-.-.-.-.-b') end",
      "function main() return string.match(('a'):rep(5000), '.-.-.-.-.-b') end",
      "function main() return (('a'):rep(5000):gsub('.-.-.-.-.-b', '')) end",
      "function main() for m in ('a'):rep(5000):gmatch('.-.-.-.-.-b') do end end",
      "function main() while true do pcall(string.find, ('a'):rep(5000), '.-.-.-.-.-b') end end",
      "function main() return coroutine.wrap(function() return ('a'):rep(5000):find('.-.-.-.-.-b') end)() end",
      "function main() return ('a'):rep(2^24):find(('a'):rep(2^16) .. 'b', 1, true) end",
  };
  for (const char* script : scripts) ExpectEndedByTheTimeLimit(script);
  ExpectCheckEndedByTheTimeLimit("x = ('a'):rep(5000):find('.-.-.-.-.-b')");
  EXPECT_EQ(RunOnLine("function main() return ('x=12'):match('(%a)=(%d+)') .. ('ab'):gsub('%w', '%0.') end"),
            ScriptValue{std::string("xa.b.")});
}

// Sorting without a comparator runs in C alone, out of the hook's reach, so the sort has to end itself as well.
TEST_F(LuaBridgeTest, ASortOfAHugeTableIsEndedByTheTimeLimit) {
  const std::string build = "function main() local t = {} for i = 1, 1e5 do t[i] = (i * 7919) % 1e5 end ";
  const char* sorts[] = {
      "table.sort(t) return t[1] end",
      "pcall(table.sort, t) return 1 end",
      "while true do pcall(table.sort, t, function(a, b) return a > b end) end end",
  };
  // The time is up only once the table is built, so that what ends the first two is the sort's own look at the limit.
  // Each look reads the clock once: a run that only builds the table, on a clock that stands still, counts the looks
  // that the build takes; the hook may look once more before the sort begins.
  const StepClock still(0ns);
  ASSERT_EQ(RunOnLineBy(still, build + "return 1 end").value, ScriptValue{1.0});
  const int built = still.Reads() + 1;
  for (const char* sort : sorts) {
    const StepClock clock(kScriptTimeLimit, built);
    ExpectOutOfTime(RunOnLineBy(clock, build + sort), sort);
  }
  EXPECT_EQ(RunOnLine("function main() local t = {3, 1, 2} table.sort(t) return t[1] .. t[2] .. t[3] end"),
            ScriptValue{123.0});
}

TEST_F(LuaBridgeTest, ARunThatTakesTooMuchMemoryIsEndedWithAMessage) {
  const char* scripts[] = {
      "function main() return #string.rep('x', 2^30) end",
      "function main() local s = 'x' while true do s = s .. s end end",
      "function main() local t = {} for i = 1, 1e9 do t[i] = i end end",
      "function main() local t = {} while true do t[#t + 1] = {} end end",
      "function main() local t = {} for i = 1, 1e9 do t[i] = tostring(i) .. 'abc' end end",
      // Caught or not, the failed allocation ends the run.
      "function main() pcall(string.rep, 'x', 2^30) return 1 end",
      "function main() local ok = pcall(function() local t = {} while true do t[#t + 1] = {} end end) return 1 end",
  };
  // On a clock that stands still, the cap alone can end them, however long they take.
  for (const char* script : scripts) {
    const StepClock still(0ns);
    EXPECT_NE(TextOf(RunOnLineBy(still, script).value).find("64 MiB"), std::string::npos) << script;
  }
  // A chunk that leaves next to nothing for the objects' tables: building them fails as the script would.
  const char* full =
      "t, u = {}, {} while collectgarbage('count') < 64 * 1024 - 64 do t[#t + 1] = ('x'):rep(100) .. #t end "
      "collectgarbage() while collectgarbage('count') < 64 * 1024 - 0.2 do u[#u + 1] = #u .. '' end "
      "function main(o) return o[1].type end";
  const StepClock still(0ns);
  EXPECT_EQ(CheckLuaScript(full, kScriptTimeLimit, still), std::nullopt);
  EXPECT_NE(TextOf(RunOnLineBy(still, full).value).find("64 MiB"), std::string::npos);
  const std::optional<QString> message = CheckLuaScript("big = string.rep('x', 2^30)");
  ASSERT_TRUE(message.has_value());
  EXPECT_TRUE(message->contains("memory")) << *message;
  // What a run may use is well within the cap, and the next run starts afresh.
  EXPECT_EQ(RunOnLine("function main() return #string.rep('x', 2^24) end"), ScriptValue{double(1 << 24)});
}

// Calls through C functions take the machine stack, which the interpreter does not watch: nested deep enough they
// used to bring the whole program down. Now the run ends first, by this program's watch of the machine stack or by the
// interpreter's own limit of its stack, whichever comes first.
TEST_F(LuaBridgeTest, CallsNestedWithoutEndThroughCFunctionsEndWithAMessage) {
  const char* scripts[] = {
      "function f() return (('ab'):gsub('.', f)) end function main() return f() end",
      "function main() local function f() return coroutine.wrap(f)() end return f() end",
      "function c(a, b) table.sort({3, 2, 1}, c) return a < b end function main() table.sort({3, 2, 1}, c) end",
  };
  for (const char* script : scripts)
    EXPECT_NE(TextOf(RunOnLine(script)).find("stack overflow"), std::string::npos) << script;
  // On a thread with a stack of its own size, too, however much of it the replacements take.
  for (const size_t stack : {size_t{1280} << 10, size_t{2} << 20}) {
    std::string text;
    QThread* thread = QThread::create([&] { text = TextOf(RunOnLine(scripts[0])); });
    thread->setStackSize(static_cast<uint>(stack));
    thread->start();
    ASSERT_TRUE(thread->wait(10'000));
    delete thread;
    EXPECT_NE(text.find("too deeply"), std::string::npos) << stack << ": " << text;
  }
  // A loop through the interpreter's own functions alone, which no instruction of the script runs, ends too: on a clock
  // that stands still, so that the time limit cannot be what ends it.
  const StepClock still(0ns);
  const std::string loop = "function main() return tostring(setmetatable({}, {__tostring = tostring})) end";
  EXPECT_NE(TextOf(RunOnLineBy(still, loop).value).find("stack overflow"), std::string::npos);
  // Caught at the bottom, the overflow leaves the script to its time limit.
  ExpectEndedByTheTimeLimit(
      "function f() return pcall(string.gsub, 'a', '.', f) end function main() while true do f() end end");
  const std::optional<QString> message = CheckLuaScript("function f() return (('ab'):gsub('.', f)) end f()");
  EXPECT_TRUE(message && message->contains("too deeply"));
  // Deep calls from Lua to Lua, and callbacks nested a little, are as they were.
  EXPECT_EQ(RunOnLine("function d(n) if n == 0 then return 0 end return 1 + d(n - 1) end "
                      "function main() return d(10000) end"),
            ScriptValue{10000.0});
  EXPECT_EQ(RunOnLine("function f(n) if n == 0 then return 0 end local depth = 0 ('a'):gsub('.', function() depth = "
                      "f(n - 1) end) return depth + 1 end function main() return f(100) end"),
            ScriptValue{100.0});
}

// A run may build a text of nearly the whole memory cap, and a result is kept for every object.
TEST_F(LuaBridgeTest, AHugeTextIsCutToWholeCharactersWithinSixtyFourKiB) {
  const char* scripts[] = {
      "function main() return ('\xc3\xa9'):rep(2^22) end",
      "function main() error(('\xc3\xa9'):rep(2^22), 0) end",
  };
  for (const char* script : scripts) {
    const std::string text = TextOf(RunOnLine(script));
    EXPECT_GT(text.size(), 60'000u) << script;
    EXPECT_LE(text.size(), 65'536u) << script;
    EXPECT_EQ(QString::fromUtf8(text), QString(static_cast<qsizetype>(text.size() / 2), u'\u00e9')) << script;
  }
  // Bytes that are no UTF-8 are cut at the bound itself, not walked back to nothing.
  EXPECT_EQ(TextOf(RunOnLine("function main() return ('\x80'):rep(70000) end")).size(), 65'536u);
  const std::optional<QString> message = CheckLuaScript("error(('x'):rep(2^24), 0)");
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->size(), 65'536);
}

TEST_F(LuaBridgeTest, CheckingGivesLuasMessageAndNothingForAGoodScript) {
  EXPECT_EQ(CheckLuaScript("function main(o, u) return 1 end"), std::nullopt);
  const std::optional<QString> message = CheckLuaScript("function main( return 1 end");
  ASSERT_TRUE(message.has_value());
  EXPECT_TRUE(message->contains("expected")) << *message;
  EXPECT_TRUE(CheckLuaScript("\x1bLJ\x02").has_value());
}

TEST_F(LuaBridgeTest, EveryRunStartsWithFreshGlobals) {
  const char* script = "function main() counter = (counter or 0) + 1 return counter end";
  EXPECT_EQ(RunOnLine(script), ScriptValue{1.0});
  EXPECT_EQ(RunOnLine(script), ScriptValue{1.0});
}

TEST_F(LuaBridgeTest, TheUnitsTableDescribesTheCurrentUnit) {
  host_.Calibrate(1'000'000, kMillimetres);
  EXPECT_EQ(RunOnLine("function main(o, u) return u.unitabbr .. ' ' .. u.unitratio .. ' ' .. u.resolution end"),
            ScriptValue{std::string("mm 1000 1000000")});
  host_.Calibrate(0, kMillimetres);
  EXPECT_EQ(RunOnLine("function main(o, u) return u.resolution end"), ScriptValue{0.0});
}

TEST_F(LuaBridgeTest, ALayerWithARectangleOfThreePointsAndAFreePolygonGivesItsResult) {
  const auto rect = Shape(MeaType::Rect3, {{0, 0}, {10, 0}, {10, 5}});
  const auto poly = Shape(MeaType::Poly2, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  const Mobj* objects[] = {rect.get(), poly.get()};
  const char* script = R"(function main(o)
      return o[1].type .. ' ' .. o[1].width .. 'x' .. o[1].height .. ' ' .. #o[1].pt .. ' ' .. o[1].pt[3].x
          .. ' ' .. o[2].type .. ' ' .. o[2].area .. ' ' .. o[1].center[1] .. ' ' .. o[2].length
    end)";
  EXPECT_EQ(Run(objects, script),
            ScriptValue{"rect3 10x5 3 10 poly2 16 5 " + QString::number(*poly->Length()).toStdString()});
}

TEST_F(LuaBridgeTest, CirclesAndLinePairsAreToldTheirDefiningPoints) {
  host_.view.imageRect = {0, 0, 800, 600};
  // Made as the creation tools make them: the first press, then the pointer moved to each further press.
  const auto made = [&](auto object, std::initializer_list<QPoint> presses) -> std::unique_ptr<Mobj> {
    object->SetHost(&host_);
    for (auto press = presses.begin() + 1; press != presses.end(); ++press) {
      object->TrackPoint(*press, 0);
      object->AddPoint(*press, 0);
    }
    object->finished = true;
    return object;
  };
  const auto circle = [&](CircleKind kind, std::initializer_list<QPoint> presses) {
    return made(std::make_unique<CircleMobj>(kind, *presses.begin()), presses);
  };
  const auto lines = [&](Line2Kind kind, std::initializer_list<QPoint> presses) {
    return made(std::make_unique<Line2Mobj>(kind, *presses.begin()), presses);
  };
  struct Case {
    std::unique_ptr<Mobj> object;
    const char* expected;
  };
  Case cases[] = {
      {circle(CircleKind::CenterRadius, {{100, 100}, {130, 100}}), "circle 2 100 30"},
      {circle(CircleKind::Diameter, {{100, 100}, {160, 100}}), "circle 2 100 30"},
      {circle(CircleKind::ThreePoint, {{100, 100}, {200, 100}, {150, 150}}), "circle 3 100 50"},
      {circle(CircleKind::Arc, {{100, 100}, {150, 150}, {200, 100}}), "arc 3 100 50"},
      {circle(CircleKind::Annulus2, {{100, 100}, {120, 100}, {140, 100}}), "annulus 3 100 nil"},
      {circle(CircleKind::TwoCircle2, {{100, 100}, {120, 100}, {300, 100}, {330, 100}}), "twocircle 4 100 nil"},
      {lines(Line2Kind::Parallel3, {{100, 100}, {300, 100}, {200, 200}}), "parallel3 3 100 nil"},
      {lines(Line2Kind::Vertical3, {{100, 100}, {300, 100}, {200, 200}}), "vertical 3 100 nil 200,100"},
  };
  const char* script = R"(function main(o)
      local t = o[1]
      local text = t.type .. ' ' .. #t.pt .. ' ' .. t.pt[1].x .. ' ' .. tostring(type(t.radius) == 'number' and t.radius or nil)
      if t.foot then text = text .. ' ' .. t.foot[1] .. ',' .. t.foot[2] end
      return text
    end)";
  for (const Case& c : cases) {
    const Mobj* objects[] = {c.object.get()};
    EXPECT_EQ(TextOf(Run(objects, script)), c.expected) << c.expected;
  }
}

TEST_F(LuaBridgeTest, AnAnnulusTellsItsCentreInPixelsAndItsRadiiInTheUnit) {
  host_.view.imageRect = {0, 0, 800, 600};
  host_.Calibrate(1'000'000, kMillimetres);
  CircleMobj ring(CircleKind::Annulus2, {100, 100});
  ring.SetHost(&host_);
  for (const QPoint press : {QPoint(120, 100), QPoint(140, 100)}) {
    ring.TrackPoint(press, 0);
    ring.AddPoint(press, 0);
  }
  CircleMobj circle(CircleKind::CenterRadius, {100, 100});
  circle.SetHost(&host_);
  circle.TrackPoint({130, 100}, 0);
  circle.AddPoint({130, 100}, 0);
  const char* script = R"(function main(o)
      return o[1].center[1] .. ' ' .. o[1].radius[1] .. ' ' .. o[1].radius[2] .. ' ' .. o[2].center[1]
    end)";
  const Mobj* objects[] = {&ring, &circle};
  EXPECT_EQ(TextOf(Run(objects, script)), "100 0.02 0.04 0.1");
}

TEST_F(LuaBridgeTest, AnAnnulusCentreIsTheWholePixelItLiesOnWhateverTheCalibration) {
  host_.view.imageRect = {0, 0, 800, 600};
  // 3000 pixels a millimetre: 101 / 3000 * 3000 is not 101 in doubles, so a centre scaled back would miss the pixel.
  host_.Calibrate(3'000'000, kMillimetres);
  struct Case {
    CircleKind kind;
    std::vector<QPoint> presses;
  };
  const Case cases[] = {
      {CircleKind::Annulus2, {{101, 95}, {111, 95}, {121, 95}}},
      // Three points on a circle about (101, 95), then the outer rim.
      {CircleKind::Annulus3, {{96, 95}, {106, 95}, {101, 100}, {101, 115}}},
  };
  const char* script = R"(function main(o)
      return string.format("%.17g,%.17g %d", o[1].center[1], o[1].center[2], o[1].center[1])
    end)";
  for (const Case& c : cases) {
    CircleMobj ring(c.kind, c.presses.front());
    ring.SetHost(&host_);
    for (auto press = c.presses.begin() + 1; press != c.presses.end(); ++press) {
      ring.TrackPoint(*press, 0);
      ring.AddPoint(*press, 0);
    }
    ring.finished = true;
    const Mobj* objects[] = {&ring};
    EXPECT_EQ(TextOf(Run(objects, script)), "101,95 101") << static_cast<int>(c.kind);
  }
}

TEST_F(LuaBridgeTest, AnObjectThatCannotBeDescribedKeepsMainFromRunning) {
  const auto unfinished = Shape(MeaType::Poly, {{0, 0}, {4, 0}});
  const Mobj* objects[] = {&line_, unfinished.get()};
  EXPECT_EQ(Run(objects, "function main() return 1 end"), ScriptValue{});
}

TEST_F(LuaBridgeTest, TextsAreToldTheirNameAlone) {
  TextMobj text({0, 0});
  text.name = "Note";
  text.SetHost(&host_);
  const Mobj* objects[] = {&text};
  const char* script = "function main(o) local n = 0 for _ in pairs(o[1]) do n = n + 1 end return o[1].name .. n end";
  EXPECT_EQ(Run(objects, script), ScriptValue{std::string("Note1")});
}

TEST_F(LuaBridgeTest, AnglesAreShownInTheAngleUnit) {
  host_.units.angleUnit = 1;
  EXPECT_EQ(FormatScriptValue(3.141592653589793, host_.display, true), "180.00");
  EXPECT_EQ(FormatScriptValue(3.141592653589793, host_.display, false), "3.14");
  EXPECT_EQ(FormatScriptValue(true, host_.display, false), "Yes");
  EXPECT_EQ(FormatScriptValue({}, host_.display, false), "Type mismatch");
}

}  // namespace
}  // namespace skylarq
