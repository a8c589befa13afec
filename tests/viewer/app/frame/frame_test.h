/*
 * Starts a shell whose one feature fakes image windows, an opener, two panes and saving, so that
 * the frame can be tested without the real features. Register installs these on every start, and
 * the opener and the saver note what they did in lastFileContent and savedTitles for the test to
 * read. Both fields belong to the fixture and outlast a Restart, so a test with several cases
 * clears savedTitles itself.
 */
#pragma once

#include <QLabel>

#include "tests/viewer/support/shell/shell_test.h"

namespace skylarq {

/// The main window with a minimal feature: ".img" files, windows that only have a zoom, two panes and a saver.
class FrameTest : public ShellTest {
 protected:
  class Window : public DocumentWindow {
   public:
    using DocumentWindow::DocumentWindow;
    std::optional<Zoom> CurrentZoom() const override { return zoom_; }
    void SetZoom(Zoom zoom) override { zoom_ = zoom; }
    // Gives the same odd zoom for any mode, so a test can recognise that a fit took place.
    void FitZoom(FitMode) override { zoom_ = {1, 7}; }

   private:
    Zoom zoom_;
  };

  FrameTest() { Restart(); }

  void Restart() {
    StartShell({[this](Shell& app) { Register(app); }});
  }

  static SharedImage AnImage() { return Share(ImageDib::Create(4, 3, {24})); }

  void OpenUnsaved(const QStringList& names) {
    for (const QString& name : names) shell->OpenImageWindow({.image = AnImage(), .name = name, .captured = true});
  }

  QStringList Titles() const {
    QStringList titles;
    for (const DocumentWindow* window : shell->Windows()) titles << window->Document()->Title();
    return titles;
  }

  QByteArray lastFileContent;
  QStringList savedTitles;

 private:
  void Register(Shell& app) {
    app.Hooks().createImageWindow = [](const DocumentPtr& document, auto) {
      return std::make_unique<Window>(document);
    };
    app.Hooks().saveModified = [this](ImageDocument& document) {
      // This title makes a save fail: nothing is noted and the document stays modified.
      if (document.Title() == "unsavable") return false;
      savedTitles << document.Title();
      document.SetModified(false);
      return true;
    };
    const auto open = [this, &app](const OpenRequest& request) {
      QFile file(request.file);
      // A file that cannot be opened leaves the content empty, not that of the file before.
      lastFileContent = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      app.OpenImageWindow({.image = AnImage(), .path = request.origin});
    };
    app.AddOpener({.filters = {{"Test images", {"*.img"}}}, .open = open});

    const auto create = [](QWidget* parent) { return new QLabel("pane", parent); };
    app.AddPane({.id = "camera", .title = "ids_name", .create = create});
    app.AddPane({.id = "histogram",
                 .title = "ids_color",
                 .area = Qt::BottomDockWidgetArea,
                 .shownAtFirst = false,
                 .create = create});
  }
};

}  // namespace skylarq
