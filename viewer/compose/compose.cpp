#include "viewer/compose/compose.h"

#include <optional>

#include "viewer/base/settings.h"
#include "viewer/compose/composite_dialog.h"
#include "viewer/compose/composite_windows.h"
#include "viewer/compose/dye_dialogs.h"
#include "viewer/compose/dye_list_dialog.h"
#include "viewer/compose/dyeing.h"
#include "viewer/compose/file_jobs.h"
#include "viewer/compose/focus_stacking.h"
#include "viewer/compose/hdr.h"
#include "viewer/compose/live_composition.h"
#include "viewer/compose/live_settings.h"
#include "viewer/compose/mosaic.h"
#include "viewer/compose/picture_choice.h"
#include "viewer/compose/stitching.h"
#include "viewer/compose/surface_plot.h"
#include "viewer/compose/video_stacking.h"
#include "viewer/document/image_document.h"
#include "viewer/document/live_session.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/document_window.h"
#include "viewer/view/live_video.h"
#include "viewer/view/misc_options.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

inline const Setting<int> kDyeColour{"Settings/DyeColor", 255};
inline const Setting<QString> kDyeName{"Settings/DyeName"};
// The relief reads pixels of three bytes alone.
constexpr int kReliefBits = 24;

std::optional<DyeChoice> AskForDye(Shell& shell) {
  std::optional<DyeChoice> choice = SelectDyeColour(
      shell.MainWindow(), {.colour = static_cast<DyeColour>(kDyeColour.Get()) & kWhiteDye, .dyeName = kDyeName.Get()});
  if (choice) {
    kDyeColour.Set(static_cast<int>(choice->colour));
    kDyeName.Set(choice->dyeName);
  }
  return choice;
}

/// A live composite tints the video itself, in the colour of the channel it waits for.
bool LiveCompositeOpen(Shell& shell) {
  const auto* dialog = dynamic_cast<const CompositeDialog*>(shell.Service<CompositeWindows>().Dialog());
  return dialog && dialog->Session().Live();
}

/// A still whose picture is a channel of the open composite keeps it as the composite shows it.
bool CanDyeStill(Shell& shell, const ImageDocument& document) {
  return document.HasImage() && document.CanEditEndingCount() && CanDye(*document.Image()) &&
         !shell.Service<CompositeWindows>().IsMarked(document);
}

void Dye(Shell& shell) {
  if (LiveWindowInFront(shell)) {
    LiveDyeTint& tint = shell.Service<LiveDyeTint>();
    if (tint.On()) return tint.Stop();
    if (LiveCompositeOpen(shell)) return;
    LiveSession* const session = shell.Service<LiveVideo>().Session();
    if (!session) return;
    if (const std::optional<DyeChoice> choice = AskForDye(shell)) tint.Start(*session, choice->colour);
    return;
  }
  DocumentWindow* const window = shell.ActiveWindow();
  if (!IsStillWindow(window)) return;
  const DocumentPtr document = window->Document();
  // Dyeing tints what the window shows, so a count's rendering too; the new pixels end the count.
  if (!CanDyeStill(shell, *document)) return;
  const std::optional<DyeChoice> choice = AskForDye(shell);
  // The window may have closed, changed its picture or joined a composite while the dialog was open.
  if (!choice || !document->HasImage() || !CanDyeStill(shell, *document)) return;
  // The copy of a large picture may not fit; the picture and its count then stay as they were.
  ImageDib dyed = DyedCopy(*document->Image(), choice->colour);
  if (dyed.IsNull()) return ShowError(Tr("ids_memory"));
  document->ReplaceImage(Share(std::move(dyed)), DyeingLabel(choice->colour));
}

bool CanDyeActive(Shell& shell) {
  if (LiveWindowInFront(shell)) {
    if (shell.Service<LiveDyeTint>().On()) return true;
    return !LiveCompositeOpen(shell) && shell.Service<LiveVideo>().Session() != nullptr;
  }
  DocumentWindow* const window = shell.ActiveWindow();
  return IsStillWindow(window) && CanDyeStill(shell, *window->Document());
}

