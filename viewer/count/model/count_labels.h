#pragma once

#include "viewer/count/model/count_state.h"

namespace skylarq {

/// Writes the labels of the count's objects into its rendering, each centred on its object. With objects selected
/// only theirs are written; under `LabelMethod::SelectedOnly` nothing is written while none is.
void RenderCountLabels(ImageDib& rendering, const CountState& count, const LabelStyle& style);
/// Whether `RenderCountLabels` writes any label.
bool HasCountLabels(const CountState& count, const LabelStyle& style);

/// The text of an object's label.
QString CountLabelText(const pixwerk::CountObject& object, const LabelStyle& style);

}  // namespace skylarq
