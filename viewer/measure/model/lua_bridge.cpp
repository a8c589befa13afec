#include "viewer/measure/model/lua_bridge.h"

#include <pthread.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <lua.hpp>

#include "viewer/calibration/units.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/circle.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/line2.h"
#include "viewer/measure/model/lua_patterns.h"
#include "viewer/measure/model/lua_sort.h"
#include "viewer/measure/model/poly.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

class SteadyClock final : public ScriptClock {
 public:
  [[nodiscard]] std::chrono::steady_clock::time_point Now() const override { return std::chrono::steady_clock::now(); }
};

/// The values an object table may carry beside its name, group, type and points.
enum class Field {
  Angle,
  Width,
  Height,
  Area,
  AreaPair,
  Length,
  LengthPair,
  Eccentricity,
  Radius,
  RadiusPair,
  Center,
  PixelCenter,  ///< "center" in image pixels, as annuli have always told it
  CenterPair,
  Distance,
  SegmentLengths,  ///< "segmentlength" and "lengthdeviation"
  SegmentAngles,   ///< "segmentangle" and "angledeviation"
  Hollowness,
  Ncr,
  ProfileDegree,
  FlatnessRatio,
  Foci,
  Foot,  ///< of a perpendicular from a point
};

/// What an object must have before a script may see it.
enum class Needs { Nothing, Center, Fit, Foot };

struct TypeRow {
  MeaType type;
  const char* text;  ///< null: the table has only the name and group
  int minPoints;
  int maxPoints;  ///< 0: any number
  Needs needs;
  std::initializer_list<Field> fields;
};

using F = Field;
using T = MeaType;

