/*
 * Turns paths, URLs, and pasted or dropped data into document windows. OpenPathInWindow first
 * looks for a window that has the path already; otherwise it goes on to OpenFile, for a URL by way
 * of OpenUrl and a temporary file. The opener is chosen by matching the file's name against the
 * openers' filters. Pasted and dropped data goes through OpenLater, which picks a snapshot, a
 * picture or a list of paths, while CanOpen applies the same tests beforehand. AddOpenCommands
 * ties all this to the menus and shortcuts.
 */
#include "viewer/app/frame/file_opening.h"
#include "viewer/view/edit_target.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include "viewer/app/frame/download.h"
#include "viewer/app/frame/recent_files.h"
#include "viewer/base/image_convert.h"
#include "viewer/base/paths.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq {
namespace {

constexpr int kMaxUrlLength = 2048;
constexpr int kRecentLabelWidth = 420;

// An opener without the callback counts as available.
bool IsAvailable(const Opener& opener) { return !opener.available || opener.available(); }

bool Offers(const Opener& opener, Opener::Dialog dialog) {
  return opener.dialog == dialog || opener.dialog == Opener::Dialog::Both;
}

// Returns the first match in the shell's order, so where two openers share a pattern, the earlier
// one gets the file. Null when no pattern fits.
const Opener* OpenerByName(const Shell& shell, const QString& path) {
  for (const Opener& opener : shell.Openers()) {
    for (const FileFilter& filter : opener.filters) {
      if (MatchesPattern(path, filter.patterns)) return &opener;
    }
  }
  return nullptr;
}

// Matches and opens by `request.file`, but names `request.origin` in messages, so after a download
// the user reads the URL and not the temporary path.
void OpenFile(const Shell& shell, const OpenRequest& request) {
  const Opener* opener = OpenerByName(shell, request.file);
  // An opener that takes unknown files gets its turn only when no filter matched. It never
  // displaces one that knows the type.
  if (const auto fallback = std::ranges::find_if(shell.Openers(), &Opener::takesUnknown);
      !opener && fallback != shell.Openers().end()) {
    opener = &*fallback;
  }
  if (!opener) return ShowInformation(Tr("ids_errfiletype") + '\n' + request.origin);
  if (!IsAvailable(*opener)) return ShowInformation(Tr("ids_errliveopen") + '\n' + request.origin);
  opener->open(request);
}

/// The openers read files, so the download becomes one in this run's private folder.
QString SaveDownload(const QString& url, const QByteArray& data) {
  const QString stem = MakeTempFilePath();
  QFile file(stem + '.' + StripRefusedCharacters(QFileInfo(QUrl(url).fileName()).suffix()));
  // Flushing makes a full disk show up here as a failure, rather than later as a truncated file in
  // an opener.
  const bool saved =
      !stem.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
  return saved ? file.fileName() : QString();
}

void OpenUrl(Shell& shell, const QString& url) {
  Download download;
  QString file;
  // The job writes `download` and `file` by reference, so they are read only after the call has
  // returned. An incomplete run ends without a message.
  const bool completed = RunWithProgress(shell.MainWindow(), Tr("ids_downloading", url), [&](JobControl& progress) {
    download = DownloadUrl(url, progress);
    if (download.error.isEmpty()) file = SaveDownload(url, download.data);
  });
  if (!completed) return;
  if (!download.error.isEmpty()) return ShowWarning(download.error + '\n' + url);
  if (file.isEmpty()) return ShowWarning(Tr("ids_errtempfile"));
  OpenFile(shell, {file, url});
}

// Asks OpenerByName alone, without the fallback for unknown types, so a file of a foreign type is
// not offered for dropping or pasting. Folders and types whose opener is unavailable are left out
// too.
QStringList OpenablePaths(const Shell& shell, const QMimeData& data) {
  QStringList paths;
  for (const QUrl& url : data.urls()) {
    // The path part alone is matched, so a query behind the file name does not hide its suffix.
    const Opener* opener = OpenerByName(shell, url.path());
    if (!opener || !IsAvailable(*opener) || QFileInfo(url.toLocalFile()).isDir()) continue;
    paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
  }
  return paths;
}

void OpenPicture(Shell& shell, const QImage& picture, const QByteArray& annotations) {
  SharedImage image = Share(FromQImage(picture));
  if (!image) return ShowWarning(Tr("ids_errpicture"));
  // The picture comes without a calibration, and its annotations are read for it as it opens.
  Annotations read = shell.Service<AnnotationCodecs>().DecodeAll(annotations, {.imageSize = image->Size()});
  // `image` is moved from here, so its size had to be read for the annotations before.
  shell.OpenImageWindow({.image = std::move(image), .annotations = std::move(read), .unsaved = true});
}

/// The types of one open command, then all of them together, then all files.
QList<FileFilter> FiltersFor(const Shell& shell, Opener::Dialog dialog) {
  QList<FileFilter> filters;
  FileFilter all{Tr(dialog == Opener::Dialog::Video ? "ids_videofiles" : "ids_allsupported")};
  for (const Opener& opener : shell.Openers()) {
    if (!Offers(opener, dialog)) continue;
    filters << opener.filters;
    for (const FileFilter& filter : opener.filters) all.patterns << filter.patterns;
  }
  // The video dialog shows only the combined entry. Its patterns were collected in the loop, so
  // clearing the single types loses none of them.
  if (dialog == Opener::Dialog::Video) filters.clear();
  return filters << all << AllFilesFilter();
}

void ChooseAndOpenImages(Shell& shell) {
  const QList<FileFilter> filters = FiltersFor(shell, Opener::Dialog::Image);
  // FiltersFor ends with the combined entry and then all files. With five single types the list
  // has seven entries, and index 5 is preselected.
  const int allSupported = static_cast<int>(filters.size()) - 2;
  // A hook, when set, replaces the standard file dialog and gets the same filters and
  // preselection.
  const auto& choose = shell.Hooks().chooseImageFiles;
  const QStringList paths = choose ? choose(filters, allSupported)
                                   : ChooseFilesToOpen(shell.MainWindow(), Tr("ids_open"), filters, allSupported);
  for (const QString& path : paths) shell.OpenPath(path);
}

void AskAndOpenUrl(Shell& shell) {
  const QString copied = QGuiApplication::clipboard()->text().trimmed();
  const std::optional<QString> url =
      AskName(shell.MainWindow(),
              {.title = PlainText(Tr("ids_cmdopenurl")),
               .label = Tr("ids_addresscolon"),
               .name = IsUrl(copied) ? copied : "https://",
               .maxLength = kMaxUrlLength,
               .validator = [](const QString& text) { return IsUrl(text) && !QUrl(text).host().isEmpty(); }});
  if (url) shell.OpenPath(*url);
}

void FillRecentMenu(Shell& shell, QMenu& menu) {
  for (const QString& path : recent_files::List()) {
    // Shortened first and escaped afterwards: the other way round, the cut could split a doubled
    // ampersand and leave a stray mnemonic.
    const QString label = EscapeMnemonics(menu.fontMetrics().elidedText(path, Qt::ElideMiddle, kRecentLabelWidth));
    // Numbered by the actions already in the menu, so it must come in empty for the list to start
    // at 1. Entries 1 to 9 get their digit as mnemonic; from 10 on the first digit would clash
    // with entry 1.
    const qsizetype number = menu.actions().size() + 1;
    menu.addAction((number < 10 ? "&" : "") + QString::number(number) + "  " + label, &shell,
                   [&shell, path] { shell.OpenPath(path); });
  }
  menu.addSeparator();
  menu.addAction(Tr("ids_cmdclearrecent"), recent_files::Clear);
}

/// Asking the clipboard is a round trip to its owner, far too slow for a rule that is polled.
class ClipboardState : public QObject {
 public:
  // Keeps the answer of CanOpen and renews it when the clipboard changes and once the shell has
  // started. Until the first of these, `canPaste` is false.
  explicit ClipboardState(Shell& shell) {
    const auto refresh = [this, &shell] {
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      canPaste = data && CanOpen(shell, *data);
    };
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, refresh);
    connect(&shell, &Shell::Started, this, refresh);
  }

