/*
 * Connects live video to the shell: the commands and the menu that open, pause and close it, the
 * opener for video files, the chooser of the start page and the sources of cameras. The commands
 * keep no state of their own; they ask the LiveVideo service, or a stored setting, each time they
 * run or are tested for being enabled. News of network cameras arrives by a callback of the SDK
 * and is queued to the shell as a signal.
 */
#include "viewer/live/live_commands.h"

#include <QUrl>

#include "viewer/base/app_settings.h"
#include "viewer/base/bound_library.h"
#include "viewer/base/sdk_library.h"
#include "viewer/libs/kavrel/net_camera.h"
#include "viewer/libs/kavrel/sdk_source.h"
#include "viewer/libs/kavrel/v4l2_source.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/live/camera_cards.h"
#include "viewer/live/video_playback.h"
#include "viewer/view/live_video.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/name_dialog.h"

namespace skylarq {
namespace {

constexpr int kLongestAddress = 2047;

// The bare scheme is a start to type after; the validator below refuses it as it stands.
const Setting<QString> kLastStream{"Settings/LastStream", "rtsp://"};
const Setting<QString> kLastBroadcast{"Broadcast/LastOpened", "udp://239.255.42.42:5004"};

/// Passes the SDK's news of network cameras on to the shell. The SDK cannot be told to stop calling.
class GigeWatcher {
 public:
  // The shell is set before the callback is registered, so that even a call that comes at once
  // finds it.
  explicit GigeWatcher(Shell& shell) {
    SetShell(&shell);
    Sdk().GigeEnable(&OnChange, nullptr);
  }
  // Waits for a callback that is just using the shell; later ones find null and do nothing.
  ~GigeWatcher() { SetShell(nullptr); }

 private:
  static void SetShell(Shell* shell) {
    const std::lock_guard lock(mutex_);
    shell_ = shell;
  }

  // May run on a thread of the SDK. The lock is held while the call is posted, so the shell cannot
  // be withdrawn in between, and the queued connection lets the signal run on the shell's own
  // thread.
  static void OnChange(void*) {
    const std::lock_guard lock(mutex_);
    if (shell_) QMetaObject::invokeMethod(shell_, &Shell::DevicesChanged, Qt::QueuedConnection);
  }

