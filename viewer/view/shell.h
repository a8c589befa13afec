#pragma once

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

#include "viewer/view/command_registry.h"
#include "viewer/view/document_window.h"
#include "viewer/view/job_list.h"
#include "viewer/view/tool.h"
#include "viewer/widgets/file_dialogs.h"

namespace skylarq::kavrel {
struct Frame;
}

namespace skylarq {

/// A docking pane. The shell adds the command "pane.<id>" that shows and hides it. Panes of one area start as tabs.
struct Pane {
  QString id{};
  const char* title = nullptr;  ///< text key
  const char* icon = nullptr;
  Qt::DockWidgetArea area = Qt::LeftDockWidgetArea;
  Modes modes = Modes::Both;
  bool shownAtFirst = true;
  /// Called once, after every feature has registered.
  std::function<QWidget*(QWidget* parent)> create{};
};

/// One page of the preferences. Pages write their settings as the user changes them.
struct PreferencePage {
  QString id{};
  const char* title = nullptr;  ///< text key
  const char* icon = nullptr;
  int order = 0;  ///< lower comes first
  Modes modes = Modes::Both;
  std::function<QWidget*(QWidget* parent)> create{};
};

struct OpenRequest {
  QString file;    ///< the local file to read; it exists
  QString origin;  ///< the document's path: the same, or the URL that the file was downloaded from
};

/// Opens files of some types into windows, and tells the user itself when it cannot.
struct Opener {
  enum class Dialog { Image, Video, Both };

  QList<FileFilter> filters{};
  Dialog dialog = Dialog::Image;      ///< which open command offers these types
  bool takesUnknown = false;          ///< also gets the files that match nobody, because it looks at their content
  std::function<bool()> available{};  ///< absent: always; a video cannot open beside a live window
  std::function<void(const OpenRequest&)> open{};
};

/// The jobs that join several pictures into one.
enum class JoinJob { Stitch, Hdr, FocusStack };

/// What the shell needs from exactly one feature each.
struct ShellHooks {
  /// Makes the window for a still; without a zoom it fits the image.
  std::function<std::unique_ptr<DocumentWindow>(DocumentPtr, std::optional<Zoom>)> createImageWindow;
  /// Saves a modified document, asking for a name if need be. False when that failed or was cancelled.
  std::function<bool(ImageDocument&)> saveModified;
  /// Saves several documents through one dialog. False unless all of them were saved.
  std::function<bool(const QList<DocumentPtr>&)> runBatchSave;
  /// Replaces the plain open dialog. `selected` is the index of the filter to start with.
  std::function<QStringList(const QList<FileFilter>&, int selected)> chooseImageFiles;
  /// Makes the list of cameras for the start page.
  std::function<QWidget*()> createCameraChooser;
  /// Opens the preferences on the page with this id.
  std::function<void(const QString& pageId)> showPreferences;
  /// Shows the properties of a file that no window has open; its picture's size and bits a pixel when known.
  std::function<void(const QString& path, QSize imageSize, int bitCount)> showFileProperties;
  /// Joins the pictures of these files, in this order, after asking for the job's options; the result opens in a new
  /// window, and a job that gives none says so.
  std::function<void(JoinJob, const QStringList& paths)> processFiles;
  /// The same for the pictures of open documents, in this order, all of one depth.
  std::function<void(JoinJob, const QList<DocumentPtr>&)> processImages;
  /// Opens the colour composite over these pictures, their channels in this order; over the live video when the one
  /// document given is the live one.
  std::function<void(const QList<DocumentPtr>&)> composeImages;
  /// Whether a composite can start with this document first: none is open, and a picture must be one a composite
  /// takes and no channel of one already; the live document needs its video running.
  std::function<bool(const ImageDocument&)> canCompose;
  /// Opens a frame of a trigger run as a picture of its own, as a snap does.
  std::function<void(const kavrel::Frame&)> openTriggeredFrame;
  /// Saves a frame of a trigger run as the trigger options name it, with this number. False when it was not queued.
  std::function<bool(const kavrel::Frame&, unsigned number)> saveTriggeredFrame;
  /// A trigger run begins, whose frames may be saved.
  std::function<void()> beginTriggerRun;
};

enum class Activation { Activate, Background };

/// The application as a feature sees it. Each feature has one function, `void RegisterX(Shell&)`, which adds what it
/// offers; docs/viewer.md walks through one. Everything here belongs to the user-interface thread.
class Shell : public QObject {
  Q_OBJECT

 public:
  using StatusSource = std::function<StatusValue(DocumentWindow&)>;

  Shell();

  // Registration.

  CommandRegistry& Commands() { return commands_; }
  void AddCommand(Command command) { commands_.Add(std::move(command)); }
  /// Its command is "pane.<id>", in the group "panes".
  void AddPane(Pane pane);
  /// Adds the command "tool.<id>". The first tool registered is the one active at first.
  void AddTool(Tool tool);
  void AddPreferencePage(PreferencePage page);
  void AddOpener(Opener opener) { openers_.push_back(std::move(opener)); }
  /// Fills a status field for every window that does not set it itself. It is polled with the command states.
  void AddStatusSource(StatusField field, StatusSource source) { statusSources_[field] = std::move(source); }
  /// Asked before the program closes its windows to exit. False keeps it running.
  void AddCloseGuard(std::function<bool()> mayExit) { closeGuards_.push_back(std::move(mayExit)); }
  ShellHooks& Hooks() { return hooks_; }

  /// The one `T` that features share, made on first use by `T(Shell&)` or `T()`. Services are destroyed in the
  /// reverse order of their making, after the windows and panes.
  template <typename T>
  T& Service();