// Every type a script column may be defined for, and the texts and scale bars, which scripts see by name alone.
const TypeRow kTypes[] = {
    {T::Point, "point", 1, 0, Needs::Nothing, {}},
    {T::Angle3, "angle", 3, 3, Needs::Nothing, {F::Angle}},
    {T::Angle4, "angle", 4, 4, Needs::Nothing, {F::Angle}},
    {T::Rect2, "rect", 2, 2, Needs::Nothing, {F::Width, F::Height, F::Area, F::Length}},
    {T::Ellipse2P, "ellipse2p", 2, 2, Needs::Nothing, {F::Area, F::Length, F::Eccentricity, F::RadiusPair}},
    {T::Line, "line", 2, 2, Needs::Nothing, {F::Length}},
    {T::VLine, "line", 2, 2, Needs::Nothing, {F::Length}},
    {T::HLine, "line", 2, 2, Needs::Nothing, {F::Length}},
    {T::Line3P, "line", 2, 0, Needs::Nothing, {F::Length}},
    {T::VLine3P, "line", 2, 0, Needs::Nothing, {F::Length}},
    {T::HLine3P, "line", 2, 0, Needs::Nothing, {F::Length}},
    {T::Circle1, "circle", 2, 0, Needs::Center, {F::Radius, F::Center, F::Length, F::Area}},
    {T::Circle2, "circle", 2, 0, Needs::Center, {F::Radius, F::Center, F::Length, F::Area}},
    {T::Circle3, "circle", 3, 0, Needs::Center, {F::Radius, F::Center, F::Length, F::Area}},
    {T::Arc, "arc", 3, 3, Needs::Center, {F::Radius, F::Center, F::Length}},
    {T::Annulus, "annulus", 3, 3, Needs::Nothing, {F::PixelCenter, F::RadiusPair, F::Area, F::LengthPair}},
    {T::Annulus3, "annulus", 4, 4, Needs::Center, {F::PixelCenter, F::RadiusPair, F::Area, F::LengthPair}},
    {T::TwoCircle1,
     "twocircle",
     4,
     4,
     Needs::Nothing,
     {F::AreaPair, F::LengthPair, F::RadiusPair, F::CenterPair, F::Distance}},
    {T::TwoCircle3,
     "twocircle",
     6,
     6,
     Needs::Nothing,
     {F::AreaPair, F::LengthPair, F::RadiusPair, F::CenterPair, F::Distance}},
    {T::CircleHollowness,
     "circlehollowness",
     6,
     6,
     Needs::Nothing,
     {F::AreaPair, F::LengthPair, F::RadiusPair, F::CenterPair, F::Hollowness}},
    {T::Parallel2, "parallel2", 4, 4, Needs::Nothing, {F::LengthPair, F::Distance}},
    {T::Vertical4, "vertical", 4, 4, Needs::Nothing, {F::LengthPair}},
    {T::Vertical3, "vertical", 3, 3, Needs::Foot, {F::Length, F::Foot}},
    {T::Parallel4, "parallel4", 8, 8, Needs::Nothing, {F::Distance}},
    {T::Parallel3, "parallel3", 3, 3, Needs::Nothing, {F::Distance}},
    {T::ProfileDegree, "profiledegree", 4, 4, Needs::Nothing, {F::LengthPair, F::ProfileDegree}},
    {T::FlatnessRatio, "flatnessratio", 4, 4, Needs::Nothing, {F::LengthPair, F::FlatnessRatio}},
    {T::ParallelAny, "parallelany", 3, 0, Needs::Nothing, {F::Distance}},
    {T::VerticalAny, "verticalany", 3, 0, Needs::Nothing, {F::Distance, F::Length}},
    {T::Poly, "poly", 3, 0, Needs::Nothing, {F::Area, F::Length, F::Center, F::SegmentLengths, F::SegmentAngles}},
    {T::Curve2, "linemulti", 2, 0, Needs::Nothing, {F::Length, F::SegmentLengths, F::SegmentAngles}},
    {T::LineMulti, "linemulti", 2, 0, Needs::Nothing, {F::Length, F::SegmentLengths}},
    {T::Ellipse3P,
     "ellipse3p",
     3,
     0,
     Needs::Fit,
     {F::Area, F::Length, F::Center, F::Angle, F::Eccentricity, F::RadiusPair, F::Foci}},
    {T::Ellipse5P,
     "ellipse5p",
     5,
     0,
     Needs::Fit,
     {F::Area, F::Length, F::Center, F::Angle, F::Eccentricity, F::RadiusPair, F::Foci}},
    {T::Curve1, "curve2", 2, 0, Needs::Nothing, {F::Length}},
    {T::PolyHollowness, "polyhollowness", 3, 0, Needs::Nothing, {F::AreaPair, F::Hollowness}},
    {T::Ncr1, "ncr", 3, 0, Needs::Nothing, {F::AreaPair, F::Ncr}},
    {T::Ncr2, "ncr", 3, 0, Needs::Nothing, {F::AreaPair, F::Ncr}},
    // The three-point rectangle and the free-hand polygon are offered for scripts as the others are.
    {T::Rect3, "rect3", 3, 3, Needs::Nothing, {F::Width, F::Height, F::Area, F::Length, F::Center}},
    {T::Poly2, "poly2", 3, 0, Needs::Nothing, {F::Area, F::Length}},
    {T::Text, nullptr, 0, 0, Needs::Nothing, {}},
    {T::ScaleBar, nullptr, 0, 0, Needs::Nothing, {}},
};

const TypeRow* RowOf(MeaType type) {
  const auto row = std::ranges::find(kTypes, type, &TypeRow::type);
  return row == std::end(kTypes) ? nullptr : row;
}

bool HasTwoOutlines(MeaType type) { return type == T::PolyHollowness || type == T::Ncr1 || type == T::Ncr2; }

/// Kinds whose shape description has points but no code: their points alone tell whether they are complete.
bool HasPointsOnly(MeaType type) { return type == T::Parallel3 || type == T::ParallelAny || type == T::VerticalAny; }

void SetNumber(lua_State* lua, const char* key, double value) {
  lua_pushnumber(lua, value);
  lua_setfield(lua, -2, key);
}

