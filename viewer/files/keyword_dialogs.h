#pragma once

#include <QWidget>

#include "viewer/formats/metadata_fields.h"

namespace skylarq {

/// Why a text is no value of this type, or nothing when it is one. The empty text suits every type.
QString FieldValueObjection(FieldType type, const QString& text);

/// Nothing when the user cancels.
std::optional<QString> AskFieldValue(QWidget* parent, const QString& name, FieldType type, const QString& value);

/// Asks for a new FITS keyword and adds it to `store`. False when the user cancels.
bool AskAndAddKeyword(QWidget* parent, MetadataFieldStore& store);

}  // namespace skylarq
