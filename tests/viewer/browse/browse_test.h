#pragma once

#include "tests/viewer/support/viewer_test.h"
#include "viewer/browse/browser.h"
#include "viewer/browse/browser_window.h"
#include "viewer/view/shell.h"

namespace skylarq {

/// Shows the browser on `folder`, once it has read that folder and made all its thumbnails.
inline BrowserWindow& ShowBrowser(Shell& shell, const QString& folder) {
  Browser& browser = shell.Service<Browser>();
  browser.Go(folder);
  BrowserWindow& window = browser.Show();
  EXPECT_TRUE(WaitFor([&] { return window.Folder() == folder && window.AllLoaded() && !window.IsBusy(); }));
  return window;
}

}  // namespace skylarq
