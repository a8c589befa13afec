#pragma once

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "viewer/camera/exposure_scale.h"

namespace skylarq::camera {

// The small pieces that every group of the pane is built from, so that they all look alike.

/// A column without margins, as the body of a group.
QVBoxLayout* Column(QWidget* group);
/// A combo box that fits a narrow pane rather than its longest item.
QComboBox* Combo();
QPushButton* Button(const char* key, QWidget* parent);
/// Rows of buttons that share the width.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);
/// Puts the focus on the field and says why its entry was refused.
void ShowRefusal(QWidget* field, EntryError error);

}  // namespace skylarq::camera
