#include "viewer/camera/pane_menu.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <array>
#include <cstring>

#include "common/file_io.h"
#include "include/orvex/options.h"
#include "viewer/base/fixed_number.h"
#include "viewer/base/oem_config.h"
#include "viewer/base/paths.h"
#include "viewer/base/sdk_library.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"

namespace skylarq::camera {
namespace {

constexpr int kMaxCameraName = 64;
constexpr int kNameBuffer = 256;
constexpr std::array kTestPatterns{std::pair{0, "ids_none"}, std::pair{3, "ids_patterndiagonal"},
                                   std::pair{5, "ids_patternvertical"}, std::pair{7, "ids_patternhorizontal"},
                                   std::pair{9, "ids_patternchromatic"}};

void WriteTemperatureLog(QWidget* parent, const std::vector<TemperatureSample>& samples) {
  const QString path = ChooseFileToSave(parent, Tr("ids_extemp"), {Tr("ids_csvfiles"), {"*.csv"}});
  if (path.isEmpty()) return;
  const QByteArray csv = TemperatureCsv(samples);
  const orvex::ByteSpan bytes(reinterpret_cast<const uint8_t*>(csv.constData()), static_cast<size_t>(csv.size()));
  // Said when it fails: a log that seems saved and is not is lost for good.
  if (const std::error_code error = orvex::WriteFileAtomically(ToStdPath(path), bytes)) {
    ShowWarning(Tr("ids_savefailed", QDir::toNativeSeparators(path)));
  }
}

void ExportConfiguration(QWidget* parent, orvex::ICam& camera) {
  const QString path = ChooseFileToSave(parent, Tr("ids_exsf"), {Tr("ids_inifiles"), {"*.ini", "*.json"}});
  if (path.isEmpty()) return;
  if (camera.export_Cfg(QFile::encodeName(path).constData()) < 0) {
    ShowWarning(Tr("ids_savefailed", QDir::toNativeSeparators(path)));
  }
}

void ExportToEeprom(QWidget* parent, orvex::ICam& camera, bool askAddress) {
  QByteArray destination = "*";
  if (askAddress) {
    // A refused address is asked for again, with what the user typed.
    QString typed = QStringLiteral("0x0");
    std::optional<uint32_t> address;
    while (!address) {
      bool ok = false;
      typed = QInputDialog::getText(parent, Tr("ids_exsa"), Tr("ids_addresslabel"), QLineEdit::Normal, typed, &ok);
      if (!ok) return;
      address = ParseAddress(typed);
      if (!address) ShowWarning(Tr("ids_inputv"));
    }
    destination = QString::asprintf("0x%08x", *address).toLatin1();
  }
  if (const HRESULT result = camera.export_Cfg(destination.constData()); result < 0) {
    ShowErrorMessageWithText(result, Tr("ids_dfcexportfail"));
  }
}

void Rename(QWidget* parent, orvex::ICam& camera, CameraPane& pane) {
  std::array<char, kNameBuffer> buffer{};
  if (camera.query_Name("name", buffer.data(), static_cast<int>(buffer.size())) < 0) buffer.fill(0);
  const QString current =
      QString::fromUtf8(buffer.data(), static_cast<qsizetype>(strnlen(buffer.data(), buffer.size())));
  const std::optional<QString> name =
      AskName(parent, {.name = current, .maxLength = kMaxCameraName, .validator = &IsValidCameraName});
  if (!name) return;
  const QByteArray text = name->toUtf8();
  if (const HRESULT result = camera.set_Name("name", text.constData(), static_cast<int>(text.size() + 1)); result < 0) {
    return ShowSystemErrorMessage(result);
  }
  pane.CamerasRenamed();
}

/// The network address of a GigE camera, written only when the user changed it.
void EditNetworkAddress(QWidget* parent, const QByteArray& id) {
  const SdkLibrary& sdk = Sdk();
  if (!sdk.GigeReadId || !sdk.GigeWriteId) return;
  OrvexGigeIpRecord record{};
  if (const HRESULT result = sdk.GigeReadId(id.constData(), "ip", sizeof record, &record); result < 0) {
    return ShowSystemErrorMessage(result);
  }
  const OrvexGigeIpRecord before = record;

  QDialog dialog(parent);
  dialog.setWindowTitle(Tr("ids_ipaddress"));
  auto* form = new QFormLayout(&dialog);
  auto* automatic = new QRadioButton(Tr("ids_ipautomatic"));
  auto* manual = new QRadioButton(Tr("ids_ipmanual"));
  (record.mode == ORVEX_IPMODE_MANUAL ? manual : automatic)->setChecked(true);
  auto* address = new QLineEdit(record.address ? Ipv4Text(record.address) : QString());
  auto* mask = new QLineEdit(record.mask ? Ipv4Text(record.mask) : QString());
  form->addRow(automatic);
  form->addRow(manual);
  form->addRow(Tr("ids_ipaddresslabel"), address);
  form->addRow(Tr("ids_ipmasklabel"), mask);
  form->addRow(MakeDialogButtons(dialog));
  // The dialog stays open on a refusal, so OK is checked before it closes.
  QObject::disconnect(dialog.findChild<QDialogButtonBox*>(), &QDialogButtonBox::accepted, &dialog, nullptr);
  QObject::connect(dialog.findChild<QDialogButtonBox*>(), &QDialogButtonBox::accepted, &dialog, [&] {
    const std::optional<uint32_t> ip = ParseIpv4(address->text());
    if (!ip || *ip == 0) {
      address->setFocus();
      return ShowInformation(Tr("ids_inputv"));
    }
    const std::optional<uint32_t> subnet = ParseIpv4(mask->text());
    if (!subnet) {
      mask->setFocus();
      return ShowInformation(Tr("ids_inputv"));
    }
    record.mode = manual->isChecked() ? ORVEX_IPMODE_MANUAL : ORVEX_IPMODE_LINK_LOCAL;
    record.address = *ip;
    if (*subnet) record.mask = *subnet;
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return;
  if (std::memcmp(&before, &record, sizeof record) == 0) return;
  if (const HRESULT result = sdk.GigeWriteId(id.constData(), "ip", sizeof record, &record); result < 0) {
    return ShowSystemErrorMessage(result);
  }
  ShowInformation(Tr("ids_updategige"));
}

}  // namespace

std::optional<uint32_t> ParseIpv4(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return 0;
  const QStringList parts = trimmed.split(u'.');
  if (parts.size() != 4) return std::nullopt;
  uint32_t address = 0;
  for (const QString& part : parts) {
    bool ok = false;
    const uint value = part.toUInt(&ok);
    if (!ok || value > 255) return std::nullopt;
    address = address << 8 | value;
  }
  return address;
}

QString Ipv4Text(uint32_t address) {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(address >> 24)
      .arg(address >> 16 & 0xFF)
      .arg(address >> 8 & 0xFF)
      .arg(address & 0xFF);
}

QByteArray TemperatureCsv(const std::vector<TemperatureSample>& samples) {
  QByteArray csv;
  for (const TemperatureSample& sample : samples) {
    const QDate date = sample.time.date();
    const QTime time = sample.time.time();
    csv += (QString::asprintf("\"%04d%02d%02dT%02d:%02d:%02d\", ", date.year(), date.month(), date.day(), time.hour(),
                              time.minute(), time.second()) +
            FixedNumber(sample.tenths / 10.0, 1) + '\n')
               .toUtf8();
  }
  return csv;
}

std::optional<uint32_t> ParseAddress(const QString& text) {
  const QString trimmed = text.trimmed();
  const bool hex = trimmed.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive);
  const QString digits = hex ? trimmed.mid(2) : trimmed;
  // Only digits may follow the prefix: Qt's own reading of base 16 would take a second "0x", a sign or spaces.
  const auto isDigit = [hex](QChar c) {
    return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
  };
  if (digits.isEmpty() || !std::ranges::all_of(digits, isDigit)) return std::nullopt;
  bool ok = false;
  const qulonglong value = digits.toULongLong(&ok, hex ? 16 : 10);
  if (!ok || value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

bool IsValidCameraName(const QString& name) {
  return !name.trimmed().isEmpty() &&
         std::ranges::none_of(name, [](QChar c) { return QStringView(u"<>:\"/\\|?*").contains(c); });
}

void AddPaneCommands(QMenu& menu, CameraPane& pane, const std::vector<TemperatureSample>& temperatures) {
  QMenu* camera = menu.addMenu(Tr("ids_panecamera"));
  if (orvex::ICam* sdk = pane.SdkCamera()) {
    const OrvexModelDescriptor* model = sdk->query_Model();
    const uint64_t flags = model ? model->flags : 0;
    camera->addAction(Tr("ids_exsf"), &pane, [&pane, sdk] { ExportConfiguration(&pane, *sdk); });
    QMenu* eeprom = camera->addMenu(Tr("ids_exse"));
    const bool hasSpace = sdk->read_DeviceData() > 0;
    eeprom->addAction(Tr("ids_exs0"), &pane, [&pane, sdk] { ExportToEeprom(&pane, *sdk, false); })
        ->setEnabled(hasSpace);
    eeprom->addAction(Tr("ids_exsa"), &pane, [&pane, sdk] { ExportToEeprom(&pane, *sdk, true); })->setEnabled(hasSpace);
    // A name of the user's own is shown by network and frame-grabber cameras, and by every camera when the list of
    // cameras goes by name.
    if ((flags & (ORVEX_FLAGS_NETWORK | ORVEX_FLAGS_GRABBER)) || Oem().enumerateByName) {
      camera->addSeparator();
      camera->addAction(Tr("ids_renamecamera"), &pane, [&pane, sdk] { Rename(&pane, *sdk, pane); });
    }
    if (flags & ORVEX_FLAGS_NETWORK) {
      camera->addAction(Tr("ids_ipaddressmenu"), &pane,
                        [&pane, id = pane.DeviceId().toUtf8()] { EditNetworkAddress(&pane, id); });
    }
    if (flags & ORVEX_FLAG_TEMPERATURE) {
      camera->addSeparator();
      camera->addAction(Tr("ids_extemp"), &pane, [&pane, &temperatures] { WriteTemperatureLog(&pane, temperatures); })
          ->setEnabled(!temperatures.empty());
    }
    if (int pattern = 0; sdk->get_Option(ORVEX_OPTION_TEST_PATTERN, &pattern) >= 0) {
      camera->addSeparator();
      QMenu* patterns = camera->addMenu(Tr("ids_testpattern"));
      for (const auto& [value, key] : kTestPatterns) {
        QAction* action = patterns->addAction(Tr(key), &pane, [sdk, value] {
          if (const HRESULT result = sdk->put_Option(ORVEX_OPTION_TEST_PATTERN, value); result < 0) {
            ShowSystemErrorMessage(result);
          }
        });
        action->setCheckable(true);
        action->setChecked(value == pattern);
      }
    }
  }
  // Other cameras have no commands of their own here; the menu still shows where they would be.
  camera->setEnabled(!camera->isEmpty());
  menu.addSeparator();
  menu.addAction(Tr("ids_collapseall"), &pane, [&pane] { pane.SetAllCollapsed(true); });
  menu.addAction(Tr("ids_expandall"), &pane, [&pane] { pane.SetAllCollapsed(false); });
}

}  // namespace skylarq::camera