void SetNumber(lua_State* lua, const char* key, std::optional<double> value) {
  if (value) SetNumber(lua, key, *value);
}

void PushPair(lua_State* lua, double first, double second) {
  lua_createtable(lua, 2, 0);
  lua_pushnumber(lua, first);
  lua_rawseti(lua, -2, 1);
  lua_pushnumber(lua, second);
  lua_rawseti(lua, -2, 2);
}

void SetPair(lua_State* lua, const char* key, std::optional<std::pair<double, double>> pair) {
  if (!pair) return;
  PushPair(lua, pair->first, pair->second);
  lua_setfield(lua, -2, key);
}

void SetPointPair(lua_State* lua, const char* key, QPointF first, QPointF second) {
  lua_createtable(lua, 2, 0);
  PushPair(lua, first.x(), first.y());
  lua_rawseti(lua, -2, 1);
  PushPair(lua, second.x(), second.y());
  lua_rawseti(lua, -2, 2);
  lua_setfield(lua, -2, key);
}

void PushPoints(lua_State* lua, const std::vector<QPoint>& points) {
  lua_createtable(lua, static_cast<int>(points.size()), 0);
  for (size_t index = 0; index < points.size(); ++index) {
    lua_createtable(lua, 0, 2);
    lua_pushinteger(lua, points[index].x());
    lua_setfield(lua, -2, "x");
    lua_pushinteger(lua, points[index].y());
    lua_setfield(lua, -2, "y");
    lua_rawseti(lua, -2, static_cast<int>(index + 1));
  }
}

/// Key i + 1 for segment i; segments without a value are left out.
void SetSegments(lua_State* lua, const char* key, uint32_t count, auto value) {
  lua_createtable(lua, 0, 0);
  for (uint32_t index = 0; index < count; ++index) {
    if (const std::optional<double> v = value(index)) {
      lua_pushnumber(lua, *v);
      lua_rawseti(lua, -2, static_cast<int>(index + 1));
    }
  }
  lua_setfield(lua, -2, key);
}

/// The centre of an annulus in image pixels: its first point, or the centre of the circle through its first three.
/// Taken from the points themselves: a centre in the unit scaled back misses the whole pixel by a rounding.
std::optional<QPointF> AnnulusPixelCentre(const Mobj& object) {
  const auto* ring = dynamic_cast<const CircleMobj*>(&object);
  if (!ring) return std::nullopt;
  if (ring->circleKind == CircleKind::Annulus2) return QPointF(ring->points1[0]);
  if (ring->circleKind != CircleKind::Annulus3) return std::nullopt;
  const std::optional<CircleShape> circle = CircleFrom3Points(ring->points1[0], ring->points1[1], ring->points1[2]);
  return circle ? std::optional(circle->centre) : std::nullopt;
}

