/*
 * Builds the page from top to bottom: logo, title, hint, an optional camera chooser and a row of
 * buttons, all inside a scroll area. The buttons stand for registered commands and trigger their
 * actions, so the page holds no logic of its own. The caller receives a widget without a parent
 * and must give it one or delete it.
 */
#include "viewer/app/frame/start_page.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "viewer/app/frame/branding.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"

namespace skylarq {
namespace {

constexpr int kLogoSize = 72;
constexpr double kTitleScale = 2;
constexpr int kButtonHeight = 34;

QPushButton* MakeButton(QAction& action) {
  auto* button = new QPushButton(action.icon(), ' ' + PlainText(action.text()));
  button->setMinimumHeight(kButtonHeight);
  button->setToolTip(action.toolTip());
  // Null for an action without a menu, which leaves an ordinary button. The button does not take
  // ownership of the menu.
  button->setMenu(action.menu());
  QObject::connect(button, &QPushButton::clicked, &action, &QAction::trigger);
  QObject::connect(&action, &QAction::enabledChanged, button, &QWidget::setEnabled);
  return button;
}

}  // namespace

QWidget* MakeStartPage(Shell& shell) {
  auto* logo = new QLabel;
  logo->setPixmap(Icon(ProductIconName()).pixmap(kLogoSize));

  auto* title = new QLabel(Oem().ProductName());
  // Keeps a name that contains markup characters from being read as rich text.
  title->setTextFormat(Qt::PlainText);
  QFont font = title->font();
  font.setPointSizeF(font.pointSizeF() * kTitleScale);
  title->setFont(font);

  auto* hint = new QLabel(Tr("ids_starthint"));
  hint->setForegroundRole(QPalette::PlaceholderText);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (const char* id : {"camera.open", "file.open", "file.recent"}) {
    // A command that is not registered gets no button.
    if (QAction* action = shell.Commands().Action(id)) buttons->addWidget(MakeButton(*action));
  }
  buttons->addStretch();

  auto* page = new QWidget;
  page->setBackgroundRole(QPalette::Base);
  page->setAutoFillBackground(true);
  page->setFocusPolicy(Qt::ClickFocus);
  auto* layout = new QVBoxLayout(page);
  layout->setSpacing(10);
  // With the 3 below, this puts the content a little above the middle: of 500 spare pixels, 200 go
  // above and 300 below.
  layout->addStretch(2);
  for (QLabel* label : {logo, title, hint}) layout->addWidget(label, 0, Qt::AlignHCenter);
  layout->addSpacing(10);
  // The chooser comes from a hook that may be unset, and the page then closes up without a gap.
  if (const auto& createChooser = shell.Hooks().createCameraChooser) {
    layout->addWidget(createChooser(), 0, Qt::AlignHCenter);
    layout->addSpacing(10);
  }
  layout->addLayout(buttons);
  layout->addStretch(3);

  // On a small or strongly scaled screen the page scrolls rather than pushing the window past the screen's edges.
  auto* scroller = new QScrollArea;
  scroller->setFrameShape(QFrame::NoFrame);
  // Lets the page grow to the whole viewport; otherwise it would keep its own size and the
  // stretches would have no room to share.
  scroller->setWidgetResizable(true);
  scroller->setFocusPolicy(Qt::NoFocus);  // the buttons on the page take the focus, and it scrolls to them
  // The scroll area takes ownership of the page, whose layout has to be in place by now.
  scroller->setWidget(page);
  return scroller;
}

}  // namespace skylarq
