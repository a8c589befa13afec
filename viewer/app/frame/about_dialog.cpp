#include "viewer/app/frame/about_dialog.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include "viewer/app/frame/branding.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

constexpr int kLogoSize = 72;
constexpr double kTitleScale = 1.6;
const QString kHidden = "0";  // as an address or its text in the OEM file

QString Labelled(const char* key, const QString& value) { return Tr(key) + ": " + value; }

}  // namespace

AboutDialog::AboutDialog(QWidget* parent, Updater& updater) : QDialog(parent), lines_(new QVBoxLayout) {
  const OemConfig& oem = Oem();
  setWindowTitle(AboutCaption(oem, langpak::CurrentLanguage()));

  QLabel* title = AddLine(AboutTitle(oem));
  QFont font = title->font();
  font.setPointSizeF(font.pointSizeF() * kTitleScale);
  title->setFont(font);
  copiedLines_ << title->text();
  copiedLines_ << AddLine(Tr("ids_copyrightline", QString(__DATE__).right(4), oem.company))->text();
  lines_->addSpacing(8);
  const QString processor = QSysInfo::buildCpuArchitecture().replace("x86_64", "x64");
  copiedLines_ << AddLine(Labelled("ids_version", processor + ", " + oem.version))->text();
  AddLine(Labelled("ids_compatible", "Linux"));
  copiedLines_ << AddLine(Labelled("ids_built", __DATE__ " " __TIME__))->text();
  if (!oem.telephone.isEmpty() && !oem.email.isEmpty()) {
    AddLine(Labelled("ids_tel", oem.telephone));
    AddLine(Labelled("ids_email", oem.email));
  }
  AddLink();

  QDialogButtonBox* buttons = MakeDialogButtons(*this, QDialogButtonBox::Ok);
  if (updater.IsUpdateReady()) {
    connect(buttons->addButton(Tr("ids_upgrade"), QDialogButtonBox::ActionRole), &QPushButton::clicked, this,
            [this, &updater] { updater.Install() ? accept() : ShowWarning(Tr("ids_upgradefail")); });
  }

  auto* logo = new QLabel;
  logo->setPixmap(Icon(ProductIconName()).pixmap(kLogoSize));
  auto* layout = new QGridLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(20);
  lines_->setSpacing(4);
  layout->addWidget(logo, 0, 0, Qt::AlignTop);
  layout->addLayout(lines_, 0, 1);
  layout->addWidget(buttons, 1, 0, 1, 2);

  new QShortcut(QKeySequence::Copy, this,
                [this] { QGuiApplication::clipboard()->setText(copiedLines_.join('\n') + '\n'); });
}

QLabel* AboutDialog::AddLine(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  lines_->addWidget(label);
  return label;
}

void AboutDialog::AddLink() {
  const OemConfig& oem = Oem();
  if (oem.urlDisplay.isEmpty() || oem.url == kHidden || oem.urlDisplay == kHidden) return;
  copiedLines_ << oem.urlDisplay;
  QLabel* link = AddLine(oem.urlDisplay);
  if (oem.url.isEmpty()) return;
  link->setTextFormat(Qt::RichText);
  link->setText(QString("<a href=\"%1\">%2</a>").arg(oem.url.toHtmlEscaped(), oem.urlDisplay.toHtmlEscaped()));
  link->setOpenExternalLinks(true);
  link->setTextInteractionFlags(Qt::TextBrowserInteraction);
}

}  // namespace skylarq