void SetField(lua_State* lua, const Mobj& object, Field field) {
  switch (field) {
    case F::Angle: return SetNumber(lua, "angle", object.Angle());
    case F::Width: return SetNumber(lua, "width", object.Width());
    case F::Height: return SetNumber(lua, "height", object.Height());
    case F::Area: return SetNumber(lua, "area", object.Area());
    case F::AreaPair: return SetPair(lua, "area", object.AreaPair());
    case F::Length: return SetNumber(lua, "length", object.Length());
    case F::LengthPair: {
      const std::optional<double> first = object.Length(), second = object.Length2();
      if (first && second) SetPair(lua, "length", std::pair{*first, *second});
      return;
    }
    case F::Eccentricity: return SetNumber(lua, "eccentricity", object.Eccentricity());
    case F::Radius: return SetNumber(lua, "radius", object.Radius());
    case F::RadiusPair: return SetPair(lua, "radius", object.RadiusPair());
    case F::Center:
      if (const auto centre = object.Center()) SetPair(lua, "center", std::pair{centre->x(), centre->y()});
      return;
    case F::PixelCenter:
      if (const std::optional<QPointF> pixels = AnnulusPixelCentre(object)) {
        SetPair(lua, "center", std::pair{pixels->x(), pixels->y()});
      }
      return;
    case F::CenterPair:
      if (const auto centres = object.CenterPair()) SetPointPair(lua, "center", centres->first, centres->second);
      return;
    case F::Distance: return SetNumber(lua, "distance", object.Distance());
    case F::SegmentLengths:
      SetSegments(lua, "segmentlength", object.SegmentCount(), [&](uint32_t i) { return object.SegmentValue(i); });
      return SetNumber(lua, "lengthdeviation", object.SegmentStdDev());
    case F::SegmentAngles:
      SetSegments(lua, "segmentangle", object.SegmentCount2(), [&](uint32_t i) { return object.SegmentValue2(i); });
      return SetNumber(lua, "angledeviation", object.SegmentStdDev2());
    case F::Hollowness:
      if (const auto areas = object.AreaPair()) SetNumber(lua, "hollowness", HollownessOf(areas->first, areas->second));
      return;
    case F::Ncr:
      if (const auto areas = object.AreaPair()) SetNumber(lua, "ncr", NcrOf(areas->first, areas->second));
      return;
    case F::ProfileDegree: {
      const std::optional<double> first = object.Length(), second = object.Length2();
      if (first && second) SetNumber(lua, "profiledegree", ProfileDegreeOf(*first, *second));
      return;
    }
    case F::FlatnessRatio: {
      const std::optional<double> first = object.Length(), second = object.Length2();
      if (first && second) SetNumber(lua, "flatnessratio", *first / *second);
      return;
    }
    case F::Foci:
      if (const auto* poly = dynamic_cast<const PolyMobj*>(&object); poly && poly->fit) {
        SetPointPair(lua, "f", poly->fit->focus1, poly->fit->focus2);
      }
      return;
    case F::Foot:
      if (const auto* lines = dynamic_cast<const Line2Mobj*>(&object)) {
        PushPair(lua, lines->points[3].x(), lines->points[3].y());
        lua_setfield(lua, -2, "foot");
      }
      return;
  }
}

bool MeetsNeeds(const Mobj& object, const TypeRow& row, const ShapeDesc& shape, const std::vector<QPoint>& points) {
  if (!row.text) return true;
  if (shape.code == MobjKind::None && !HasPointsOnly(row.type)) return false;
  const int count = static_cast<int>(points.size());
  if (count < row.minPoints || (row.maxPoints != 0 && count > row.maxPoints)) return false;
  if (HasTwoOutlines(row.type) && static_cast<int>(shape.second.size()) < row.minPoints) return false;
  switch (row.needs) {
    case Needs::Nothing: return true;
    case Needs::Center: return object.Center().has_value();
    case Needs::Fit: {
      const auto* poly = dynamic_cast<const PolyMobj*>(&object);
      return poly && poly->fit.has_value();
    }
    case Needs::Foot: {
      const auto* lines = dynamic_cast<const Line2Mobj*>(&object);
      return lines && lines->pointCount == 4;
    }
  }
  return false;
}

/// Pushes the object's table; false, with nothing pushed, when scripts cannot be told about the object.
bool PushObjectTable(lua_State* lua, const Mobj& object, const ScriptContext& context) {
  const TypeRow* row = RowOf(object.GetMeaType());
  if (!row) return false;
  ShapeDesc shape;
  object.DescribeShape(shape);
  const std::vector<QPoint> points = HasTwoOutlines(row->type) ? shape.points : object.DefiningPoints();
  if (!MeetsNeeds(object, *row, shape, points)) return false;

  lua_createtable(lua, 0, 0);
  lua_pushstring(lua, object.DisplayName().toUtf8().constData());
  lua_setfield(lua, -2, "name");
  if (context.groupNumber) {
    if (const std::optional<int> group = context.groupNumber(object); group && *group >= 0) {
      lua_pushinteger(lua, *group);
      lua_setfield(lua, -2, "group");
    }
  }
  if (!row->text) return true;
  lua_pushstring(lua, row->text);
  lua_setfield(lua, -2, "type");
  if (HasTwoOutlines(row->type)) {
    lua_createtable(lua, 2, 0);
    PushPoints(lua, shape.points);
    lua_rawseti(lua, -2, 1);
    PushPoints(lua, shape.second);
    lua_rawseti(lua, -2, 2);
  } else {
    PushPoints(lua, points);
  }
  lua_setfield(lua, -2, "pt");
  for (const Field field : row->fields) SetField(lua, object, field);
  return true;
}

