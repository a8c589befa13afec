/*
 * Asks for metadata values and new keywords, and refuses texts that do not suit their type.
 * FieldValueObjection is the shared rule: AskFieldValue passes it to the name dialog, and
 * AddKeywordDialog calls it when the user accepts. A new keyword goes into the caller's store in
 * memory; saving the store is left to the caller.
 */
#include "viewer/files/keyword_dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"

namespace skylarq {
namespace {

// In the order of the texts in type_, whose index picks the entry: the second text, at index 1, is
// Real.
constexpr FieldType kCustomTypes[] = {FieldType::Text, FieldType::Real, FieldType::Integer};

class AddKeywordDialog : public QDialog {
 public:
  AddKeywordDialog(QWidget* parent, MetadataFieldStore& store) : QDialog(parent), store_(store) {
    setWindowTitle(Tr("ids_fitsaddtitle"));
    type_->addItems({Tr("ids_text"), Tr("ids_real"), Tr("ids_int")});
    auto* form = new QFormLayout(this);
    form->setSizeConstraint(QLayout::SetFixedSize);
    form->addRow(Tr("ids_fitskeywordcolon"), keyword_);
    form->addRow(QString(), new QLabel(Tr("ids_fitskeywordhint")));
    form->addRow(Tr("ids_fitstypecolon"), type_);
    form->addRow(Tr("ids_fitsvaluecolon"), value_);
    form->addRow(MakeDialogButtons(*this));
  }

  // Each failed check shows its message and returns without calling QDialog::accept, so the dialog
  // stays open with the input to correct. The store is touched last, once the keyword and the
  // value have passed.
  void accept() override {
    const CustomMetadataField field{keyword_->text().trimmed(), value_->text().trimmed(),
                                    kCustomTypes[type_->currentIndex()]};
    if (!IsWellFormedKeyword(field.name)) return Object(*keyword_, Tr("ids_inputv"));
    // Keywords that differ only in case count as the same, so "Gain" is refused beside "GAIN".
    const auto isSameKeyword = [&field](const QString& other) {
      return other.compare(field.name, Qt::CaseInsensitive) == 0;
    };
    if (std::ranges::any_of(store_.CustomFields(), isSameKeyword, &CustomMetadataField::name)) {
      return Object(*keyword_, Tr("ids_fitssame"));
    }
    if (const QString objection = FieldValueObjection(field.type, field.value); !objection.isEmpty()) {
      return Object(*value_, objection);
    }
    // The store has the last word and may still refuse a keyword that is well formed and new.
    if (!store_.AddCustomField(field)) return Object(*keyword_, Tr("ids_fitsreserved"));
    QDialog::accept();
  }

 private:
  static void Object(QLineEdit& edit, const QString& objection) {
    ShowError(objection);
    edit.selectAll();
    edit.setFocus();
  }

  MetadataFieldStore& store_;
  QLineEdit* keyword_ = new QLineEdit;
  QComboBox* type_ = new QComboBox;
  QLineEdit* value_ = new QLineEdit;
};

}  // namespace

QString FieldValueObjection(FieldType type, const QString& text) {
  if (text.isEmpty()) return {};
  bool isValid = true;
  if (type == FieldType::Real) isValid = std::isfinite(text.toDouble(&isValid)) && isValid;
  // Only whole numbers that fit 64 bits pass; "3.5" fails.
  if (type == FieldType::Integer) text.toLongLong(&isValid);
  if (type == FieldType::Latitude || type == FieldType::Longitude) {
    const bool isLatitude = type == FieldType::Latitude;
    const std::optional<double> degrees = ParseLatLong(text, isLatitude);
    // Text that reads as an angle but lies beyond the limit gets its own message, unlike text that
    // cannot be parsed.
    if (degrees && std::abs(*degrees) > (isLatitude ? kMaxLatitude : kMaxLongitude)) return Tr("ids_outofrange");
    isValid = degrees.has_value();
  }
  return isValid ? QString() : Tr("ids_inputv");
}

std::optional<QString> AskFieldValue(QWidget* parent, const QString& name, FieldType type, const QString& value) {
  return AskName(parent, {.title = name,
                          .label = Tr("ids_fitsvaluecolon"),
                          .name = value,
                          .required = false,
                          .objection = [type](const QString& text) { return FieldValueObjection(type, text); },
                          .objectionIsError = true});
}

bool AskAndAddKeyword(QWidget* parent, MetadataFieldStore& store) {
  return AddKeywordDialog(parent, store).exec() == QDialog::Accepted;
}

}  // namespace skylarq
