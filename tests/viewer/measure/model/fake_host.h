#pragma once

#include <QString>
#include <vector>

#include "viewer/calibration/units.h"
#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// A layer of one object, or a few, for the model's tests: it records what the objects report.
class FakeHost : public MobjHost {
 public:
  FakeHost() {
    units = UnitTable::BuiltIn();
    display.units = &units;
    view.imageRect = {0, 0, 640, 480};
  }

  const ViewState& View() const override { return view; }
  const MeasureDisplay& Display() const override { return display; }
  bool IsSelected(const Mobj& object) const override { return selected == &object; }
  bool IsBeingEdited(const Mobj& object) const override { return edited == &object; }
  bool ShowsOwnLabel(const Mobj&) const override { return true; }
  int NameNumber(const Mobj&) const override { return 1; }
  void Repaint(const Mobj&) override { ++repaints; }
  void ValuesChanged(const Mobj&) override { ++valueChanges; }
  void Notify(const Mobj&, LayerCode code, bool valuesKept) override { notices.push_back({code, valuesKept}); }

  /// Calibrated at `pixelsPerMetre`, shown in the built-in unit `row`.
  void Calibrate(double pixelsPerMetre, int row) {
    view.resolution = pixelsPerMetre;
    units.currentUnit = row;
  }

  struct Notice {
    LayerCode code;
    bool valuesKept;
    bool operator==(const Notice&) const = default;
  };

  ViewState view;
  MeasureDisplay display;
  UnitTable units;
  const Mobj* selected = nullptr;
  const Mobj* edited = nullptr;
  int repaints = 0;
  int valueChanges = 0;
  std::vector<Notice> notices;
};

/// The value rows of the property pane as "name=value".
inline std::vector<QString> ValueTexts(const ResultItems& items) {
  std::vector<QString> rows;
  rows.reserve(items.values.size());
  for (const ValueRow& row : items.values) rows.push_back(row.name + "=" + row.value);
  return rows;
}

/// Whether the record of `object` still reads once the number at `at` in it, of four bytes, low byte first, is `value`.
inline bool ReadsPatched(const Mobj& object, size_t at, int32_t value) {
  orvex::Bytes bytes = WriteMobjRecord(object);
  for (int byte = 0; byte < 4; ++byte) bytes[at + byte] = static_cast<uint8_t>(value >> (8 * byte));
  orvex::ByteReader in(bytes);
  return CreateMobjFromRecord(in, kNewestRecordVersion) != nullptr;
}

inline constexpr int kMillimetres = 3;
inline constexpr int kMicrometres = 4;

}  // namespace skylarq
