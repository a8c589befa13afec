#include "viewer/measure/model/lua_patterns.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <lua.hpp>
#include <string_view>

namespace skylarq {
namespace {

constexpr int kMaxCaptures = 32;
// Every nested item of a pattern takes a C frame; a deeper pattern is refused instead of running out of stack.
constexpr int kMaxDepth = 1000;
constexpr unsigned kStepsPerCheck = 4096;
constexpr ptrdiff_t kCaptureOpen = -1;
constexpr ptrdiff_t kCapturePosition = -2;
constexpr char kEscape = '%';

// Classes by the C locale alone: the viewer runs under the user's locale, which must not change what a script sees.
bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsAlpha(unsigned char c) { return IsLower(c) || IsUpper(c); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(unsigned char c) { return IsAlpha(c) || IsDigit(c); }
bool IsControl(unsigned char c) { return c < 32 || c == 127; }
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsPunct(unsigned char c) { return c > 32 && c < 127 && !IsAlnum(c); }
bool IsHex(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/// Whether `c` is in the class named by the letter after an escape; any other character stands for itself.
bool InClass(unsigned char c, unsigned char name) {
  bool in = false;
  switch (name | 0x20) {
    case 'a': in = IsAlpha(c); break;
    case 'c': in = IsControl(c); break;
    case 'd': in = IsDigit(c); break;
    case 'l': in = IsLower(c); break;
    case 'p': in = IsPunct(c); break;
    case 's': in = IsSpace(c); break;
    case 'u': in = IsUpper(c); break;
    case 'w': in = IsAlnum(c); break;
    case 'x': in = IsHex(c); break;
    case 'z': in = c == 0; break;
    default: return name == c;
  }
  return IsUpper(name) ? !in : in;
}

/// One match attempt of a pattern over a subject, with the captures it has made so far.
class Matcher {
 public:
  Matcher(lua_State* lua, std::string_view subject, std::string_view pattern, PatternBudget budget)
      : lua_(lua),
        begin_(subject.data()),
        end_(subject.data() + subject.size()),
        // As in the built-in functions, a pattern ends at a zero byte; "%z" is how a pattern names one.
        patternEnd_(pattern.data() + std::min(pattern.find('\0'), pattern.size())),
        budget_(budget) {}

  /// Forgets the captures of the last attempt.
  void Reset() {
    level_ = 0;
    depth_ = 0;
  }

  /// The end of the match of the pattern from `p` on at `s`, or null.
  const char* Match(const char* s, const char* p) {
    if (++depth_ > kMaxDepth) luaL_error(lua_, "pattern too complex");
    const char* end = MatchHere(s, p);
    --depth_;
    return end;
  }

  /// Pushes the captures, or the whole match from `s` to `e` when there are none and `s` is given; their count.
  /// Looks at the run's limits now.
  void Check() { budget_(lua_); }

  int PushCaptures(const char* s, const char* e) {
    const int count = level_ == 0 && s ? 1 : level_;
    luaL_checkstack(lua_, count, "too many captures");
    for (int index = 0; index < count; ++index) PushCapture(index, s, e);
    return count;
  }

  /// Pushes capture `index`; capture 0 is the whole match when there are no captures.
  void PushCapture(int index, const char* s, const char* e) {
    if (index >= level_) {
      if (index != 0) luaL_error(lua_, "invalid capture index");
      lua_pushlstring(lua_, s, static_cast<size_t>(e - s));
      return;
    }
    const Capture& capture = captures_[index];
    if (capture.length == kCaptureOpen) luaL_error(lua_, "unfinished capture");
    if (capture.length == kCapturePosition) {
      lua_pushinteger(lua_, static_cast<lua_Integer>(capture.start - begin_ + 1));
    } else {
      lua_pushlstring(lua_, capture.start, static_cast<size_t>(capture.length));
    }
  }

 private:
  struct Capture {
    const char* start;
    ptrdiff_t length;  ///< or kCaptureOpen, kCapturePosition
  };

  void Step() {
    if (++steps_ % kStepsPerCheck == 0) budget_(lua_);
  }

  const char* MatchHere(const char* s, const char* p) {
    while (true) {
      Step();
      if (p == patternEnd_) return s;
      switch (*p) {
        case '(':
          if (p + 1 < patternEnd_ && p[1] == ')') return StartCapture(s, p + 2, kCapturePosition);
          return StartCapture(s, p + 1, kCaptureOpen);
        case ')': return EndCapture(s, p + 1);
        case '$':
          if (p + 1 == patternEnd_) return s == end_ ? s : nullptr;
          break;
        case kEscape:
          if (p + 1 == patternEnd_) break;
          if (p[1] == 'b') {
            s = MatchBalance(s, p + 2);
            if (!s) return nullptr;
            p += 4;
            continue;
          }
          if (p[1] == 'f') {
            p += 2;
            if (p == patternEnd_ || *p != '[') luaL_error(lua_, "missing '[' after '%%f' in pattern");
            const char* setEnd = ItemEnd(p);
            const unsigned char before = s == begin_ ? 0 : static_cast<unsigned char>(s[-1]);
            const unsigned char at = s == end_ ? 0 : static_cast<unsigned char>(*s);
            if (InSet(before, p, setEnd - 1) || !InSet(at, p, setEnd - 1)) return nullptr;
            p = setEnd;
            continue;
          }
          if (IsDigit(static_cast<unsigned char>(p[1]))) {
            s = MatchBackReference(s, p[1]);
            if (!s) return nullptr;
            p += 2;
            continue;
          }
          break;
        default: break;
      }
      // A single-character item, perhaps repeated.
      const char* itemEnd = ItemEnd(p);
      const bool matches = s < end_ && MatchesItem(static_cast<unsigned char>(*s), p, itemEnd);
      switch (itemEnd < patternEnd_ ? *itemEnd : '\0') {
        case '?':
          if (matches) {
            if (const char* end = Match(s + 1, itemEnd + 1)) return end;
          }
          p = itemEnd + 1;
          continue;
        case '*': return Longest(s, p, itemEnd);
        case '+': return matches ? Longest(s + 1, p, itemEnd) : nullptr;
        case '-': return Shortest(s, p, itemEnd);
        default:
          if (!matches) return nullptr;
          ++s;
          p = itemEnd;
          continue;
      }
    }
  }

  /// Just past the single-character item at `p`.
  const char* ItemEnd(const char* p) {
    const char c = *p++;
    if (c == kEscape) {
      if (p == patternEnd_) luaL_error(lua_, "malformed pattern (ends with '%%')");
      return p + 1;
    }
    if (c != '[') return p;
    if (p < patternEnd_ && *p == '^') ++p;
    // The first character of a set is never its end, so that "[]]" is a set of one.
    do {
      if (p == patternEnd_) luaL_error(lua_, "malformed pattern (missing ']')");
      if (*p++ == kEscape && p < patternEnd_) ++p;
    } while (p == patternEnd_ || *p != ']');
    return p + 1;
  }

  static bool MatchesItem(unsigned char c, const char* p, const char* itemEnd) {
    switch (*p) {
      case '.': return true;
      case kEscape: return InClass(c, static_cast<unsigned char>(p[1]));
      case '[': return InSet(c, p, itemEnd - 1);
      default: return static_cast<unsigned char>(*p) == c;
    }
  }

  /// Whether `c` is in the set from `p` (its '[') to `close` (its ']').
  static bool InSet(unsigned char c, const char* p, const char* close) {
    bool wanted = true;
    if (p[1] == '^') {
      wanted = false;
      ++p;
    }
    while (++p < close) {
      if (*p == kEscape) {
        ++p;
        if (InClass(c, static_cast<unsigned char>(*p))) return wanted;
      } else if (p[1] == '-' && p + 2 < close) {
        const auto low = static_cast<unsigned char>(p[0]), high = static_cast<unsigned char>(p[2]);
        p += 2;
        if (low <= c && c <= high) return wanted;
      } else if (static_cast<unsigned char>(*p) == c) {
        return wanted;
      }
    }
    return !wanted;
  }

  const char* Longest(const char* s, const char* p, const char* itemEnd) {
    ptrdiff_t count = 0;
    while (s + count < end_ && MatchesItem(static_cast<unsigned char>(s[count]), p, itemEnd)) {
      Step();
      ++count;
    }
    for (; count >= 0; --count) {
      if (const char* end = Match(s + count, itemEnd + 1)) return end;
    }
    return nullptr;
  }

  const char* Shortest(const char* s, const char* p, const char* itemEnd) {
    while (true) {
      if (const char* end = Match(s, itemEnd + 1)) return end;
      if (s == end_ || !MatchesItem(static_cast<unsigned char>(*s), p, itemEnd)) return nullptr;
      ++s;
    }
  }

  const char* StartCapture(const char* s, const char* p, ptrdiff_t kind) {
    if (level_ >= kMaxCaptures) luaL_error(lua_, "too many captures");
    captures_[level_++] = {s, kind};
    const char* end = Match(s, p);
    if (!end) --level_;
    return end;
  }

  const char* EndCapture(const char* s, const char* p) {
    int open = level_ - 1;
    while (open >= 0 && captures_[open].length != kCaptureOpen) --open;
    if (open < 0) luaL_error(lua_, "invalid pattern capture");
    captures_[open].length = s - captures_[open].start;
    const char* end = Match(s, p);
    if (!end) captures_[open].length = kCaptureOpen;
    return end;
  }

  const char* MatchBalance(const char* s, const char* p) {
    if (patternEnd_ - p < 2) luaL_error(lua_, "unbalanced pattern");
    if (s == end_ || *s != p[0]) return nullptr;
    const char open = p[0], close = p[1];
    int depth = 1;
    while (++s < end_) {
      Step();
      // The closing character is looked at first, so that a pair of equal characters closes at once.
      if (*s == close) {
        if (--depth == 0) return s + 1;
      } else if (*s == open) {
        ++depth;
      }
    }
    return nullptr;
  }

  const char* MatchBackReference(const char* s, char digit) {
    const int index = digit - '1';
    if (index < 0 || index >= level_ || captures_[index].length == kCaptureOpen) {
      luaL_error(lua_, "invalid capture index");
    }
    const Capture& capture = captures_[index];
    // A position capture has no text, and so matches nothing.
    if (capture.length < 0 || end_ - s < capture.length) return nullptr;
    return std::memcmp(capture.start, s, static_cast<size_t>(capture.length)) == 0 ? s + capture.length : nullptr;
  }

  lua_State* lua_;
  const char* begin_;
  const char* end_;
  const char* patternEnd_;
  PatternBudget budget_;
  unsigned steps_ = 0;
  int depth_ = 0;
  int level_ = 0;
  Capture captures_[kMaxCaptures];
};

PatternBudget BudgetOf(lua_State* lua, int index) { return *static_cast<PatternBudget*>(lua_touserdata(lua, index)); }

std::string_view CheckText(lua_State* lua, int index) {
  size_t length = 0;
  const char* text = luaL_checklstring(lua, index, &length);
  return {text, length};
}

/// A 1-based position, negative from the end, as an offset into a text of `length` bytes, clamped to it.
size_t OffsetOf(lua_Integer position, size_t length) {
  if (position < 0) position += static_cast<lua_Integer>(length) + 1;
  if (position < 1) return 0;
  return std::min(static_cast<size_t>(position - 1), length);
}

/// Whether a pattern is a plain text; as the built-in find, only up to a zero byte is looked at.
bool IsPlain(std::string_view pattern) {
  for (const char c : pattern) {
    if (c == '\0') return true;
    if (std::strchr("^$*+?.([%-", c)) return false;
  }
  return true;
}

/// The offset of the first `needle` in `subject` from `start` on, or npos. Each place that begins as the needle does
/// is paid for by the needle's length, as comparing it may take that long.
size_t FindPlain(lua_State* lua, std::string_view subject, std::string_view needle, size_t start,
                 PatternBudget budget) {
  if (needle.size() > subject.size() - start) return std::string_view::npos;
  if (needle.empty()) return start;
  const char* s = subject.data() + start;
  const char* last = subject.data() + subject.size() - needle.size();
  size_t spent = 0;
  while (s <= last) {
    s = static_cast<const char*>(std::memchr(s, needle.front(), static_cast<size_t>(last - s) + 1));
    if (!s) return std::string_view::npos;
    if (std::memcmp(s + 1, needle.data() + 1, needle.size() - 1) == 0) return static_cast<size_t>(s - subject.data());
    spent += 1 + needle.size() / 64;
    if (spent >= kStepsPerCheck) {
      spent = 0;
      budget(lua);
    }
    ++s;
  }
  return std::string_view::npos;
}

int FindOrMatch(lua_State* lua, bool find) {
  const std::string_view subject = CheckText(lua, 1), pattern = CheckText(lua, 2);
  const size_t start = OffsetOf(luaL_optinteger(lua, 3, 1), subject.size());
  if (find && (lua_toboolean(lua, 4) || IsPlain(pattern))) {
    const size_t at = FindPlain(lua, subject, pattern, start, BudgetOf(lua, lua_upvalueindex(1)));
    if (at == std::string_view::npos) {
      lua_pushnil(lua);
      return 1;
    }
    lua_pushinteger(lua, static_cast<lua_Integer>(at + 1));
    lua_pushinteger(lua, static_cast<lua_Integer>(at + pattern.size()));
    return 2;
  }
  const bool anchored = !pattern.empty() && pattern.front() == '^';
  const char* p = pattern.data() + (anchored ? 1 : 0);
  Matcher matcher(lua, subject, pattern, BudgetOf(lua, lua_upvalueindex(1)));
  const char* s = subject.data() + start;
  const char* end = subject.data() + subject.size();
  do {
    matcher.Reset();
    if (const char* e = matcher.Match(s, p)) {
      if (!find) return matcher.PushCaptures(s, e);
      lua_pushinteger(lua, static_cast<lua_Integer>(s - subject.data() + 1));
      lua_pushinteger(lua, static_cast<lua_Integer>(e - subject.data()));
      return matcher.PushCaptures(nullptr, nullptr) + 2;
    }
  } while (s++ < end && !anchored);
  lua_pushnil(lua);
  return 1;
}

int Find(lua_State* lua) { return FindOrMatch(lua, true); }
int MatchFunction(lua_State* lua) { return FindOrMatch(lua, false); }

/// The iterator of gmatch; its upvalues are the subject, the pattern, the offset to go on from and the budget.
int GmatchNext(lua_State* lua) {
  size_t subjectLength = 0, patternLength = 0;
  const char* subject = lua_tolstring(lua, lua_upvalueindex(1), &subjectLength);
  const char* pattern = lua_tolstring(lua, lua_upvalueindex(2), &patternLength);
  const auto offset = static_cast<size_t>(lua_tointeger(lua, lua_upvalueindex(3)));
  // A leading '^' is no anchor here, as it would keep the iteration from going on; it stands for itself.
  Matcher matcher(lua, {subject, subjectLength}, {pattern, patternLength}, BudgetOf(lua, lua_upvalueindex(4)));
  for (const char* s = subject + offset; s <= subject + subjectLength; ++s) {
    matcher.Reset();
    if (const char* e = matcher.Match(s, pattern)) {
      // After an empty match the next one is looked for a character further on.
      lua_pushinteger(lua, static_cast<lua_Integer>(e - subject + (e == s ? 1 : 0)));
      lua_replace(lua, lua_upvalueindex(3));
      return matcher.PushCaptures(s, e);
    }
  }
  return 0;
}

int Gmatch(lua_State* lua) {
  CheckText(lua, 1);
  CheckText(lua, 2);
  lua_settop(lua, 2);
  lua_pushinteger(lua, 0);
  lua_pushvalue(lua, lua_upvalueindex(1));
  lua_pushcclosure(lua, GmatchNext, 4);
  return 1;
}

/// Adds a replacement text: "%0" is the match, "%1" to "%9" captures, '%' before anything else that character.
void AddReplacementText(lua_State* lua, luaL_Buffer& buffer, Matcher& matcher, const char* s, const char* e) {
  const std::string_view text = CheckText(lua, 3);
  for (size_t index = 0; index < text.size(); ++index) {
    if (text[index] != kEscape) {
      luaL_addchar(&buffer, text[index]);
      continue;
    }
    ++index;
    // A '%' at the end stands for the zero byte that ends the text in memory.
    const char next = index < text.size() ? text[index] : '\0';
    if (next == '0') {
      luaL_addlstring(&buffer, s, static_cast<size_t>(e - s));
    } else if (IsDigit(static_cast<unsigned char>(next))) {
      matcher.PushCapture(next - '1', s, e);
      luaL_addvalue(&buffer);
    } else {
      luaL_addchar(&buffer, next);
    }
  }
}

void AddReplacement(lua_State* lua, luaL_Buffer& buffer, Matcher& matcher, const char* s, const char* e, int kind) {
  if (kind == LUA_TSTRING || kind == LUA_TNUMBER) return AddReplacementText(lua, buffer, matcher, s, e);
  // A replacement may call back into the script, which may replace again: the depth is looked at before each.
  matcher.Check();
  if (kind == LUA_TFUNCTION) {
    lua_pushvalue(lua, 3);
    const int count = matcher.PushCaptures(s, e);
    lua_call(lua, count, 1);
  } else {
    matcher.PushCapture(0, s, e);
    lua_gettable(lua, 3);
  }
  // false or nil keeps the match as it was.
  if (!lua_toboolean(lua, -1)) {
    lua_pop(lua, 1);
    lua_pushlstring(lua, s, static_cast<size_t>(e - s));
  } else if (!lua_isstring(lua, -1)) {
    luaL_error(lua, "invalid replacement value (a %s)", luaL_typename(lua, -1));
  }
  luaL_addvalue(&buffer);
}

int Gsub(lua_State* lua) {
  const std::string_view subject = CheckText(lua, 1), pattern = CheckText(lua, 2);
  const int kind = lua_type(lua, 3);
  const lua_Integer limit = luaL_optinteger(lua, 4, static_cast<lua_Integer>(subject.size()) + 1);
  luaL_argcheck(lua, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
                "string/function/table expected");
  const bool anchored = !pattern.empty() && pattern.front() == '^';
  const char* p = pattern.data() + (anchored ? 1 : 0);
  Matcher matcher(lua, subject, pattern, BudgetOf(lua, lua_upvalueindex(1)));
  luaL_Buffer buffer;
  luaL_buffinit(lua, &buffer);
  const char* s = subject.data();
  const char* end = subject.data() + subject.size();
  lua_Integer count = 0;
  while (count < limit) {
    matcher.Reset();
    const char* e = matcher.Match(s, p);
    if (e) {
      ++count;
      AddReplacement(lua, buffer, matcher, s, e, kind);
    }
    if (e && e > s) {
      s = e;
    } else if (s < end) {
      luaL_addchar(&buffer, *s++);
    } else {
      break;
    }
    if (anchored) break;
  }
  luaL_addlstring(&buffer, s, static_cast<size_t>(end - s));
  luaL_pushresult(&buffer);
  lua_pushinteger(lua, count);
  return 2;
}

}  // namespace

void OpenPatternFunctions(lua_State* lua, PatternBudget budget) {
  static constexpr struct {
    const char* name;
    lua_CFunction function;
  } kFunctions[] = {{"find", Find}, {"match", MatchFunction}, {"gmatch", Gmatch}, {"gsub", Gsub}};
  lua_getfield(lua, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
  *static_cast<PatternBudget*>(lua_newuserdata(lua, sizeof(PatternBudget))) = budget;
  for (const auto& [name, function] : kFunctions) {
    lua_pushvalue(lua, -1);
    lua_pushcclosure(lua, function, 1);
    lua_setfield(lua, -3, name);
  }
  lua_pop(lua, 2);
}

}  // namespace skylarq