/// The still windows whose images a composite can take, in the order of the windows.
std::vector<DocumentPtr> CompositeCandidates(Shell& shell) {
  std::vector<DocumentPtr> documents;
  for (DocumentWindow* window : shell.Windows()) {
    if (IsStillWindow(window) && window->Document()->HasImage()) documents.push_back(window->Document());
  }
  return documents;
}

bool SameSize(const ImageDib& a, const ImageDib& b) { return a.Width() == b.Width() && a.Height() == b.Height(); }

/// Whether a composite can take this still's picture first.
bool CanLead(Shell& shell, const ImageDocument& document) {
  return document.HasImage() && !document.IsComposing() && IsGreyOrRgbImage(*document.Image()) &&
         !shell.Service<CompositeWindows>().IsMarked(document);
}

/// The image the sources must match: the active still's, or the first still's when another kind of window is active.
/// A running live composition's window in front leads none.
SharedImage CompositeReference(Shell& shell) {
  DocumentWindow* const window = shell.ActiveWindow();
  if (window && window->Document() && IsStillKind(window->Document()->Kind())) {
    return CanLead(shell, *window->Document()) ? window->Document()->Image() : nullptr;
  }
  const std::vector<DocumentPtr> candidates = CompositeCandidates(shell);
  if (candidates.empty()) return nullptr;
  const SharedImage& first = candidates.front()->Image();
  const bool uniform = std::ranges::all_of(candidates, [&](const DocumentPtr& document) {
    return SameSize(*document->Image(), *first) && IsGreyOrRgbImage(*document->Image());
  });
  return uniform ? first : nullptr;
}

/// The size of the live video that a live composite takes its channels from, before its first frame too: frames of
/// any other size pass it by. None without a running source, or while the source does not know its size.
std::optional<QSize> LiveCompositeSize(Shell& shell) {
  const LiveSession* const session = shell.Service<LiveVideo>().Session();
  if (!session) return std::nullopt;
  const QSize size = session->Geometry().FrameSize();
  return size.isEmpty() ? std::nullopt : std::optional(size);
}

bool CanCompose(Shell& shell) {
  CompositeWindows& windows = shell.Service<CompositeWindows>();
  if (windows.Dialog()) return false;
  if (LiveWindowInFront(shell)) return LiveCompositeSize(shell).has_value();
  return CompositeReference(shell) != nullptr;
}

void OpenLiveComposite(Shell& shell) {
  const std::optional<QSize> size = LiveCompositeSize(shell);
  if (!size) return;
  // The composite tints the video itself, in the colour of the channel it waits for.
  shell.Service<LiveDyeTint>().Stop();
  auto* const dialog = new CompositeDialog(shell, CompositeSession::ForLive(size->width(), size->height()),
                                           shell.Service<LiveVideo>().Session(), shell.MainWindow());
  shell.Service<CompositeWindows>().SetDialog(dialog);
  dialog->show();
}

/// How a composite's sources are named. The image window's command names a picture by its file, so one without a
/// file takes no part; picked tiles name it by its window, so every picture takes part.
enum class SourceName { File, Window };

/// Opens the composite over those of these pictures that it can take and that are of the first one's size, in this
/// order.
void ComposeDocuments(Shell& shell, const QList<DocumentPtr>& documents, SourceName naming) {
  CompositeWindows& windows = shell.Service<CompositeWindows>();
  if (windows.Dialog()) return;
  if (documents.size() == 1 && !IsStillKind(documents.front()->Kind())) return OpenLiveComposite(shell);
  const auto takes = [](const DocumentPtr& document) {
    return document->Image() && !document->IsComposing() && IsGreyOrRgbImage(*document->Image());
  };
  const auto nameOf = [naming](const DocumentPtr& document) {
    return naming == SourceName::Window && document->Path().isEmpty() ? document->Title() : document->Path();
  };
  // The size is that of the first picture with a name: one without takes no part, and so sets nothing.
  const auto first =
      std::ranges::find_if(documents, [&](const DocumentPtr& d) { return takes(d) && !nameOf(d).isEmpty(); });
  const auto lead = first != documents.end() ? first : std::ranges::find_if(documents, takes);
  if (lead == documents.end()) return;
  const SharedImage reference = (*lead)->Image();
  std::vector<CompositeSource> sources;
  for (const DocumentPtr& document : documents) {
    if (!takes(document)) continue;
    const SharedImage& image = document->Image();
    if (!SameSize(*image, *reference)) continue;
    // An image without a name is marked with the others but takes no part.
    windows.Mark(document);
    sources.push_back({.path = nameOf(document), .image = image, .resolution = document->Resolution()});
  }
  if (sources.empty()) return;
  auto* const dialog = new CompositeDialog(shell, CompositeSession::FromImages(sources), nullptr, shell.MainWindow());
  windows.SetDialog(dialog);
  dialog->show();
}