// The state and what ends a run: the clock, read in the hook and while matching patterns, and the memory cap, kept
// by the state's allocator.

constexpr const char* kLimitsKey = "skylarq.limits";
constexpr int kHookInstructions = 1000;
constexpr size_t kMemoryLimit = size_t{64} << 20;
// Room above the cap for what ending an over-cap run needs: the error message and the unwinding.
constexpr size_t kMemoryReserve = size_t{1} << 20;

// How far calls may go down the machine stack. Calls from Lua to Lua take none of it, but each call that goes through
// a C function (a pattern function's replacement, a sort's comparison, resuming a coroutine) does; nested deep enough
// they would overrun the thread's stack, which the interpreter does not watch. A run may take half of what is left of
// the thread's stack when it begins. The program's own pattern functions and sort look before every call back into
// the script, the count hook every so many instructions; the calls through the interpreter's own functions take little
// of the stack each, so between two looks they go little further down.
constexpr uintptr_t kUnknownStackBudget = uintptr_t{1} << 20;

/// Where the machine stack of this thread stands now. The address of a local variable will not do: a sanitizer may
/// keep locals apart from the stack.
uintptr_t StackPoint() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

struct StackBounds {
  uintptr_t bottom = 0;
  size_t size = 0;  ///< 0: not known
};

/// Read once for each thread: on the main thread it is read from the process's memory map.
StackBounds ReadStackBounds() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return {};
  void* low = nullptr;
  size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
  pthread_attr_destroy(&attributes);
  return known ? StackBounds{reinterpret_cast<uintptr_t>(low), size} : StackBounds{};
}

/// Half of the stack that this thread has left below `point`.
uintptr_t StackBudget(uintptr_t point) {
  thread_local const StackBounds bounds = ReadStackBounds();
  if (bounds.size == 0 || point <= bounds.bottom || point - bounds.bottom > bounds.size) return kUnknownStackBudget;
  return (point - bounds.bottom) / 2;
}

struct RunLimits {
  const ScriptClock* clock = nullptr;
  std::chrono::steady_clock::time_point at;
  long long seconds = 0;
  size_t used = 0;
  uintptr_t stackBase = 0;    ///< where the machine stack stood when the run began
  uintptr_t stackBudget = 0;  ///< how far below it the run may go
  bool overMemory = false;
  bool outOfTime = false;
  bool ownAllocator = false;  ///< false: the cap is looked at in the hook alone
};

constexpr const char* kMemoryMessage = "the script used more than 64 MiB of memory";
constexpr const char* kDepthMessage = "stack overflow: the script nests its calls too deeply";

static_assert(kMemoryLimit == size_t{64} << 20, "the message names the cap");

void* Allocate(void* data, void* block, size_t oldSize, size_t newSize) {
  auto& limits = *static_cast<RunLimits*>(data);
  if (!block) oldSize = 0;
  if (newSize == 0) {
    std::free(block);
    limits.used -= oldSize;
    return nullptr;
  }
  const size_t allowed = kMemoryLimit + (limits.overMemory ? kMemoryReserve : 0);
  if (newSize > oldSize && limits.used + (newSize - oldSize) > allowed) {
    limits.overMemory = true;
    return nullptr;
  }
  void* moved = std::realloc(block, newSize);
  if (moved) limits.used = limits.used - oldSize + newSize;
  return moved;
}

