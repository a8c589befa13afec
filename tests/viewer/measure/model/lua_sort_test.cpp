#include "viewer/measure/model/lua_sort.h"

#include <string>

#include "tests/viewer/measure/model/lua_harness.h"

namespace skylarq {
namespace {

// Sorts copies of one array with the built-in sort and with ours, and shows each outcome as a text: the values in
// order, or the error, so that the two can be compared.
constexpr const char* kHarness = R"(
  builtin = table.sort
  local function show(ok, err, t, n)
    if not ok then return 'error' end
    local out = {}
    for i = 1, n do out[i] = type(t[i]) == 'table' and 'k' .. tostring(t[i].key) or tostring(t[i]) end
    return table.concat(out, ',')
  end
  function compare(sort, values, comparator)
    local n = #values
    local function copy() local t = {} for i = 1, n do t[i] = values[i] end return t end
    local a, b = copy(), copy()
    local okA, errA = pcall(builtin, a, comparator)
    local okB, errB = pcall(sort, b, comparator)
    return show(okA, errA, a, n), show(okB, errB, b, n), tostring(errA), tostring(errB)
  end
  function random(n, kind, range)
    local t = {}
    for i = 1, n do
      local v = math.random(range)
      t[i] = kind == 'number' and v + math.random() or kind == 'integer' and v or
             kind == 'string' and string.char(96 + v % 26) .. tostring(v) or {key = v}
    end
    return t
  end
)";

class LuaSortTest : public LuaHarnessTest {
 protected:
  LuaSortTest() : LuaHarnessTest(kHarness) {
    OpenSortFunction(lua_.get(), Unlimited);
    EXPECT_EQ(luaL_dostring(lua_.get(), "ours = table.sort"), 0);
  }

  struct Outcome {
    std::string builtin, ours, builtinError, ourError;
  };

  /// What both sorts made of the array and comparator that `setup` (Lua source) leaves in `values` and `comparator`.
  Outcome Compare(const std::string& setup) {
    lua_settop(lua_.get(), 0);
    const std::string code = "local values, comparator " + setup + " return compare(ours, values, comparator)";
    if (luaL_dostring(lua_.get(), code.c_str()) != 0) {
      ADD_FAILURE() << setup << ": " << lua_tostring(lua_.get(), -1);
      return {};
    }
    return {lua_tostring(lua_.get(), 1), lua_tostring(lua_.get(), 2), lua_tostring(lua_.get(), 3),
            lua_tostring(lua_.get(), 4)};
  }

