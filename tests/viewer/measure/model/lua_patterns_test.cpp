/*
 * Checks replacement pattern functions by running the same call through them and through Lua's
 * own, then comparing the answers as text. The fixture keeps both sets in one Lua state, as the
 * globals `builtin` and `ours`; ExpectSame builds a call for each, and Evaluate runs it and brings
 * the text back to C++. Fixed lists cover the known edge cases and a seeded random run covers odd
 * combinations. The last two tests compare nothing: they call the replacements directly to see
 * that too deep a pattern and a spent budget end in an error.
 */
#include "viewer/measure/model/lua_patterns.h"

#include <string>

#include "tests/viewer/measure/model/lua_harness.h"

namespace skylarq {
namespace {

// Calls of the built-in functions and of ours in one state, each shown as the text of what it answered (or of its
// error), so that the two can be compared.
constexpr const char* kHarness = R"(
  builtin = {find = string.find, match = string.match, gmatch = string.gmatch, gsub = string.gsub}
  local function show(ok, ...)
    local out = {tostring(ok)}
    for i = 1, select('#', ...) do
      local v = select(i, ...)
      out[#out + 1] = type(v) .. ':' .. tostring(v)
    end
    return table.concat(out, '|')
  end
  function call(lib, name, ...)
    if name ~= 'gmatch' then return show(pcall(lib[name], ...)) end
    local out, args = {}, {...}
    local ok, err = pcall(function()
      for a, b, c in lib.gmatch(unpack(args)) do out[#out + 1] = show(true, a, b, c) end
    end)
    return tostring(ok) .. ':' .. tostring(err) .. ':' .. table.concat(out, ';')
  end
)";

// GoogleTest makes a new fixture for each test, so each has its own Lua state, and functions
// reopened with another budget in one test do not reach the next.
class LuaPatternsTest : public LuaHarnessTest {
 protected:
  // The base constructor must run the harness first, while `string` still holds the built-in
  // functions. Were the replacements opened earlier, `builtin` would hold them too and each
  // comparison would pass without testing anything.
  LuaPatternsTest() : LuaHarnessTest(kHarness) {
    OpenPatternFunctions(lua_.get(), Unlimited);
    EXPECT_EQ(luaL_dostring(lua_.get(),
                            "ours = {find = string.find, match = string.match, gmatch = string.gmatch, "
                            "gsub = string.gsub}"),
              0);
  }

  /// The result of `code` (Lua source of one expression giving a text), or its error.
  std::string Evaluate(const std::string& code) {
    // Drops what earlier calls left, so index -1 below can only be a result or error of this
    // chunk.
    lua_settop(lua_.get(), 0);
    // The prefix turns the expression into a chunk that returns its value, so statements can't be
    // passed here. A syntax error and a runtime error both end in this branch, with the message on
    // top of the stack.
    if (luaL_dostring(lua_.get(), ("return " + code).c_str()) != 0)
      return "error: " + std::string(lua_tostring(lua_.get(), -1));
    // The explicit length keeps zero bytes, which some cases have in their subjects; reading up to
    // the first zero would cut both answers short and could hide a difference behind it.
    size_t length = 0;
    const char* text = lua_tolstring(lua_.get(), -1, &length);
    // Numbers arrive here converted to text, while nil, booleans and tables give a null pointer.
    return text ? std::string(text, length) : std::string("(none)");
  }

  // `arguments` is Lua source pasted into the call. For find with `'hello', 'l+', 4` both sides
  // should give `true|number:4|number:4`. Errors are compared too, word for word, as
  // `false|string:` and the message. A case should not answer a table or function, because each
  // side builds its own and their texts hold addresses.
  void ExpectSame(const std::string& function, const std::string& arguments) {
    const std::string ours = Evaluate("call(ours, '" + function + "', " + arguments + ")");
    EXPECT_EQ(ours, Evaluate("call(builtin, '" + function + "', " + arguments + ")"))
        << function << "(" << arguments << ")";
  }
};

TEST_F(LuaPatternsTest, FindAndMatchAnswerAsTheBuiltInOnes) {
  // Escapes pass through two languages: `\\0` here is `\0` in the Lua source, and so a zero byte
  // in the string.
  const char* cases[] = {
      // plain texts, init and negative positions
      "'hello world', 'o w'",
      "'hello', 'l', 1, true",
      "'a.b', '.', 1, true",
      "'a.b', '.', 3, true",
      "'hello', 'l', -2",
      "'hello', 'l', -100",
      "'hello', 'l', 0",
      "'hello', '', 10",
      "'hello', 'o', 5",
      "'hello', 'o', 6",
      "'hello', 'xyz'",
      "'', ''",
      "'', 'a*'",
      "12345, 34",
      "'a\\0b', '\\0'",
      "'hello', 'l+', 4",
      "'hello', 'llo', 1, true",
      "'hello', 'hello!', 1, true",
      "'hello', 'lo', -2, true",
      "'hello', 'lo', 5, true",
      "'aab', 'ab', 1, true",
      "'hello', '', 3, true",
      "'hello', '', 9, true",
      // items and repetitions
      "'hello world', 'l+'",
      "'hello', '.-'",
      "'abc', 'a.-c'",
      "'<a><b>', '<.->'",
      "'<a><b>', '<.*>'",
      "'color colour', 'colou?r'",
      "'colour', 'colou?r'",
      "'aaa', 'a-b'",
      "'aaab', 'a-b'",
      "'aaa', 'a*$'",
      "'aaa', 'a+a+a+a'",
      "'x**y', 'x%*+y'",
      "'a+b', 'a+b'",
      "'a+b', 'a%+b'",
      // anchors
      "'hello', '^h'",
      "'hello', '^e'",
      "'hello', '^l', 3",
      "'hello', 'o$'",
      "'hello', 'l$'",
      "'a$b', 'a$b'",
      "'x^y', 'x^y'",
      "'hello', '^'",
      "'hello', '$'",
      "'hello', '^$'",
      "'', '^$'",
      // sets and classes
      "'hello', '[aeiou]+'",
      "'hello', '[^aeiou]+'",
      "'a]b', '[]]'",
      "'a]b', '[^]]+'",
      "'a^b', '[%^]'",
      "'a^b', '[^^]+'",
      "'a-b', '[a-]+'",
      "'-b', '[%-]'",
      "'Hello123', '[%a%d]+'",
      "'xHello', '[A-Z][a-z]+'",
      "'x5y', '[0-9]'",
      "'x5y', '[%D]+'",
      "'a.b', '[.]'",
      "'A1 b2', '%u%d'",
      "'\\t x', '%s+'",
      "'0xFFg', '%x+'",
      "'ab\\1c', '%c'",
      "'a,b', '%p'",
      "'a\\0b', '%z'",
      "'a\\0b', '%Z+'",
      "'a\\200b', '%A'",
      "'a\\200b', '[\\128-\\255]'",
      "'%', '%%'",
      "'a.b', '%.'",
      "'ab', '%w%W'",
      "'a b', '%S%s%S'",
      "'aLb', '%l%u%l'",
      // captures
      "'THE (quick) fox', '%((%a+)%)'",
      "'key = value', '(%w+)%s*=%s*(%w+)'",
      "'hello', '()ll()'",
      "'hello', '(h)(e)(l)'",
      "'2024-01-05', '(%d+)-(%d+)-(%d+)'",
      "'  trim  ', '^%s*(.-)%s*$'",
      "'hello', '(h(el)(l))o'",
      "'hello', '()'",
      "'hello', '(l*)'",
      "'abcabc', '(abc)%1'",
      "'abab', '(a)(b)%1%2'",
      "'aa', '()%1'",
      "'say \"hi\" and \"x\"', '([\"\\'])(.-)%1'",
      // balances and frontiers
      "'f(a(b)c)d', '%b()'",
      "'f(a(b c', '%b()'",
      "'x\"a\"y', '%b\"\"'",
      "'THE (quick) fox', '%f[%a]%a+'",
      "'hello world', '%f[%w]%w+$'",
      "'hello', '%f[%l]'",
      "'hello', '%f[%z]'",
      "'hello', '%f[^%z]'",
      "'hello', 'o%f[%z]'",
      "'a1', '%f[%d]%d'",
      // errors
      "'a', '%'",
      "'a', '[a'",
      "'a', '[%'",
      "'a', '[a-'",
      "'a', '(a'",
      "'a', 'a)'",
      "'a', ')'",
      "'a', '%1'",
      "'a', '(a)%2'",
      "'a', '(a%1)'",
      "'a', '%b'",
      "'a', '%ba'",
      "'a', '%f'",
      "'a', '%fa'",
      "'a', string.rep('(', 33)",
      "'a', string.rep('()', 33)",
      "nil, 'a'",
      "'a', nil",
      "'a', 'a', 'x'",
      "{}, 'a'",
  };
  // One list serves both functions, as match ignores the fourth argument. With `'a.b', '.', 1,
  // true` find looks for a plain dot and answers 2, 2, whereas match takes the dot as a pattern
  // and answers `a`.
  for (const char* function : {"find", "match"}) {
    for (const char* arguments : cases) ExpectSame(function, arguments);
  }
}

// Both the new text and the count of matches are compared. A table is looked up by the first
// capture, and a missing key keeps the match but still counts it: `(%w)(%w+)` with `{h = 'H'}`
// turns `hello world` into `H world` with count 2.
TEST_F(LuaPatternsTest, GsubAnswersAsTheBuiltInOne) {
  const char* cases[] = {
      "'hello world', 'o', '0'",
      "'hello world', 'o', '0', 1",
      "'hello world', 'o', '0', 0",
      "'hello world', 'o', '0', -1",
      "'hello world', '(%w+)', '<%1>'",
      "'hello world', '%w+', '%0 %0'",
      "'hello', '', '-'",
      "'abc', '%a*', 'X'",
      "'hello world', 'o*', '-'",
      "'hello', 'l', '%%'",
      "'hello', 'l', '%x'",
      "'hello', 'l', 'a%'",
      "'hello', 'l', '%1'",
      "'hello', 'l', '%2'",
      "'hello', '(l)', '%2'",
      "'hello', '()l', '[%1]'",
      "'hello', '(l', 'x'",
      "'hello', 'l', 5",
      "'hello', 'l', true",
      "'hello', 'l'",
      "'hello world', '%w+', {hello = 'HI'}",
      "'hello world', '%w+', {hello = 1.5}",
      "'hello world', '%w+', {hello = true}",
      "'hello world', '%w+', {hello = false}",
      "'hello world', '(%w)(%w+)', {h = 'H'}",
      "'hello world', '%w+', function(w) return w:upper() end",
      "'hello world', '%w+', function(w) return nil end",
      "'hello world', '%w+', function(w) return {} end",
      "'a=1, b=2', '(%w+)=(%w+)', function(k, v) return v .. '=' .. k end",
      "'abc', '()', function(p) return p end",
      "'abc', '^a', 'X'",
      "'aaa', '^a', 'X'",
      "'aaa', '^a*', 'X'",
      "'hello', '$', '!'",
      "'one two  three', '%s+', ' '",
      "'x', '.', '%0%0%0', 3",
      "123, 2, 9",
      "'abc', '%f[%w]', '|'",
      "'f(a)(b)', '%b()', '[]'",
      "string.rep('ab', 50), 'ba', '-', 10",
  };
  for (const char* arguments : cases) ExpectSame("gsub", arguments);
}

// The harness runs the whole loop under pcall and joins the steps, so steps made before an error
// count as well. It shows three values for each step, so captures after the third would go
// unnoticed. A leading `^` is no anchor in gmatch: `^a^b` with `^.` gives `^a`, then `^b`.
TEST_F(LuaPatternsTest, GmatchIteratesAsTheBuiltInOne) {
  const char* cases[] = {
      "'hello world from here', '%a+'",
      "'k=v, a=b', '(%w+)=(%w+)'",
      "'abc', '%a*'",
      "'abc', ''",
      "'^a^b', '^.'",
      "'abc', '()'",
      "'one two', '%a+()'",
      "'a,b,,c', '([^,]*)'",
      "'abc', '(a'",
      "'abc', '%'",
      "nil, 'a'",
      "'x1y22z333', '%d+'",
      "'aaa', 'a-'",
      "'(a)(b)', '%b()'",
  };
  for (const char* arguments : cases) ExpectSame("gmatch", arguments);
}

// Patterns made at random from the items above over short subjects find the odd cases a list of them would miss.
TEST_F(LuaPatternsTest, RandomPatternsAnswerAsTheBuiltInOnes) {
  // The fixed seed makes a failure repeatable. Many of the patterns are malformed, which compares
  // the error messages too. `init` runs from -3 to 4 and gsub's limit, `init + 2`, from -1 to 6.
  // The first difference ends the run and is returned with its call.
  const char* compare = R"(
    local items = {'a', 'b', '.', '%a', '%d', '[ab]', '[^a]', '[a-c]', '*', '+', '-', '?', '(', ')', '()', '%1',
                   '^', '$', '%b()', '%f[a]', '%f[%d]', '%', '[', ']', '%2'}
    local letters = {'a', 'b', 'c', '1', '(', ')', ' '}
    math.randomseed(7)
    for round = 1, 4000 do
      local pattern, subject = {}, {}
      for i = 1, math.random(1, 7) do pattern[i] = items[math.random(#items)] end
      for i = 1, math.random(0, 9) do subject[i] = letters[math.random(#letters)] end
      pattern, subject = table.concat(pattern), table.concat(subject)
      local init = math.random(-3, 4)
      for _, name in ipairs({'find', 'match', 'gmatch'}) do
        local a, b = call(ours, name, subject, pattern, init), call(builtin, name, subject, pattern, init)
        if a ~= b then return name .. '(' .. subject .. ', ' .. pattern .. ', ' .. init .. '): ' .. a .. ' ~= ' .. b end
        a, b = call(ours, name, subject, pattern, init, true), call(builtin, name, subject, pattern, init, true)
        if a ~= b then return name .. '(' .. subject .. ', ' .. pattern .. ', ' .. init .. '): ' .. a .. ' ~= ' .. b end
      end
      local a, b = call(ours, 'gsub', subject, pattern, '<%0>', init + 2), call(builtin, 'gsub', subject, pattern, '<%0>', init + 2)
      if a ~= b then return 'gsub(' .. subject .. ', ' .. pattern .. '): ' .. a .. ' ~= ' .. b end
    end
    return 'same'
  )";
  // The chunk has statements before its return, so it can't go through Evaluate and clears the
  // stack itself.
  lua_settop(lua_.get(), 0);
  ASSERT_EQ(luaL_dostring(lua_.get(), compare), 0) << lua_tostring(lua_.get(), -1);
  EXPECT_STREQ(lua_tostring(lua_.get(), -1), "same");
}

// Each item of a pattern may nest a C frame; a pattern deep enough to run out of stack is refused instead.
TEST_F(LuaPatternsTest, APatternTooDeepForTheStackIsRefused) {
  EXPECT_EQ(Evaluate("select(2, pcall(string.find, string.rep('a', 1e5), string.rep('a?', 1e5)))"),
            "pattern too complex");
  // A pattern of moderate depth must still work: a match without captures answers two values, its
  // start and end, whereas no match would answer a single nil.
  EXPECT_EQ(Evaluate("select('#', string.find(string.rep('a', 1e5), string.rep('a?', 500)))"), "2");
}

TEST_F(LuaPatternsTest, TheBudgetIsCalledWhileMatchingAndEndsIt) {
  // Being static, the counter can be used by a lambda that captures nothing.
  static int calls;
  calls = 0;
  OpenPatternFunctions(lua_.get(), [](lua_State* lua) {
    // luaL_error does not return, so the third call abandons the match. The function is called
    // straight from pcall, a C function, so no source position is put before `spent`.
    if (++calls == 3) luaL_error(lua, "spent");
  });
  // There is no `b` to find, so backtracking would try every way to share 5000 letters among five
  // lazy repetitions; only the budget ends this in reasonable time.
  EXPECT_EQ(Evaluate("select(2, pcall(string.find, string.rep('a', 5000), '.-.-.-.-.-b'))"), "spent");
  // The callback fails only when the count is exactly 3, so without this reset it would never stop
  // the gsub.
  calls = 0;
  EXPECT_EQ(Evaluate("select(2, pcall(string.gsub, string.rep('a', 300), '.-.-.-b', ''))"), "spent");
}

}  // namespace
}  // namespace skylarq
