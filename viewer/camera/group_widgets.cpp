#include "viewer/camera/group_widgets.h"

#include <algorithm>
#include <array>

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

QPushButton* Button(const char* key, QWidget* parent) {
  auto* button = new QPushButton(Tr(key), parent);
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

CheckRow::CheckRow(const QString& text, Control control, int64_t off, int64_t on, std::function<void()> changed)
    : QCheckBox(text), control_(std::move(control)), off_(off), on_(on) {
  setVisible(control_.Exists());
  connect(this, &QCheckBox::toggled, this, [this, changed = std::move(changed)](bool checked) {
    control_.Set(checked ? on_ : off_);
    if (changed) changed();
  });
  Refresh();
}

void CheckRow::Refresh() {
  const QSignalBlocker blocker(this);
  setChecked(control_.Get().value_or(off_) != off_);
}

}  // namespace skylarq::camera
