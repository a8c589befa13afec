#include "viewer/widgets/pending_changes.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq {

PendingChanges::PendingChanges(QWidget& sheet, std::function<void(QWidget& field)> show)
    : QObject(&sheet), show_(std::move(show)) {}

PendingChanges* PendingChanges::Of(const QWidget& control) {
  // A control that is not yet on a window is its own window, which holds no changes.
  return control.window()->findChild<PendingChanges*>(QString(), Qt::FindDirectChildrenOnly);
}

void PendingChanges::Hold(const void* key, std::function<void()> write) {
  const auto held = std::ranges::find(writes_, key, &Write::key);
  if (held != writes_.end()) {
    held->write = std::move(write);
  } else {
    writes_.push_back({key, std::move(write)});
  }
  emit Changed();
}

void PendingChanges::Drop(const void* key) {
  if (std::erase_if(writes_, [key](const Write& held) { return held.key == key; }) > 0) emit Changed();
}

void PendingChanges::Check(const void* key, std::function<QWidget*()> check) {
  const auto held = std::ranges::find(checks_, key, &Checked::key);
  if (held != checks_.end()) {
    held->check = std::move(check);
  } else {
    checks_.push_back({key, std::move(check)});
  }
}

bool PendingChanges::Apply() {
  for (const Checked& checked : checks_) {
    QWidget* fault = checked.check();
    if (!fault) continue;
    if (show_) show_(*fault);
    fault->setFocus();
    return false;
  }
  // A write may change what the pages show, and so hold again; that belongs to the next Apply.
  std::vector<Write> writes = std::exchange(writes_, {});
  checks_.clear();
  for (const Write& held : writes) held.write();
  emit Changed();
  return true;
}

void WriteChange(const QWidget& control, const void* key, bool unchanged, std::function<void()> write) {
  PendingChanges* pending = PendingChanges::Of(control);
  if (!pending) {
    write();
  } else if (unchanged) {
    pending->Drop(key);
  } else {
    pending->Hold(key, std::move(write));
  }
}

namespace {

/// Follows what the user types into `box`. The check gives, while the user's last text is not one of the box's
/// numbers, why it is refused (`isNumber` tells a text that is a number, only not one that the box takes, which
/// `outOfRange` says, from one that is none), with the box showing that text again; an empty text otherwise. A disabled
/// box is not asked.
template <typename Box>
std::function<QString()> FollowTypedNumber(
    Box& box, const char* notNumber, const std::function<bool(const QString&)>& isNumber,
    std::function<QString()> outOfRange = [] { return Tr("ids_outofrange"); }) {
  auto* edit = box.template findChild<QLineEdit*>();
  if (!edit) return [] { return QString(); };
  // What the user typed last, while the box does not take it, and the number that the box kept meanwhile: Enter has
  // the box tell that number again, which changes nothing.
  struct Refused {
    QString text;
    decltype(box.value()) kept;
  };
  auto refused = std::make_shared<std::optional<Refused>>();
  QObject::connect(&box, &Box::valueChanged, &box, [&box, refused] {
    if (*refused && (*refused)->kept != box.value()) refused->reset();
  });
  QObject::connect(edit, &QLineEdit::textEdited, &box, [&box, refused](const QString& text) {
    QString checked = text;
    int position = 0;
    if (static_cast<const QAbstractSpinBox&>(box).validate(checked, position) == QValidator::Acceptable) {
      refused->reset();
    } else {
      *refused = Refused{text, box.value()};
    }
  });
  return [&box, edit, refused, notNumber, isNumber, outOfRange = std::move(outOfRange)] {
    if (!*refused || !box.isEnabled()) return QString();
    const QString typed = (*refused)->text;
    // A `RangeBox` shows what it refused through Enter and the loss of the focus; showing anything else, it was set
    // since to the number it kept, as by a Defaults button, which tells no change of value.
    if (dynamic_cast<const RangeBox<Box>*>(&box) && edit->text() != typed) {
      refused->reset();
      return QString();
    }
    edit->setText(typed);
    return isNumber(typed.trimmed()) ? outOfRange() : Tr(notNumber);
  };
}

template <typename Box>
void WatchTypedNumber(Box& box, const char* notNumber, const std::function<bool(const QString&)>& isNumber) {
  auto* edit = box.template findChild<QLineEdit*>();
  if (!edit) return;
  const std::function<QString()> objection = FollowTypedNumber(box, notNumber, isNumber);
  // Connected after the box's own following, so that this sees what the user typed.
  QObject::connect(edit, &QLineEdit::textEdited, &box, [&box, objection] {
    PendingChanges* pending = PendingChanges::Of(box);
    if (!pending) return;
    pending->Check(&box, [&box, objection]() -> QWidget* {
      const QString why = objection();
      if (why.isEmpty()) return nullptr;
      ShowInformation(why);
      return &box;
    });
  });
}

/// The text without the box's prefix and suffix, such as " %" or " px".
template <typename Box>
QStringView Bare(const Box& box, const QString& text) {
  QStringView bare(text);
  if (!box.prefix().isEmpty() && bare.startsWith(box.prefix())) bare = bare.sliced(box.prefix().size());
  if (!box.suffix().isEmpty() && bare.endsWith(box.suffix())) bare.chop(box.suffix().size());
  return bare.trimmed();
}

bool IsWholeNumber(const QSpinBox& box, const QString& text) {
  bool number = false;
  (void)box.locale().toLongLong(Bare(box, text), &number);
  return number;
}

template <typename Box>
bool IsNumber(const Box& box, const QString& text) {
  bool number = false;
  (void)box.locale().toDouble(Bare(box, text), &number);
  return number;
}

}  // namespace

