#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <clocale>
#include <memory>

#include "viewer/app/features.h"
#include "viewer/app/frame/app_shell.h"
#include "viewer/app/frame/branding.h"
#include "viewer/app/frame/device_watcher.h"
#include "viewer/app/frame/single_instance.h"
#include "viewer/app/frame/updater.h"
#include "viewer/app/hot_keys.h"
#include "viewer/app/quit_signals.h"
#include "viewer/app/splash.h"
#include "viewer/base/app_settings.h"
#include "viewer/base/paths.h"
#include "viewer/base/sdk_library.h"
#include "viewer/base/settings_store.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/ui_style.h"

namespace skylarq {
namespace {

int FailToStart(const QString& message) {
  qCritical().noquote() << message;
  ApplyUIStyle(0);
  ShowError(message);
  return EXIT_FAILURE;
}

/// The files and URLs of the command line. Paths are made absolute, because another instance may open them.
QStringList ParseCommandLine() {
  QCommandLineParser parser;
  parser.setApplicationDescription(Tr("ids_usage"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("files", Tr("ids_usagefiles"), "[files...]");
  parser.process(*qApp);
  QStringList paths = parser.positionalArguments();
  for (QString& path : paths) {
    if (!IsUrl(path)) path = QFileInfo(path).absoluteFilePath();
  }
  return paths;
}

/// The name of a camera library that could not be loaded; empty when all is well.
QString BindLibraries() {
  if (!LoadSdk(Oem().sdkLibrary)) return Oem().sdkLibrary;
  if (!Oem().networkCameras) return {};
  if (!NetCameraLibrary().Load(Oem().netCameraLibrary)) return Oem().netCameraLibrary;

  constexpr unsigned kRtpOverRtsp = 1;
  void (*setPrivateFlags)(unsigned value, unsigned mask) = nullptr;
  if (NetCameraLibrary().BindPrefixed(setPrivateFlags, "PriFlag"))
    setPrivateFlags(Oem().rtpOverRtsp ? kRtpOverRtsp : 0, kRtpOverRtsp);
  return {};
}

/// Tells once of every file that the exit could not write, and so of what this session changed in them being lost.
void TellNotSavedAtExit(const Shell& shell) {
  QStringList notSaved = shell.NotSavedAtExit();
  // With what the closing windows and features set last; a save that failed while running is tried once more.
  if (!SettingsStore::Current().Save()) notSaved.prepend(SettingsStorePath());
  if (notSaved.isEmpty()) return;
  for (QString& path : notSaved) path = QDir::toNativeSeparators(path);
  ShowWarning(Tr("ids_notsavedatexit", notSaved.join('\n')));
}

int RunMainWindow(SingleInstance& instance, const QStringList& paths) {
  Splash splash;
  AppShell shell;
  RegisterFeatures(shell);
  shell.Start();
  shell.Service<Updater>().Check();

  HotKeys hotKeys(shell.Commands());
  DeviceWatcher devices;
  QObject::connect(&devices, &DeviceWatcher::Changed, &shell, &Shell::DevicesChanged);
  QuitSignals quit;
  QObject::connect(&quit, &QuitSignals::Received, shell.MainWindow(), &QWidget::close);
  // Queued: the store saves from a timer, in the middle of whatever the user is doing. Only while the program runs,
  // as the words say: what the exit could not keep is told of once, as it ends.
  auto running = std::make_unique<QObject>();
  const auto settingsNotSaved = [](const QString& file, bool damaged) {
    ShowWarning(Tr(damaged ? "ids_settingsnotsetaside" : "ids_settingsnotsaved", QDir::toNativeSeparators(file)));
  };
  QObject::connect(&SettingsStore::Current(), &SettingsStore::SaveFailed, running.get(), settingsNotSaved,
                   Qt::QueuedConnection);
  if (SettingsStore::Current().KeepsDamagedFile()) {
    QTimer::singleShot(0, shell.MainWindow(), [settingsNotSaved] { settingsNotSaved(SettingsStorePath(), true); });
  }
  const auto settingsSetAside = [](const QString& file, const QString& setAside) {
    ShowWarning(Tr("ids_optionsfilesetaside", QDir::toNativeSeparators(file), QDir::toNativeSeparators(setAside)));
  };
  QObject::connect(&SettingsStore::Current(), &SettingsStore::SetAside, shell.MainWindow(), settingsSetAside,
                   Qt::QueuedConnection);
  if (const QString setAside = SettingsStore::Current().SetAsideAtStart(); !setAside.isEmpty()) {
    QTimer::singleShot(0, shell.MainWindow(),
                       [settingsSetAside, setAside] { settingsSetAside(SettingsStorePath(), setAside); });
  }
  QObject::connect(
      &shell, &Shell::ShuttingDown, qApp, [] { QCoreApplication::exit(); }, Qt::QueuedConnection);

  const auto open = [&shell](const QStringList& files) {
    for (const QString& file : files) shell.OpenPath(file);
  };
  const auto takeOver = [open, window = shell.MainWindow()](const QStringList& files) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    open(files);
  };
  QObject::connect(&instance, &SingleInstance::Received, &shell, takeOver, Qt::QueuedConnection);
  QTimer::singleShot(0, &shell, [&] { open(paths); });
  const int result = QApplication::exec();
  running.reset();  // takes a message still on its way along
  TellNotSavedAtExit(shell);
  return result;
}

int Run() {
  const QString languageFolder = ShippedFolder("langpak");
  langpak::Init(languageFolder, langpak::kAutomatic);

  const QString oemPath = FindExeSiblingFile(".xml");
  const std::optional<OemConfig> oem = ReadOemConfig(oemPath);
  if (!oem) {
    const QString missing = Tr("ids_missing", QFileInfo(oemPath).fileName());
    return FailToStart(QFile::exists(oemPath) ? missing + '\n' + Tr("ids_oemdamaged", oemPath) : missing);
  }
  SetOem(*oem);
  QApplication::setApplicationVersion(Oem().version);
  QApplication::setWindowIcon(Icon(ProductIconName()));

  const QStringList paths = ParseCommandLine();
  SingleInstance instance;
  if (instance.HandOver(paths)) return EXIT_SUCCESS;

  SettingsStore store(SettingsStorePath());
  langpak::Init(languageFolder, settings::kLanguageName.Get());
  if (const QString missing = BindLibraries(); !missing.isEmpty()) return FailToStart(Tr("ids_missing", missing));
  return RunMainWindow(instance, paths);
}

}  // namespace
}  // namespace skylarq

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Qt has just adopted the user's locale, in which C libraries would write "0,5" into files.
  std::setlocale(LC_NUMERIC, "C");
  return skylarq::Run();
}
