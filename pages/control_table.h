#pragma once

// One row of a page's table of controls: what a binding creates, and where, in dialog units.

#include <cstdint>

namespace orvex::pages {

enum class ControlKind : uint8_t {
  Label,
  DropDownList,
  EditCombo,
  PushButton,
  CheckBox,
  /// A right-aligned label that shows a value.
  Value,
  Slider,
  RadioButton,
  /// A right-aligned edit for a number.
  Edit,
};

struct ControlSpec {
  int id;  ///< -1 for a label that nothing refers to.
  ControlKind kind;
  const char* text;
  int x, y, width, height;
};

}  // namespace orvex::pages