RunLimits* LimitsOf(lua_State* lua) {
  void* data = nullptr;
  if (lua_getallocf(lua, &data) == Allocate) return static_cast<RunLimits*>(data);
  lua_getfield(lua, LUA_REGISTRYINDEX, kLimitsKey);
  auto* limits = static_cast<RunLimits*>(lua_touserdata(lua, -1));
  lua_pop(lua, 1);
  return limits;
}

void CountHook(lua_State* lua, lua_Debug* event);

/// Raises the run's end once its time is up or its memory is spent; from then on every instruction fails, so that a
/// pcall in the script cannot catch the end and carry on.
void EndIfOverLimits(lua_State* lua) {
  RunLimits* run = LimitsOf(lua);
  if (!run) return;
  RunLimits& limits = *run;
  if (!limits.ownAllocator && static_cast<size_t>(lua_gc(lua, LUA_GCCOUNT, 0)) > (kMemoryLimit >> 10)) {
    limits.overMemory = true;
  }
  if (limits.overMemory) {
    lua_sethook(lua, CountHook, LUA_MASKCOUNT, 1);
    luaL_error(lua, "%s", kMemoryMessage);
  }
  if (limits.clock->Now() < limits.at) return;
  limits.outOfTime = true;
  lua_sethook(lua, CountHook, LUA_MASKCOUNT, 1);
  luaL_error(lua, "the script ran longer than %d seconds", static_cast<int>(limits.seconds));
}

/// Raises an error once the calls have gone too far down the machine stack; a pcall in the script may catch it, and
/// the next look refuses the calls again.
void EndIfTooDeep(lua_State* lua) {
  const RunLimits* limits = LimitsOf(lua);
  if (!limits) return;
  const uintptr_t here = StackPoint();
  const uintptr_t used = here < limits->stackBase ? limits->stackBase - here : here - limits->stackBase;
  if (used > limits->stackBudget) luaL_error(lua, "%s", kDepthMessage);
}

/// What the hook and the program's own pattern functions and sort look at as they go.
void EndIfOverAnyLimit(lua_State* lua) {
  EndIfTooDeep(lua);
  EndIfOverLimits(lua);
}

void CountHook(lua_State* lua, lua_Debug* /*event*/) { EndIfOverAnyLimit(lua); }

/// `tostring` that looks at the run's limits first. The interpreter's own calls itself through a `__tostring` that is
/// `tostring`, in a loop that runs no instruction the hook could see.
int WatchedToString(lua_State* lua) {
  EndIfOverAnyLimit(lua);
  lua_pushvalue(lua, lua_upvalueindex(1));
  lua_insert(lua, 1);
  lua_call(lua, lua_gettop(lua) - 1, 1);
  return 1;
}