  bool canPaste = false;
};

}  // namespace

void OpenPathInWindow(Shell& shell, const QString& path) {
  if (path.isEmpty()) return;
  if (QUrl(path).isLocalFile()) return OpenPathInWindow(shell, QUrl(path).toLocalFile());
  // canonicalFilePath() is empty for a file that does not exist, which is how a missing file is
  // noticed. URLs are kept as they are.
  const QString resolved = IsUrl(path) ? path : QFileInfo(path).canonicalFilePath();
  if (resolved.isEmpty()) {
    recent_files::Remove(path);
    return ShowInformation(Tr("ids_filenofound") + '\n' + path);
  }
  for (DocumentWindow* window : shell.Windows()) {
    const DocumentPtr& document = window->Document();
    if (!document || document->Path().isEmpty()) continue;
    // The plain comparison serves URLs, which have no canonical file path; the second one finds a
    // file that was opened through a link.
    if (document->Path() == resolved || QFileInfo(document->Path()).canonicalFilePath() == resolved) {
      return shell.ActivateWindow(*window);
    }
  }
  if (IsUrl(resolved)) return OpenUrl(shell, resolved);
  OpenFile(shell, {resolved, resolved});
}

// Has to accept just what OpenLater can handle, or a drop would be welcomed and then do nothing.
bool CanOpen(const Shell& shell, const QMimeData& data) {
  return data.hasImage() || data.hasFormat(kLiveSnapshotFormat) || !OpenablePaths(shell, data).isEmpty();
}