  const std::vector<Pane>& Panes() const { return panes_; }
  const std::vector<Tool>& Tools() const { return tools_; }
  /// In their order.
  const std::vector<PreferencePage>& PreferencePages() const { return pages_; }
  const std::vector<Opener>& Openers() const { return openers_; }
  StatusValue StatusOf(DocumentWindow& window, StatusField field) const;
  bool MayExit() const;
  /// Keeps a file that could not be written while shutting down, for the one message at exit that tells of them all.
  void NoteNotSavedAtExit(const QString& path) { notSavedAtExit_.append(path); }
  const QStringList& NotSavedAtExit() const { return notSavedAtExit_; }

  // The main window.

  /// The parent for dialogs.
  virtual QWidget* MainWindow() = 0;
  /// Brings a pane to the front, except in full screen. The keyboard stays with the active window.
  virtual void ShowPane(const QString& id) = 0;
  virtual bool IsFullScreen() const = 0;
  /// The room that a new window gets.
  virtual QSize WorkArea() const = 0;

  // Windows.

  virtual DocumentWindow& AddWindow(std::unique_ptr<DocumentWindow> window,
                                    Activation activation = Activation::Activate) = 0;
  /// In the order of opening.
  virtual QList<DocumentWindow*> Windows() const = 0;
  virtual DocumentWindow* ActiveWindow() const = 0;
  virtual void ActivateWindow(DocumentWindow& window) = 0;
  /// False when the window or the user refused. A closed window is deleted once control is back in the event loop.
  virtual bool CloseWindow(DocumentWindow& window, SavePrompt prompt = SavePrompt::Ask) = 0;

  /// The active window if it is a `T`.
  template <typename T>
  T* ActiveWindowAs() const {
    return dynamic_cast<T*>(ActiveWindow());
  }
  DocumentPtr ActiveDocument() const;
  /// The window of the camera or the video file. There is at most one.
  DocumentWindow* LiveWindow() const;
  DocumentWindow* WindowOf(const ImageDocument& document) const;
  /// The open stills, in the order of opening.
  QList<DocumentPtr> StillDocuments() const;
  /// Gives the keyboard back to the picture, as after a choice on the tool bar.
  void FocusActiveWindow() const;

  // Tools.

  /// The id of the tool in use; empty while none is registered.
  const QString& ActiveTool() const { return activeTool_; }
  /// Puts a tool to use in every image window. Choosing the tool in use again keeps its instances.
  void ChooseTool(const QString& id);
  /// Gives one window a new instance of the tool in use, after something that its `make` looks at has changed.
  void RemakeTool(ImageWindow& window);
  /// Makes every canvas give up its drags and whatever is half drawn.
  void CancelTools() { emit ToolsCancelled(); }

  // Opening.

  /// Opens a file or a URL through the opener for its type, or activates the window that shows it already.
  virtual void OpenPath(const QString& path) = 0;
  /// Files join the list by themselves when a window opens them or saves to them.
  virtual void AddRecentFile(const QString& path) = 0;
  /// Null when no feature makes image windows.
  DocumentWindow* OpenImageWindow(DocumentContent content, Activation activation = Activation::Activate,
                                  std::optional<Zoom> zoom = std::nullopt);
  /// The same for a still from the camera, which stays behind the live window if the user prefers that.
  DocumentWindow* OpenCapturedImage(DocumentContent content, std::optional<Zoom> zoom = std::nullopt);

  // Jobs.

  /// Runs `work(JobControl&)` on a pool thread, shown in the status bar with its title, progress and Cancel, then
  /// `done(result)` on this thread. Cancel, the end of `owner` or the closing of its window, and exit all ask the work
  /// to stop and drop its result. `work` must own what it uses; `owner` may be null.
  template <typename Work, typename Done>
  void RunJob(QObject* owner, const QString& title, Work work, Done done) {
    jobs_.Run(owner, title, std::move(work), std::move(done));
  }
  JobList& Jobs() { return jobs_; }

 signals:
  /// The main window is on the screen: the time to list cameras.
  void Started();
  /// All windows are closed and the program will exit: the time to finish queues and write files.
  void ShuttingDown();
  void WindowAdded(skylarq::DocumentWindow* window);
  /// Null when the last window closed.
  void ActiveWindowChanged(skylarq::DocumentWindow* window);
  /// The window has left `Windows()`, but still exists.
  void WindowClosing(skylarq::DocumentWindow* window);
  /// Something was plugged in or out. It comes several times, because devices take a while to settle.
  void DevicesChanged();
  /// A dialog or a new window took over: drags and half-drawn objects should be given up.
  void ToolsCancelled();
  /// The user chose a tool through its command, perhaps the one in use again.
  void ToolChosen(const QString& id);

 protected:
  void DestroyServices();

 private:
  struct StoredService {
    std::type_index type;
    std::shared_ptr<void> object;
  };

  JobList jobs_{*this};
  CommandRegistry commands_;
  ShellHooks hooks_;
  std::vector<Pane> panes_;
  std::vector<Tool> tools_;
  QString activeTool_;
  std::vector<PreferencePage> pages_;
  std::vector<Opener> openers_;
  std::map<StatusField, StatusSource> statusSources_;
  std::vector<std::function<bool()>> closeGuards_;
  std::vector<StoredService> services_;
  QStringList notSavedAtExit_;
};

template <typename T>
T& Shell::Service() {
  for (const StoredService& service : services_) {
    if (service.type == typeid(T)) return *static_cast<T*>(service.object.get());
  }
  std::shared_ptr<T> object;
  if constexpr (std::is_constructible_v<T, Shell&>) {
    object = std::make_shared<T>(*this);
  } else {
    object = std::make_shared<T>();
  }
  services_.push_back({typeid(T), object});
  return *object;
}

}  // namespace skylarq
