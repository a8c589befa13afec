#pragma once

// Runs the user's Lua scripts over measurement objects. Every run gets a fresh state with only the base, string,
// table, math and bit libraries: no files, no processes, no modules, no bytecode and no way back into the program,
// so that a script from anywhere (a settings import included) can be run without asking. The interpreter runs with
// its compiler off, because compiled code calls no hooks and the hook is what ends a run that takes too long; the
// pattern functions and the table sort are the program's own, which watch the time limit as the hook does. A run may
// take 64 MiB of memory; one that needs more ends as one that takes too long does. Calls that nest too deep through C
// functions for the machine stack fail with an error, which the script may catch as any other, and fail again while
// they stay so deep. A text given back is cut to 64 KiB.

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace skylarq {

class Mobj;
struct MeasureDisplay;

/// What a script's `main` answered: nothing usable, a truth value, a number or a text (UTF-8).
using ScriptValue = std::variant<std::monostate, bool, double, std::string>;

inline constexpr std::chrono::milliseconds kScriptTimeLimit{2000};

/// What a run's time limit is measured by. A run reads it when it begins and at each look at its limits.
class ScriptClock {
 public:
  [[nodiscard]] virtual std::chrono::steady_clock::time_point Now() const = 0;

 protected:
  ~ScriptClock() = default;
};

/// The machine's steady clock.
const ScriptClock& SteadyScriptClock();

/// What a script is told beside the objects, and how long it may take.
struct ScriptContext {
  std::string unitAbbreviation;  ///< of the current length unit, UTF-8
  double unitRatio = -1.0;       ///< units per metre of the current unit; -1 for pixels
  double resolution = 0.0;       ///< pixels per metre of the first object's image; 0 when not calibrated
  /// The number of the group an object belongs to, or none; unset: no object is told a group.
  std::function<std::optional<int>(const Mobj&)> groupNumber;
  std::chrono::milliseconds timeLimit = kScriptTimeLimit;
  const ScriptClock* clock = nullptr;  ///< what the limit is measured by; null: the machine's steady clock
};

/// The units of an object's display and view, as a script sees them, and the clock its display times scripts by.
ScriptContext ScriptContextOf(const Mobj& first);

/// What a run of a script gave, and whether the time limit ended it.
struct ScriptAnswer {
  ScriptValue value;
  bool outOfTime = false;
};

/// Runs `script` (Lua source, UTF-8) and calls its global `main(objects, units)`. A script that does not compile or
/// whose chunk fails gives nothing, as does an object that cannot be described (then `main` is not called); an error
/// in `main`, the end of the time limit or a run out of memory gives the error's text. Never throws.
ScriptAnswer RunLuaMeasurement(std::span<const Mobj* const> objects, std::string_view script,
                               const ScriptContext& context);

/// Compiles `script` and runs its chunk in the same sandbox, without calling `main`; Lua's message when that fails.
std::optional<QString> CheckLuaScript(std::string_view script, std::chrono::milliseconds timeLimit = kScriptTimeLimit,
                                      const ScriptClock& clock = SteadyScriptClock());

/// The cell text of a value: numbers in the display's decimals (angles first in its angle unit when `isAngle`),
/// truth values as the translated words, texts as they are, nothing as the translated "type mismatch".
QString FormatScriptValue(const ScriptValue& value, const MeasureDisplay& display, bool isAngle);

}  // namespace skylarq
