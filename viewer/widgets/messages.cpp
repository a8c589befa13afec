#include "viewer/widgets/messages.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <cerrno>
#include <system_error>

#include "viewer/base/oem_config.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

constexpr uint32_t kCrcError = 0x80070017;
constexpr uint32_t kBusy = 0x800700AA;

constexpr std::pair<uint32_t, const char*> kResultTexts[] = {
    {0x8000000A, "ids_errpending"},    {0x80004001, "ids_errnotimpl"},    {0x80004003, "ids_errinvalidarg"},
    {0x80004005, "ids_errfail"},       {0x8000FFFF, "ids_errunexpected"}, {0x8001010E, "ids_errunexpected"},
    {0x8001011F, "ids_errtimeout"},    {0x80070002, "ids_filenofound"},   {0x80070005, "ids_erraccess"},
    {0x8007000E, "ids_memory"},        {kCrcError, "ids_errcrc"},         {0x8007001F, "ids_errdevice"},
    {0x80070057, "ids_errinvalidarg"}, {0x80070070, "ids_errdiskfull"},   {kBusy, "ids_errbusy"},
};

// Message boxes and button boxes give their standard buttons the same numbers.
constexpr std::pair<QMessageBox::StandardButton, const char*> kButtonTexts[] = {
    {QMessageBox::Ok, "ids_ok"},       {QMessageBox::Cancel, "ids_cancel"},     {QMessageBox::Yes, "ids_yes"},
    {QMessageBox::No, "ids_no"},       {QMessageBox::YesToAll, "ids_yestoall"}, {QMessageBox::NoToAll, "ids_notoall"},
    {QMessageBox::Close, "ids_close"}, {QMessageBox::Apply, "ids_apply"},
};

template <typename Box>
void TranslateButtons(Box& box) {
  for (const auto& [button, key] : kButtonTexts) {
    if (QAbstractButton* shown = box.button(static_cast<typename Box::StandardButton>(button))) shown->setText(Tr(key));
  }
}

QString CodeText(int32_t code) { return QString::asprintf("0x%08x", static_cast<uint32_t>(code)); }

QString Explain(int32_t code) {
  const QString text = FormatSystemMessage(code);
  return text.isEmpty() ? Tr("ids_errgeneric") : text;
}

QString ExplainFileFailure(int32_t code) {
  switch (code) {
    case kFileNotFound: return Tr("ids_filenofound");
    case kInvalidFileFormat:
    case kUnknownFileType:
    case kUnsupportedStream: return Tr("ids_videofileformat");
    default: return Tr("ids_videofilestartfail");
  }
}

QString ExplainCameraFailure(int32_t code) {
  if (code == kUnreachable) return Tr("ids_unreach");
  if (code == static_cast<int32_t>(kCrcError)) return Explain(code) + '\n' + Tr("ids_ecrc");
  if (code == static_cast<int32_t>(kBusy)) return Explain(code) + '\n' + Tr("ids_ebusy");
  return Explain(code);
}

}  // namespace

QMessageBox::StandardButton Ask(const QString& question, QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                QMessageBox::StandardButton defaultButton) {
  // The window in front may go while the box is shown, as when the program is told to end, and takes the box along:
  // it is made to be deleted, and a box gone so answers no button.
  const QPointer<QMessageBox> box = new QMessageBox(icon, Oem().app, question, buttons, QApplication::activeWindow());
  box->setTextFormat(Qt::PlainText);
  if (defaultButton != QMessageBox::NoButton) box->setDefaultButton(defaultButton);
  TranslateButtons(*box);
  const int answer = box->exec();
  if (!box) return QMessageBox::NoButton;
  delete box.data();
  return static_cast<QMessageBox::StandardButton>(answer);
}

void ShowInformation(const QString& text) { Ask(text, QMessageBox::Ok, QMessageBox::Information); }

void ShowWarning(const QString& text) { Ask(text, QMessageBox::Ok, QMessageBox::Warning); }

void ShowError(const QString& text) { Ask(text, QMessageBox::Ok, QMessageBox::Critical); }

bool Confirm(const QString& question) { return Ask(question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes; }

bool ConfirmIrreversible(const QString& question) {
  return Ask(question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::No) == QMessageBox::Yes;
}

QString FormatSystemMessage(int32_t code) {
  if (code > 0)
    return code <= EHWPOISON ? QString::fromLocal8Bit(std::generic_category().message(code).c_str()) : QString();
  for (const auto& [result, key] : kResultTexts) {
    if (result == static_cast<uint32_t>(code)) return Tr(key);
  }
  return {};
}

void ShowSystemErrorMessage(int32_t code) { ShowWarning(Explain(code) + '\n' + CodeText(code)); }

void ShowLastErrorMessage() {
  if (const int code = errno; code != 0) {
    ShowSystemErrorMessage(code);
  } else {
    ShowWarning(Tr("ids_errgeneric"));
  }
}

void ShowErrorMessageWithText(int32_t code, const QString& text) {
  ShowWarning(text + '\n' + Explain(code) + '\n' + CodeText(code));
}

QString VideoFailure::Text() const {
  return (isFile ? ExplainFileFailure(code) : ExplainCameraFailure(code)) + '\n' + CodeText(code) + '\n' + name;
}

QDialogButtonBox* MakeDialogButtons(QDialog& dialog, QDialogButtonBox::StandardButtons buttons) {
  auto* box = new QDialogButtonBox(buttons, &dialog);
  TranslateButtons(*box);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return box;
}

void FitPageListToTitles(QListWidget& list) {
  // Beyond the longest title: the items' own margins and some air.
  constexpr int kTitleRoom = 24;
  list.setFixedWidth(list.sizeHintForColumn(0) + 2 * list.frameWidth() + kTitleRoom);
}

}  // namespace skylarq
