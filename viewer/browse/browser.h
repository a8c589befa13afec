#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

#include "viewer/base/settings.h"
#include "viewer/browse/thumbnail_cache.h"

namespace skylarq {

class Shell;
class BrowserWindow;

inline const Setting<QString> kBrowseFolder{"titleext/bdir"};
inline const Setting<bool> kDoubleClickFolders{"Settings/DblclickFolders", true};
inline const Setting<bool> kAutoFoldersPane{"Settings/AutoFoldersPane", true};

/// The one browser of the program: its window, the folder it shows and the way there.
class Browser : public QObject {
  Q_OBJECT

 public:
  explicit Browser(Shell& shell);

  /// Opens the window, or brings it to the front.
  BrowserWindow& Show();
  BrowserWindow* Window() const { return window_; }
  const std::shared_ptr<const ThumbnailCache>& Cache() const { return cache_; }

  const QString& Folder() const { return folder_; }
  /// Makes a folder the one shown, and remembers it.
  void Go(const QString& folder);
  bool CanGoBack() const { return back_.size() >= 2; }
  bool CanGoForward() const { return !forward_.isEmpty(); }
  void Back();
  void Forward();

 signals:
  void FolderChanged(const QString& folder);

 private:
  void Visit(const QString& folder);

  Shell& shell_;
  std::shared_ptr<const ThumbnailCache> cache_;
  BrowserWindow* window_ = nullptr;  ///< forgotten when it closes
  QString folder_;
  QStringList back_;
  QStringList forward_;
};

/// Shows the folder of a file in the browser, with the pane of folders where the user wants it.
void BrowseFolderOf(Shell& shell, const QString& path);

/// The browser window, the pane of folders, their commands.
void RegisterBrowser(Shell& shell);

}  // namespace skylarq
