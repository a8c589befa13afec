#include "viewer/camera/group_widgets.h"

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
    // They share the width of the pane equally, however narrow it is made.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(button);
  }
  return row;
}

void ShowRefusal(QWidget* field, EntryError error) {
  field->setFocus();
  ShowInformation(Tr(EntryErrorKey(error)));
}

}  // namespace skylarq::camera
