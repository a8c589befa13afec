/*
 * Builds the widgets that the groups share and ties them to the session or to a Control. The rows
 * write their Control when the user changes them, and their Refresh reads it back with signals
 * blocked, so that showing a value never writes it. AutoExposurePause instead listens to the
 * session's activities and works a check box that it is given, remembering whether it owes that
 * box a return to on.
 */
#include "viewer/camera/group_widgets.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QSignalBlocker>

#include "viewer/base/settings.h"

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {

QVBoxLayout* Column(QWidget* group) {
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  return layout;
}

QComboBox* Combo() {
  constexpr int kShortestChars = 8;
  auto* combo = new QComboBox;
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(kShortestChars);
  return combo;
}

QString SizeText(QSize size) {
  return QStringLiteral("%1 %2 %3").arg(size.width()).arg(Tr("ids_mul")).arg(size.height());
}

QString CodecText(uint32_t codec) {
  if (codec == 0) return QStringLiteral("RGB");
  QString text;
  // 0x47504A4D gives 4D, 4A, 50, 47 and so "MJPG". Codes padded with spaces lose them in
  // trimmed().
  for (int shift = 0; shift < 32; shift += 8) text += QChar(static_cast<char16_t>((codec >> shift) & 0xFF));
  return text.trimmed();
}

QComboBox* ResolutionList(LiveSession& session, std::function<void()> refresh) {
  QComboBox* list = Combo();
  for (const QSize size : session.Source().Resolutions()) list->addItem(SizeText(size));
  // The position in the list is the index that SetResolution takes, so the entries must keep the
  // source's order. The session is held by reference and must outlive the list.
  QObject::connect(list, &QComboBox::activated, list, [&session, refresh = std::move(refresh)](int index) {
    if (const HRESULT result = session.SetResolution(index); result < 0) ShowSystemErrorMessage(result);
    refresh();
  });
  return list;
}

QPushButton* Button(const char* key, QWidget* parent) {
  auto* button = new QPushButton(Tr(key), parent);
  // In a dialog, Qt would otherwise let the Enter key press the button.
  button->setAutoDefault(false);
  return button;
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  for (QPushButton* button : buttons) {
    // They share the width of the pane equally, but never so narrowly that their texts are cut.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(button, 1);
  }
  return row;
}

void ShowRefusal(QWidget* field, EntryError error) {
  field->setFocus();
  ShowInformation(Tr(EntryErrorKey(error)));
}

bool BusyWithVideo(const LiveSession& session) {
  return std::ranges::any_of(std::array{Activity::Recording, Activity::TimeLapse, Activity::Broadcasting,
                                        Activity::Stacking, Activity::Stitching, Activity::Edf},
                             [&session](Activity activity) { return session.IsDoing(activity); });
}

namespace {
const Setting<int> kStitchPausesAuto{"Stitch/DisableAutoExpo", 1};
const Setting<int> kEdfPausesAuto{"Edf/DisableAutoExpo", 1};
}  // namespace

// Starts from the activities already running, so that the first signal counts only real changes.
// The box is the parent and deletes this object with itself.
AutoExposurePause::AutoExposurePause(LiveSession& session, QCheckBox& box)
    : QObject(&box),
      session_(session),
      box_(box),
      stitching_(session.IsDoing(Activity::Stitching)),
      edf_(session.IsDoing(Activity::Edf)) {
  connect(&session, &LiveSession::ActivityChanged, this, &AutoExposurePause::OnActivity);
  // clicked also comes from Click(), and clicking_ tells the two apart: only a press by hand
  // cancels the return.
  connect(&box, &QCheckBox::clicked, this, [this] {
    if (!clicking_) paused_ = false;
  });
}

void AutoExposurePause::OnActivity() {
  const bool stitching = session_.IsDoing(Activity::Stitching);
  const bool edf = session_.IsDoing(Activity::Edf);
  // exchange stores the new state and yields the old one. Both must run before any return, or a
  // stale state would pass for a change later.
  const bool stitchChanged = stitching != std::exchange(stitching_, stitching);
  const bool edfChanged = edf != std::exchange(edf_, edf);
  // Stitching decides when both changed at once.
  if (!stitchChanged && !edfChanged) return;
  // The setting of the activity that changed decides whether to act at all. If stitching ends
  // while focus stacking runs and both settings are on, pause stays true and the box stays off; it
  // is given back when focus stacking ends too.
  if ((stitchChanged ? kStitchPausesAuto : kEdfPausesAuto).Get() == 0) return;
  const bool pause = (stitching && kStitchPausesAuto.Get() != 0) || (edf && kEdfPausesAuto.Get() != 0);
  if (pause && box_.isChecked()) {
    Click();
    // Only what was switched off is given back.
    paused_ = !box_.isChecked();
  } else if (!pause) {
    // Found on again, by whatever way, it has nothing left to be given back.
    if (paused_ && !box_.isChecked()) Click();
    paused_ = false;
  }
}

// A disabled box is left alone; when pausing, it then stays checked and paused_ stays false.
// click() is used because, unlike setChecked, it emits clicked as a press by hand does.
void AutoExposurePause::Click() {
  if (!box_.isEnabled()) return;
  clicking_ = true;
  box_.click();
  clicking_ = false;
}

CheckRow::CheckRow(const QString& text, Control control, int64_t off, int64_t on, std::function<void()> changed)
    : QCheckBox(text), control_(std::move(control)), off_(off), on_(on) {
  setVisible(control_.Exists());
  // toggled follows changes made in code as well, which is why Refresh has to block signals.
  connect(this, &QCheckBox::toggled, this, [this, changed = std::move(changed)](bool checked) {
    control_.Set(checked ? on_ : off_);
    if (changed) changed();
  });
  Refresh();
}

void CheckRow::Refresh() {
  const QSignalBlocker blocker(this);
  // Without a value the row shows off; any value other than off_ shows on, so with 0 and 1 a
  // reported 2 is checked.
  setChecked(control_.Get().value_or(off_) != off_);
}

ChoiceRow::ChoiceRow(Control control, std::vector<Choice> choices, std::function<void()> changed)
    : control_(std::move(control)) {
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setEnabled(control_.Exists());
  connect(this, &QComboBox::activated, this, [this, changed = std::move(changed)](int index) {
    if (index < 0 || index >= static_cast<int>(choices_.size())) return;
    control_.Set(choices_[index].value);
    // Reads the control back before `changed` runs, so the list shows the value reported and not
    // merely the one asked for.
    Refresh();
    if (changed) changed();
  });
  SetChoices(std::move(choices));
}

void ChoiceRow::SetChoices(std::vector<Choice> choices) {
  // choices_ and the entries must match by position, since the handler and Refresh use the index
  // for both.
  choices_ = std::move(choices);
  const QSignalBlocker blocker(this);
  clear();
  for (const Choice& choice : choices_) addItem(choice.text);
  Refresh();
}

void ChoiceRow::ShowWhenMissing(int64_t value) {
  shownWhenMissing_ = value;
  Refresh();
}

void ChoiceRow::Refresh() {
  const std::optional<int64_t> value = control_.Exists() ? control_.Get() : shownWhenMissing_;
  // Without a value nothing is found, and the list shows no entry unless it has just one.
  const auto found = value ? std::ranges::find(choices_, *value, &Choice::value) : choices_.end();
  const QSignalBlocker blocker(this);
  // A list of one entry says what stands in place of a choice, such as "N/A": it shows whatever the camera reports.
  const bool only = choices_.size() == 1;
  setCurrentIndex(found != choices_.end() ? static_cast<int>(found - choices_.begin()) : only ? 0 : -1);
}

}  // namespace skylarq::camera
