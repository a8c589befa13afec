#pragma once

#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "viewer/base/settings.h"

class QDoubleSpinBox;
class QSpinBox;
class QWidget;

namespace skylarq {

/// What the pages of a sheet with OK, Cancel and Apply have changed and not yet kept. The controls on such a sheet
/// hold their writes here; the same controls elsewhere write at once. A page that the user never changes holds
/// nothing, so it is never applied.
///
///     WriteSetting(*box, kGridPixel, 2);     // kept now, or when the sheet that `box` is on applies
///     pending.Check(this, [this] { return CheckedFolder().isEmpty() ? folder_ : nullptr; });
///
/// Apply asks every check first, and keeps the changes, in the order they were first made, only when none refuses.
class PendingChanges final : public QObject {
  Q_OBJECT

 public:
  /// Belongs to `sheet`, which shows the page of a field that a check refused.
  PendingChanges(QWidget& sheet, std::function<void(QWidget& field)> show);

  /// The changes of the sheet that `control` is on; none when it is on no such sheet.
  static PendingChanges* Of(const QWidget& control);

  /// Holds `write` back in place of what was held under `key`, so that the last change of a thing is the one kept.
  void Hold(const void* key, std::function<void()> write);
  /// Forgets what was held under `key`: the thing is back to what is kept.
  void Drop(const void* key);
  /// Asks `check` before anything is kept, once under each key. A check that refuses tells the user why and gives
  /// the field at fault, which is shown and gets the focus; one that agrees gives none, and it may hold changes of
  /// its own, such as the checked form of what the user typed.
  void Check(const void* key, std::function<QWidget*()> check);

  bool IsEmpty() const { return writes_.empty(); }
  /// False, with nothing kept and the changes still held, when a check refused.
  bool Apply();

 signals:
  /// After something was held or dropped, and after Apply.
  void Changed();

 private:
  struct Write {
    const void* key;
    std::function<void()> write;
  };
  struct Checked {
    const void* key;
    std::function<QWidget*()> check;
  };

  std::function<void(QWidget&)> show_;
  std::vector<Write> writes_;
  std::vector<Checked> checks_;
};

/// Makes a change of the thing under `key` at once, or holds it for the sheet that `control` is on; there, a change
/// back to what is kept (`unchanged`) drops what was held.
void WriteChange(const QWidget& control, const void* key, bool unchanged, std::function<void()> write);

/// The same for a setting, which is its own key.
template <typename T>
void WriteSetting(const QWidget& control, const Setting<T>& setting, const std::type_identity_t<T>& value) {
  WriteChange(control, &setting, value == setting.Get(), [&setting, value] { setting.Set(value); });
}

/// On a sheet, has the sheet refuse to apply while the user's last text in `box` is not one of its numbers, such as
/// a number below its minimum, or nothing: the box shows that text again and says why. A box keeps only whole
/// numbers within its range and would put its last one back when it loses the focus, which would forget silently
/// what the user typed. A disabled box is not asked.
void CheckTypedNumber(QSpinBox& box);
void CheckTypedNumber(QDoubleSpinBox& box);
/// The same for a dialog that asks its pages before it keeps anything: the objection to the user's last text in `box`,
/// with the box showing that text again; empty while there is none. A number out of range, or with decimals in a box of
/// whole numbers, is told with the range, as the check of a dialog's data tells it.
std::function<QString()> TypedNumberObjection(QSpinBox& box);
/// The same for a box of decimals: the range is told as the box shows its numbers, or as whole numbers when it shows
/// no decimals.
std::function<QString()> TypedNumberObjection(QDoubleSpinBox& box);
/// What a box whose number is brought into the range makes of a text that is no number, such as nothing.
enum class NoNumber {
  KeepsLast,  ///< the box shows the number it had again; letters are told the range
  IsLeast,    ///< as a number below the range, the least number, and the user is told the range
};
/// For a box whose number is used as it changes, with no OK to refuse it at: a number typed beyond the range, which a
/// `RangeSpinBox` holds, is brought into the range once the box is left or takes Enter, and the user is told the range;
/// so is one with decimals, to the nearest whole number.
void BringTypedNumberIntoRange(QSpinBox& box, NoNumber noNumber = NoNumber::KeepsLast);
/// Does at once what `BringTypedNumberIntoRange` does when the box is left, for what uses the number before then, as a
/// dialog that closes or saves while the box still holds the number typed.
void FinishTypedNumber(QSpinBox& box, NoNumber noNumber = NoNumber::KeepsLast);

}  // namespace skylarq