  void ExpectSame(const std::string& setup) {
    const Outcome outcome = Compare(setup);
    EXPECT_EQ(outcome.ours, outcome.builtin) << setup;
    EXPECT_EQ(outcome.ourError, outcome.builtinError) << setup;
  }
};

TEST_F(LuaSortTest, SortsAsTheBuiltInSort) {
  const char* cases[] = {
      "values = {}",
      "values = {1}",
      "values = {2, 1}",
      "values = {3, 1, 2}",
      "values = {1, 2, 3, 4, 5, 6, 7, 8, 9}",
      "values = {9, 8, 7, 6, 5, 4, 3, 2, 1}",
      "values = {5, 5, 5, 5, 5, 5, 5}",
      "values = {2, 1, 2, 1, 2, 1, 2, 1, 3}",
      "values = {-1.5, 1e300, -math.huge, 0, math.huge, 2^53, -0.25}",
      "values = {'b', 'a', 'ab', '', 'B', 'a\\0b', 'a\\0a', 'zz', 'z'}",
      "values = {3, 1, 2} comparator = function(a, b) return a > b end",
      "values = {'bb', 'a', 'ccc', 'dddd'} comparator = function(a, b) return #a < #b end",
      // a comparator that answers a value other than a truth value
      "values = {4, 2, 3, 1, 5} comparator = function(a, b) return a < b and 0 or nil end",
      // tables ordered by their own less-than
      ("local m = {__lt = function(a, b) return a.key < b.key end} "
       "values = {} for i = 1, 50 do values[i] = setmetatable({key = (i * 37) % 50}, m) end"),
      // an organ pipe and a sawtooth, which make a quicksort go deep
      "values = {} for i = 1, 300 do values[i] = i <= 150 and i or 301 - i end",
      "values = {} for i = 1, 1000 do values[i] = i % 17 end",
      // only the part up to the length is sorted
      "values = {3, 2, 1, nil, 0}",
  };
  for (const char* setup : cases) ExpectSame(setup);
}

TEST_F(LuaSortTest, SortsRandomArraysAsTheBuiltInSort) {
  const char* cases[] = {
      "values = random(%d, 'number', 1000)",
      "values = random(%d, 'integer', 20)",  // many equal values
      "values = random(%d, 'string', 100000)",
      "values = random(%d, 'number', 1000) comparator = function(a, b) return a > b end",
      "values = random(%d, 'string', 100000) comparator = function(a, b) return a:reverse() < b:reverse() end",
      "values = random(%d, 'key', 1e9) comparator = function(a, b) return a.key < b.key end",
  };
  ASSERT_EQ(luaL_dostring(lua_.get(), "math.randomseed(7)"), 0);
  for (const int length : {4, 5, 10, 33, 100, 1000, 5000}) {
    for (const char* format : cases) {
      char setup[200];
      std::snprintf(setup, sizeof setup, format, length);
      ExpectSame(setup);
    }
  }
}

// A comparator that settles the order only as it is asked, always against the pivot a quicksort would pick, makes any
// plain quicksort take time in the square of the length; the order is still a consistent one.
TEST_F(LuaSortTest, NoOrderMakesTheSortQuadratic) {
  constexpr const char* kAdversary = R"(
    local function comparisons(sort, n)
      local gas, value, solid, candidate, count = n + 1, {}, 0, nil, 0
      local items = {}
      for i = 1, n do value[i], items[i] = gas, i end
      local function freeze(x) value[x], solid = solid, solid + 1 end
      sort(items, function(x, y)
        count = count + 1
        if value[x] == gas and value[y] == gas then freeze(x == candidate and x or y) end
        if value[x] == gas then candidate = x elseif value[y] == gas then candidate = y end
        return value[x] < value[y]
      end)
      for i = 2, n do assert(value[items[i - 1]] < value[items[i]]) end
      return count
    end
    return comparisons(ours, 2000), comparisons(builtin, 2000)
  )";
  ASSERT_EQ(luaL_dostring(lua_.get(), kAdversary), 0) << lua_tostring(lua_.get(), -1);
  const double ours = lua_tonumber(lua_.get(), -2), builtin = lua_tonumber(lua_.get(), -1);
  // 2000 values take some 2000 * 11 comparisons for each of a few passes; a quadratic sort takes a million.
  EXPECT_LT(ours, 200000) << "the built-in sort took " << builtin;
}

TEST_F(LuaSortTest, FailsWhereTheBuiltInSortFails) {
  const struct {
    const char* setup;
    const char* message;
  } cases[] = {
      {"values = {1, 'x', 2, 3}", "attempt to compare"},
      {"values = {1, 2, {}, 4}", "attempt to compare"},
      {"values = {1, 2, 3, 4} comparator = function(a, b) error('no order') end", "no order"},
      {"values = {5, 4, 3, 2, 1} comparator = function(a, b) return true end", "invalid order function"},
      {"values = {1, 2, 3, 4, 5} comparator = function(a, b) return true end", "invalid order function"},
  };
  for (const auto& [setup, message] : cases) {
    const Outcome outcome = Compare(setup);
    EXPECT_EQ(outcome.ours, "error") << setup;
    EXPECT_EQ(outcome.builtin, "error") << setup;
    EXPECT_NE(outcome.ourError.find(message), std::string::npos) << setup << ": " << outcome.ourError;
  }
  for (const char* call : {"ours(nil)", "ours({1, 2}, 3)", "ours('abc')"}) {
    EXPECT_NE(luaL_dostring(lua_.get(), call), 0) << call;
    EXPECT_NE(std::string(lua_tostring(lua_.get(), -1)).find("bad argument"), std::string::npos) << call;
  }
}

}  // namespace
}  // namespace skylarq
