/*
 * Checks that a pane is handed the active document whenever it changes, null included, and that
 * picture changes reach it from that document alone. The fixture has the shell build a pane that
 * records both. The test opens two windows, switches between them, closes them and compares the
 * records. Events are processed after opening and after closing, before the results are read.
 */
#include "viewer/view/document_pane.h"

#include "tests/viewer/support/shell/shell_test.h"

namespace skylarq {
namespace {

/// Writes down each document that it is given, and each change of a picture that reaches it.
class FollowingPane : public DocumentPane {
 public:
  using DocumentPane::DocumentPane;

  std::vector<ImageDocument*> followed;
  std::vector<ImageDocument*> changes;

 private:
  void Follow(ImageDocument* document) override {
    followed.push_back(document);
    // The test expects this connection to end once another document is followed; if it lasted,
    // touching the earlier document would add to `changes` too.
    Connect(&ImageDocument::ImageChanged, [this, document] { changes.push_back(document); });
  }
};

class DocumentPaneTest : public ShellTest {
 protected:
  DocumentPaneTest() {
    StartShell({[this](Shell& app) {
      app.Hooks().createImageWindow = [](const DocumentPtr& document, auto) {
        return std::make_unique<DocumentWindow>(document);
      };
      app.AddPane({.id = "follow", .title = "ids_paneundo", .create = [this, &app](QWidget* parent) {
                     pane = new FollowingPane(app, parent);
                     return pane;
                   }});
    }});
  }

  DocumentPtr Open() {
    shell->OpenImageWindow({.image = Share(ImageDib::Create(2, 2, {24}))});
    QCoreApplication::processEvents();
    return shell->ActiveDocument();
  }

  static void Touch(const DocumentPtr& document) { document->ShowImage(Share(ImageDib::Create(2, 2, {24}))); }

  FollowingPane* pane = nullptr;
};

TEST_F(DocumentPaneTest, FollowsTheActiveDocumentAndHearsOnlyFromIt) {
  ASSERT_TRUE(pane);
  const DocumentPtr first = Open();
  const DocumentPtr second = Open();
  Touch(first);
  Touch(second);
  EXPECT_EQ(pane->changes, (std::vector{second.get()}));

  shell->ActivateWindow(*shell->WindowOf(*first));
  Touch(second);
  Touch(first);
  EXPECT_EQ(pane->changes, (std::vector{second.get(), first.get()}));
  EXPECT_EQ(pane->followed, (std::vector{first.get(), second.get(), first.get()}));

  pane->followed.clear();
  shell->CloseWindow(*shell->WindowOf(*first), SavePrompt::Skip);
  shell->CloseWindow(*shell->WindowOf(*second), SavePrompt::Skip);
  QCoreApplication::processEvents();
  // Closing the first window makes the second document active again, and closing the last one
  // hands the pane null.
  EXPECT_EQ(pane->followed, (std::vector<ImageDocument*>{second.get(), nullptr}));
  // The test's own pointer keeps the document usable without a window, but its change must no
  // longer reach the pane, so the count stays at 2.
  Touch(second);
  EXPECT_EQ(pane->changes.size(), 2);
}

}  // namespace
}  // namespace skylarq