void CheckTypedNumber(QSpinBox& box) {
  WatchTypedNumber(box, "ids_integerinvalid", [&box](const QString& text) { return IsWholeNumber(box, text); });
}

std::function<QString()> TypedNumberObjection(QSpinBox& box) {
  // A number with decimals is told the range too, which asks for a whole number.
  return FollowTypedNumber(
      box, "ids_integerinvalid", [&box](const QString& text) { return IsNumber(box, text); },
      [&box] { return Tr("ids_intminmax", box.minimum(), box.maximum()); });
}

void BringTypedNumberIntoRange(QSpinBox& box, NoNumber noNumber) {
  // Queued: the box shows the number typed again only once it has finished with the event. A box left as its window
  // was closed, as by Escape, keeps the number it had.
  QObject::connect(
      &box, &QSpinBox::editingFinished, &box,
      [&box, noNumber] {
        if (box.isVisible()) FinishTypedNumber(box, noNumber);
      },
      Qt::QueuedConnection);
}

void FinishTypedNumber(QSpinBox& box, NoNumber noNumber) {
  bool number = false;
  double typed = box.locale().toDouble(box.cleanText(), &number);
  // A `RangeBox` shows a text that is no number until it is left: it shows its number again, or stands for the least
  // one. Nothing typed needs no word there; letters are told the range.
  if (!number && noNumber == NoNumber::KeepsLast) {
    const bool told = !box.cleanText().trimmed().isEmpty();
    box.setValue(TakenNumber(box));
    if (told) ShowWarning(Tr("ids_intminmax", box.minimum(), box.maximum()));
    return;
  }
  if (!number) typed = std::numeric_limits<double>::lowest();
  // A number with decimals, which a `RangeBox` holds too, becomes the nearest whole one.
  const double whole = std::round(typed);
  // One that only ends in a point is that number, shown as the box shows it.
  if (whole == typed && typed >= box.minimum() && typed <= box.maximum()) return box.setValue(static_cast<int>(whole));
  box.setValue(static_cast<int>(std::clamp<double>(whole, box.minimum(), box.maximum())));
  ShowWarning(Tr("ids_intminmax", box.minimum(), box.maximum()));
}

void CheckTypedNumber(QDoubleSpinBox& box) {
  WatchTypedNumber(box, "ids_inputv", [&box](const QString& text) { return IsNumber(box, text); });
}

std::function<QString()> TypedNumberObjection(QDoubleSpinBox& box) {
  if (box.decimals() == 0) {
    return FollowTypedNumber(
        box, "ids_integerinvalid", [&box](const QString& text) { return IsNumber(box, text); },
        [&box] { return Tr("ids_intminmax", std::lround(box.minimum()), std::lround(box.maximum())); });
  }
  return FollowTypedNumber(
      box, "ids_inputv", [&box](const QString& text) { return IsNumber(box, text); },
      [&box] { return Tr("ids_floatminmax", box.textFromValue(box.minimum()), box.textFromValue(box.maximum())); });
}

}  // namespace skylarq