/// Opens the libraries a script may use and takes away whatever reads files or code other than source text.
int OpenSandbox(lua_State* lua) {
  static constexpr struct {
    const char* name;
    lua_CFunction open;
  } kLibraries[] = {
      {"", luaopen_base},
      {LUA_TABLIBNAME, luaopen_table},
      {LUA_STRLIBNAME, luaopen_string},
      {LUA_MATHLIBNAME, luaopen_math},
      {LUA_BITLIBNAME, luaopen_bit},
  };
  for (const auto& library : kLibraries) {
    lua_pushcfunction(lua, library.open);
    lua_pushstring(lua, library.name);
    lua_call(lua, 1, 0);
  }
  for (const char* name : {"dofile", "loadfile", "load", "loadstring", "require", "module", "newproxy"}) {
    lua_pushnil(lua);
    lua_setfield(lua, LUA_GLOBALSINDEX, name);
  }
  lua_getfield(lua, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
  lua_pushnil(lua);
  lua_setfield(lua, -2, "dump");
  lua_pop(lua, 1);
  lua_getfield(lua, LUA_GLOBALSINDEX, "tostring");
  lua_pushcclosure(lua, WatchedToString, 1);
  lua_setfield(lua, LUA_GLOBALSINDEX, "tostring");
  OpenPatternFunctions(lua, EndIfOverAnyLimit);
  OpenSortFunction(lua, EndIfOverAnyLimit);
  return 0;
}

// The most of a text that a run gives back. Results are kept for every object and shown in cells, labels and
// messages, which show far less; a run may build a text of nearly the whole memory cap.
constexpr size_t kMaxAnswerText = size_t{64} << 10;

/// The text as a run gives it back: cut to `kMaxAnswerText` bytes, never inside a character.
std::string AnswerText(std::string_view text) {
  if (text.size() <= kMaxAnswerText) return std::string(text);
  // A character takes at most four bytes: a text that is no UTF-8 is cut where it reaches the bound.
  size_t end = kMaxAnswerText;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) --end;
  if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end = kMaxAnswerText;
  return std::string(text.substr(0, end));
}

struct StateCloser {
  void operator()(lua_State* lua) const { lua_close(lua); }
};
using State = std::unique_ptr<lua_State, StateCloser>;

/// A sandboxed state with `script` loaded and its chunk run; on failure none, and the message in `error`.
State LoadScript(std::string_view script, RunLimits& limits, std::chrono::milliseconds limit, const ScriptClock& clock,
                 std::string& error) {
  limits.ownAllocator = true;
  State lua(lua_newstate(Allocate, &limits));
  if (!lua) {
    // Some builds of the interpreter refuse an allocator of the program's own; then the hook watches the memory.
    limits.ownAllocator = false;
    lua.reset(luaL_newstate());
  }
  if (!lua) {
    error = "no memory for the script";
    return {};
  }
  luaJIT_setmode(lua.get(), 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  if (lua_cpcall(lua.get(), OpenSandbox, nullptr) != 0) {
    error = "no memory for the script";
    return {};
  }
  limits.clock = &clock;
  limits.at = clock.Now() + limit;
  limits.seconds = std::max<long long>(1, std::chrono::duration_cast<std::chrono::seconds>(limit).count());
  lua_pushlightuserdata(lua.get(), &limits);
  lua_setfield(lua.get(), LUA_REGISTRYINDEX, kLimitsKey);
  limits.stackBase = StackPoint();
  limits.stackBudget = StackBudget(limits.stackBase);
  lua_sethook(lua.get(), CountHook, LUA_MASKCOUNT, kHookInstructions);

  // The script is a text: it ends at its first NUL, and names its chunk, so that Lua's messages point into it as
  // into any string it loads. Mode "t" refuses precompiled chunks, which can break out of any sandbox.
  const std::string text(script.substr(0, script.find('\0')));
  if (luaL_loadbufferx(lua.get(), text.data(), text.size(), text.c_str(), "t") != 0 ||
      lua_pcall(lua.get(), 0, 0, 0) != 0 || limits.overMemory) {
    size_t length = 0;
    const char* message = lua_tolstring(lua.get(), -1, &length);
    error = limits.overMemory ? std::string(kMemoryMessage)
            : message         ? AnswerText({message, length})
                              : std::string("the script failed");
    return {};
  }
  return lua;
}

/// What a call of `main` is given and what it answered.
struct MainCall {
  std::span<const Mobj* const> objects;
  const ScriptContext& context;
  bool described = true;
  ScriptValue answer;
};

/// Builds the arguments of `main` and calls it; run protected, as the script may have left no memory for them.
int CallMain(lua_State* lua) {
  auto& call = *static_cast<MainCall*>(lua_touserdata(lua, 1));
  lua_settop(lua, 0);
  lua_getfield(lua, LUA_GLOBALSINDEX, "main");
  lua_createtable(lua, 0, 0);
  int index = 1;
  for (const Mobj* object : call.objects) {
    if (!object || !PushObjectTable(lua, *object, call.context)) {
      call.described = false;
      return 0;
    }
    lua_rawseti(lua, -2, index++);
  }
  lua_createtable(lua, 0, 0);
  lua_pushstring(lua, call.context.unitAbbreviation.c_str());
  lua_setfield(lua, -2, "unitabbr");
  SetNumber(lua, "unitratio", call.context.unitRatio);
  SetNumber(lua, "resolution", call.context.resolution);
  lua_call(lua, 2, 1);

  if (lua_type(lua, -1) == LUA_TBOOLEAN) {
    call.answer = lua_toboolean(lua, -1) != 0;
  } else if (lua_isnumber(lua, -1)) {
    // A text that reads as a number is a number, as Lua itself takes it.
    call.answer = static_cast<double>(lua_tonumber(lua, -1));
  } else if (lua_type(lua, -1) == LUA_TSTRING) {
    const char* text = lua_tostring(lua, -1);
    call.answer = AnswerText({text, strnlen(text, lua_objlen(lua, -1))});
  }
  return 0;
}

}  // namespace