void OpenLater(Shell& shell, const QMimeData& data) {
  // With the shell as context, the step is dropped if the shell is gone by then. Steps must hold
  // copies of what they need, since the mime data may not outlive the drop.
  const auto later = [&shell](auto step) { QTimer::singleShot(0, &shell, std::move(step)); };
  if (data.hasFormat(kLiveSnapshotFormat)) return later([&shell] { shell.Commands().Run("capture.snap"); });

  // A browser offers a picture together with its address; the picture saves a download.
  const QStringList paths = OpenablePaths(shell, data);
  // A picture with a web address opens as the picture, but a picture that comes with a local file
  // opens the file, which keeps its path.
  if (data.hasImage() && (paths.isEmpty() || IsUrl(paths.front()))) {
    return later([&shell, picture = qvariant_cast<QImage>(data.imageData()),
                  annotations = data.data(kAnnotationsMimeType)] { OpenPicture(shell, picture, annotations); });
  }
  later([&shell, paths] {
    for (const QString& path : paths) shell.OpenPath(path);
  });
}

void AddOpenCommands(Shell& shell) {
  // Open commands exist only for the kinds of dialog some opener offers. Opening a URL depends on
  // an image opener, too.
  const auto hasOpener = [&shell](Opener::Dialog dialog) {
    return std::ranges::any_of(shell.Openers(), [dialog](const Opener& opener) { return Offers(opener, dialog); });
  };
  if (hasOpener(Opener::Dialog::Image)) {
    shell.AddCommand({.id = "file.open", .text = "ids_cmdopen", .icon = "open", .shortcut = "Ctrl+O", .run = [&shell] {
                        ChooseAndOpenImages(shell);
                      }});
    shell.AddCommand(
        {.id = "file.openurl", .text = "ids_cmdopenurl", .icon = "globe", .run = [&shell] { AskAndOpenUrl(shell); }});
  }
  if (hasOpener(Opener::Dialog::Video)) {
    const auto open = [&shell] {
      const QString title = PlainText(Tr("ids_cmdopenvideo"));
      shell.OpenPath(ChooseFileToOpen(shell.MainWindow(), title, FiltersFor(shell, Opener::Dialog::Video)));
    };
    shell.AddCommand({.id = "file.openvideo",
                      .text = "ids_cmdopenvideo",
                      .icon = "video",
                      .shortcut = "Ctrl+Shift+O",
                      .run = open,
                      .enabled = [&shell] { return !shell.LiveWindow(); }});
  }
  shell.AddCommand({.id = "file.recent",
                    .text = "ids_cmdrecent",
                    .icon = "recent",
                    .enabled = [] { return !recent_files::List().isEmpty(); },
                    .populate = [&shell](QMenu& menu) { FillRecentMenu(shell, menu); }});

  // A window that takes what is pasted, such as the browser its files, comes first.
  const auto paste = [&shell] {
    // The same target lookup decides here, in `enabled` and in `label`, so the menu text and state
    // match what the shortcut will do.
    if (EditTarget* target = ActiveEditTarget(shell, EditTarget::Edit::Paste))
      return target->RunEdit(EditTarget::Edit::Paste);
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) OpenLater(shell, *data);
  };
  shell.AddCommand({.id = "edit.pasteasnew",
                    .text = "ids_cmdpasteasnew",
                    .icon = "paste",
                    .shortcut = "Ctrl+V",
                    .run = paste,
                    .enabled =
                        [&shell, &clipboard = shell.Service<ClipboardState>()] {
                          const EditTarget* target = ActiveEditTarget(shell, EditTarget::Edit::Paste);
                          return target ? target->CanEdit(EditTarget::Edit::Paste) : clipboard.canPaste;
                        },
                    .label =
                        [&shell] {
                          return Tr(ActiveEditTarget(shell, EditTarget::Edit::Paste) ? "ids_cmdpaste"
                                                                                     : "ids_cmdpasteasnew");
                        }});
}

}  // namespace skylarq