void OpenComposite(Shell& shell) {
  if (shell.Service<CompositeWindows>().Dialog()) return;
  if (LiveWindowInFront(shell)) return OpenLiveComposite(shell);
  const SharedImage reference = CompositeReference(shell);
  if (!reference) return;
  QList<DocumentPtr> documents;
  for (const DocumentPtr& document : CompositeCandidates(shell)) {
    if (SameSize(*document->Image(), *reference)) documents << document;
  }
  ComposeDocuments(shell, documents, SourceName::File);
}

/// The picture of the active still, when the relief can show it.
SharedImage SurfaceImage(Shell& shell) {
  DocumentWindow* const window = shell.ActiveWindow();
  if (!IsStillWindow(window) || !window->Document()->HasImage()) return nullptr;
  const SharedImage& image = window->Document()->Image();
  return image->BitCount() == kReliefBits ? image : nullptr;
}

}  // namespace

void RegisterCompose(Shell& shell) {
  shell.Hooks().processFiles = [&shell](JoinJob job, const QStringList& paths) { ProcessFiles(shell, job, paths); };
  shell.Hooks().composeImages = [&shell](const QList<DocumentPtr>& documents) {
    ComposeDocuments(shell, documents, SourceName::Window);
  };
  shell.Hooks().canCompose = [&shell](const ImageDocument& document) {
    if (shell.Service<CompositeWindows>().Dialog()) return false;
    if (!IsStillKind(document.Kind())) return LiveCompositeSize(shell).has_value();
    return CanLead(shell, document);
  };
  shell.Hooks().processImages = [&shell](JoinJob job, const QList<DocumentPtr>& documents) {
    ProcessImages(shell, job, documents);
  };
  RegisterFocusStacking(shell);
  AddLiveCompositionOptions(shell.Service<MiscOptions>());
  RegisterHdr(shell);
  RegisterStitching(shell);
  RegisterMosaic(shell);
  RegisterVideoStacking(shell);
  shell.AddCommand({.id = "image.dyeing",
                    .text = "ids_cmddyeing",
                    .run = [&shell] { Dye(shell); },
                    .enabled = [&shell] { return CanDyeActive(shell); },
                    .checked = [&shell] { return shell.Service<LiveDyeTint>().On(); }});
  shell.AddCommand({.id = "image.colorcomposite",
                    .text = "ids_cmdcolorcomposite",
                    .run = [&shell] { OpenComposite(shell); },
                    .enabled = [&shell] { return CanCompose(shell); }});
  shell.AddCommand({.id = "image.surfaceplot",
                    .text = "ids_cmdsurfaceplot",
                    .run =
                        [&shell] {
                          if (SharedImage image = SurfaceImage(shell)) {
                            SurfacePlotDialog dialog(std::move(image), shell.MainWindow());
                            dialog.exec();
                          }
                        },
                    .enabled = [&shell] { return SurfaceImage(shell) != nullptr; }});
  shell.AddCommand({.id = "setup.dyelist",
                    .text = "ids_cmddyelist",
                    .run =
                        [&shell] {
                          DyeListDialog dialog(shell.MainWindow());
                          dialog.exec();
                        },
                    .enabled = [&shell] { return !shell.Service<CompositeWindows>().Dialog() && DyeListExists(); }});
}

}  // namespace skylarq