  // Static, because callbacks can still come when the watcher is gone; they must find a valid
  // mutex and a null shell.
  static inline std::mutex mutex_;
  static inline Shell* shell_ = nullptr;
};

// The menu's lines hold copies of the devices, so they stay usable when the list changes while the
// menu is open.
void FillCameraMenu(LiveVideo& live, QMenu& menu) {
  for (const kavrel::DeviceInfo& device : live.Devices()) {
    QAction* line = menu.addAction(Icon(CameraIconName(device)), EscapeMnemonics(device.name), &live,
                                   [&live, device] { live.OpenCamera(device); });
    line->setCheckable(true);
    line->setChecked(device.id == live.CurrentDevice().id);
  }
  // A disabled line says why there is nothing to choose, instead of an empty menu.
  if (menu.isEmpty()) menu.addAction(Tr("ids_nocamera"))->setEnabled(false);
}

// `last` is captured by reference and must outlive the command, which the constants above do. The
// title is copied out first because the command itself is moved into the shell.
void AddAddressCommand(Shell& shell, Command command, const Setting<QString>& last) {
  LiveVideo& live = shell.Service<LiveVideo>();
  command.run = [&shell, &live, &last, title = command.text] {
    const auto isAddress = [](const QString& text) { return text.contains("://") && !text.endsWith("://"); };
    const std::optional<QString> address = AskName(shell.MainWindow(), {.title = PlainText(Tr(title)),
                                                                        .label = Tr("ids_streamaddress"),
                                                                        .name = last.Get(),
                                                                        .maxLength = kLongestAddress,
                                                                        .validator = isAddress});
    if (!address) return;
    // Only the stored address loses its password, while the user name stays; the stream is opened
    // with the full one. The password must therefore be typed again next time.
    last.Set(QUrl(*address).toString(QUrl::RemovePassword));
    live.OpenStream(*address);
  };
  command.enabled = [&live] { return !live.Window(); };
  shell.AddCommand(std::move(command));
}

// The command only flips the setting. The listener passes it on to the running camera, so a change
// made anywhere else arrives there too. Without a session, or with one that has no camera, only
// the setting changes.
void AddRealTimeCommand(Shell& shell, LiveVideo& live) {
  shell.AddCommand({.id = "video.realtime",
                    .text = "ids_cmdrealtime",
                    .run = [] { settings::kRealTime.Set(!settings::kRealTime.Get()); },
                    .checked = [] { return settings::kRealTime.Get(); }});
  settings::kRealTime.OnChange(&live, [&live] {
    if (live.Session() && live.Session()->Camera()) live.Session()->Camera()->put_RealTime(settings::kRealTime.Get());
  });
}

}  // namespace

void RegisterLiveVideo(Shell& shell) {
  LiveVideo& live = shell.Service<LiveVideo>();
  shell.AddCommand(
      {.id = "camera.open", .text = "ids_cmdopencamera", .icon = "camera", .populate = [&live](QMenu& menu) {
         FillCameraMenu(live, menu);
       }});
  shell.AddCommand({.id = "camera.close",
                    .text = "ids_cmdclosecamera",
                    .icon = "stop",
                    .run = [&live] { live.Close(); },
                    .enabled = [&live] { return live.Window() != nullptr; }});
  // Run uses the session without a test and leans on `enabled`, which demands one. A paused
  // session counts as enabled as well, or it could not be resumed.
  shell.AddCommand(
      {.id = "video.pause",
       .text = "ids_cmdpause",
       .icon = "pause",
       .shortcut = "Pause; Ctrl+Space",
       .run = [&live] { TogglePause(*live.Session()); },
       // A pause would leave a hole in whatever is being captured.
       .enabled = [&live] { return live.Session() && (live.Session()->IsIdle() || live.Session()->IsPaused()); },
       .checked = [&live] { return live.Session() && live.Session()->IsPaused(); }});
  AddRealTimeCommand(shell, live);

  AddAddressCommand(
      shell, {.id = "file.openstream", .text = "ids_cmdopenstream", .icon = "globe", .shortcut = "Ctrl+Alt+Shift+U"},
      kLastStream);
  AddAddressCommand(shell, {.id = "file.openbroadcast", .text = "ids_cmdopenbroadcast", .icon = "broadcast"},
                    kLastBroadcast);
  shell.AddOpener({.filters = {VideoFileFilter()},
                   .dialog = Opener::Dialog::Video,
                   .available = [&live] { return !live.Window(); },
                   .open = [&live](const OpenRequest& request) { live.OpenVideoFile(request.file); }});

  // Only a source with a player, such as a file, can be moved through, so live cameras get no bar.
  QObject::connect(&live, &LiveVideo::Started, &live, [&live](LiveSession* session) {
    if (session->Source().Player()) AddPlaybackBar(*live.Window());
  });
  // The widget is made without a parent, so the caller of the hook has to take it over.
  shell.Hooks().createCameraChooser = [&live] { return new CameraCards(live); };
}

FileFilter VideoFileFilter() {
  return {Tr("ids_videofiles"),
          {"*.wmv", "*.asf", "*.avi", "*.mp4", "*.m4v", "*.3gp", "*.3g2", "*.3gp2", "*.3gpp", "*.mov", "*.mkv", "*.flv",
           "*.rm", "*.rmvb", "*.264", "*.h264", "*.265", "*.h265"}};
}

// The provider of the SDK is added unconditionally, the others only where the edition or a library
// offers them.
void RegisterCameraProviders(Shell& shell) {
  LiveVideo& live = shell.Service<LiveVideo>();
  live.AddProvider(kavrel::SdkProvider());
  if (Oem().uvc) live.AddProvider(kavrel::V4l2Provider());
  if (const auto network = kavrel::NetCameraProvider(NetCameraLibrary())) live.AddProvider(*network);
  // GigeEnable is tested because the GigeWatcher constructor calls it straight away. The service
  // is asked for just to have it created; its result is not needed.
  if (Oem().gige && Sdk().GigeEnable) shell.Service<GigeWatcher>();
}

}  // namespace skylarq