const ScriptClock& SteadyScriptClock() {
  static const SteadyClock clock;
  return clock;
}

ScriptContext ScriptContextOf(const Mobj& first) {
  const UnitTable& units = DisplayUnits(first.Display());
  const UnitEntry& unit = units.Current();
  const double resolution = first.View().resolution;
  return {.unitAbbreviation = UnitAbbreviation(unit).toStdString(),
          .unitRatio = unit.ratio,
          .resolution = resolution > std::numeric_limits<double>::epsilon() ? resolution : 0.0,
          .clock = first.Display().scriptClock};
}

namespace {

/// What `main` answered, or the failure of its call.
ScriptValue CallMainOf(lua_State* lua, std::span<const Mobj* const> objects, const ScriptContext& context,
                       const RunLimits& limits) {
  MainCall call{.objects = objects, .context = context};
  const int status = lua_cpcall(lua, CallMain, &call);
  // A run that reached the cap fails even when the script caught the failed allocation and went on.
  if (limits.overMemory) return std::string(kMemoryMessage);
  if (status == 0) return call.described ? call.answer : ScriptValue{};
  const int type = lua_type(lua, -1);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return {};
  size_t length = 0;
  const char* message = lua_tolstring(lua, -1, &length);
  if (!message || length == 0) return {};
  return AnswerText({message, length});
}

}  // namespace

ScriptAnswer RunLuaMeasurement(std::span<const Mobj* const> objects, std::string_view script,
                               const ScriptContext& context) {
  RunLimits limits;
  std::string error;
  State state =
      LoadScript(script, limits, context.timeLimit, context.clock ? *context.clock : SteadyScriptClock(), error);
  if (!state) return {.outOfTime = limits.outOfTime};
  ScriptValue value = CallMainOf(state.get(), objects, context, limits);
  return {.value = std::move(value), .outOfTime = limits.outOfTime};
}

std::optional<QString> CheckLuaScript(std::string_view script, std::chrono::milliseconds timeLimit,
                                      const ScriptClock& clock) {
  RunLimits limits;
  std::string error;
  if (LoadScript(script, limits, timeLimit, clock, error)) return {};
  return QString::fromUtf8(error);
}

QString FormatScriptValue(const ScriptValue& value, const MeasureDisplay& display, bool isAngle) {
  if (const auto* number = std::get_if<double>(&value)) {
    return FormatNumber(isAngle ? DisplayAngle(*number, display) : *number, display.decimals);
  }
  if (const auto* truth = std::get_if<bool>(&value)) return Tr(*truth ? "ids_true" : "ids_false");
  if (const auto* text = std::get_if<std::string>(&value)) return QString::fromUtf8(*text);
  return Tr("ids_typemis");
}

}  // namespace skylarq
