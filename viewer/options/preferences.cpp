/*
 * Options described in a table become rows of a tree page, and that page is one of several shown
 * in a dialog with OK, Cancel and Apply. AddShellOptions supplies descriptors holding a getter, a
 * setter and a range, and MiscPage picks an editor for each by its kind. A change made in an
 * editor goes through WriteChange together with a closure that stores it. On the dialog,
 * PendingChanges holds such changes until OK or Apply. The same option index ties together a row,
 * its descriptor and the value last shown, so the descriptors must keep their places while a page
 * exists.
 */
#include "viewer/options/preferences.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <map>

#include "viewer/base/app_settings.h"
#include "viewer/document/capture_naming.h"
#include "viewer/formats/save_options.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/path_edit.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/range_spin_box.h"
#include "viewer/widgets/ui_style.h"

namespace skylarq {

namespace {

// Holds the index of the option in the unsorted option list, not the row's position in the tree.
// OnItemChanged uses it to get from a clicked item back to its descriptor.
constexpr int kOptionRole = Qt::UserRole;
constexpr int kMostRecentFilesOffered = 8;
constexpr int kChoiceRole = Qt::UserRole + 1;

QString Caption(const char* caption, const char* hint) {
  // Captions shared with menus and group titles carry mnemonics, which a tree does not show.
  return hint ? QString("%1 (%2)").arg(PlainText(Tr(caption)), Tr(hint)) : PlainText(Tr(caption));
}

/// A number's caption, with its range and built-in value where the row tells them, before its hint.
QString NumberCaption(const MiscOption& option) {
  if (!option.shownDefault) return Caption(option.caption, option.hint);
  // Options store whole numbers, and the scale says how many stored units make one shown unit:
  // with scale 100 a stored 220 reads 2.20, with scale 1 it stays 220.
  const auto number = [&option](int value) {
    return option.scale == 1 ? QString::number(value) : QString::number(double(value) / option.scale, 'f', 2);
  };
  // The placeholders are filled in a single arg call, so a percent sign inside a translated text
  // is not taken for a placeholder.
  QString text = QString("%1 (%2:[%3, %4], %5:%6)")
                     .arg(PlainText(Tr(option.caption)), Tr("ids_range"), number(option.minimum),
                          number(option.maximum), Tr("ids_default"), number(*option.shownDefault));
  return option.hint ? QString("%1 (%2)").arg(text, Tr(option.hint)) : text;
}

/// The buttons of the interpolations -1 (automatic) to 4, with what each costs the processor when it is the video's,
/// and with the mark of the edition's default.
QStringList InterpolationTexts(bool video, int editionDefault) {
  // Position in this array is the interpolation plus one, so button 0 stands for -1 and button 5
  // for 4. The getters and setters in AddShellOptions apply the same shift; reordering the names
  // would change what a stored value selects.
  constexpr std::array kNames{"ids_auto",    "ids_interpnn",   "ids_bilinear",
                              "ids_bicubic", "ids_interparea", "ids_interplanczos"};
  // Runs parallel to the names above. A null entry means that the button gets no cost note, even
  // for the video.
  constexpr std::array<const char*, 6> kCosts{nullptr,         "ids_lowestcpu", "ids_highcpu",
                                              "ids_highercpu", nullptr,         "ids_highestcpu"};
  QStringList texts;
  for (size_t button = 0; button < kNames.size(); ++button) {
    QStringList parts{Tr(kNames[button])};
    if (video && kCosts[button]) parts << Tr(kCosts[button]);
    if (static_cast<int>(button) - 1 == editionDefault) parts << Tr("ids_default");
    // Each remaining part gets brackets of its own. For the video with an edition default of 1,
    // button 2 carries the bilinear name, then its cost in brackets, then the default mark in
    // brackets.
    QString text = parts.takeFirst();
    for (const QString& part : parts) text = QString("%1 (%2)").arg(text, part);
    texts << text;
  }
  return texts;
}

/// The pages in the order of each edition. Pages that neither names follow them, by their own order.
constexpr std::array kMicroscopyPages{"quicksave", "quickrecord", "file",     "report",
                                      "grids",     "capture",     "metadata", "misc"};
constexpr std::array kAstronomyPages{"record", "batchrecord", "autocapture", "file", "target",
                                     "grids",  "overlaytext", "metadata",    "misc"};

// A page's place in its edition's array is its rank. An id missing from that array gets the
// array's size, 8 for microscopy or 9 for astronomy, which is larger than any named page's rank
// and so sorts it behind them.
int PageRank(const QString& id) {
  const auto rank = [&id](const auto& pages) {
    const auto found = std::ranges::find(pages, id);
    return found == pages.end() ? static_cast<int>(pages.size()) : static_cast<int>(found - pages.begin());
  };
  return AstronomyMode() ? rank(kAstronomyPages) : rank(kMicroscopyPages);
}

}  // namespace

// The editors' handlers keep references to elements of the vector passed in, so it must outlive
// the page and must not grow or be reordered meanwhile.
MiscPage::MiscPage(QWidget* parent, const std::vector<MiscOption>& options)
    : QWidget(parent), options_(options), shown_(options.size()) {
  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(2);
  tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);

  // Sorts indices instead of the options, because the index is the key stored in the items and in
  // shown_. The sort is stable: ranks 2, 0, 0 give the order 1, 2, 0, with equal ranks staying as
  // they were added.
  std::vector<size_t> order(options.size());
  for (size_t index = 0; index < options.size(); ++index) order[index] = index;
  std::ranges::stable_sort(order, {}, [&options](size_t index) { return options[index].rank; });
  std::map<QString, QTreeWidgetItem*> groups;
  for (size_t index : order) {
    const MiscOption& option = options[index];
    // Skipping before the group is looked up means that a group whose options all belong to the
    // other mode leaves no empty title in the tree.
    if (!IsCurrentMode(option.modes)) continue;
    // The map yields a null pointer the first time a group is met, which triggers its creation.
    // Groups therefore appear in the order of their first visible option, and options added far
    // apart still share one title.
    QTreeWidgetItem*& group = groups[option.group];
    if (!group) {
      group = new QTreeWidgetItem(tree_, {PlainText(Tr(option.group))});
      group->setFlags(Qt::ItemIsEnabled);
      QFont bold = group->font(0);
      bold.setBold(true);
      group->setFont(0, bold);
    }
    // An option without a numeric getter starts from 0 here; a path takes its text from getText
    // instead.
    const int value = option.get ? option.get() : 0;
    shown_[index] = value;
    // A choice that is its group's only subject puts its buttons straight into the group.
    const bool ownGroup = option.kind == MiscOption::Kind::Choice && QByteArrayView(option.caption) == option.group;
    const QString caption =
        option.kind == MiscOption::Kind::Number ? NumberCaption(option) : Caption(option.caption, option.hint);
    QTreeWidgetItem* item = ownGroup ? group : new QTreeWidgetItem(group, {caption});
    if (ownGroup && option.hint) group->setText(0, Caption(option.group, option.hint));
    item->setData(0, kOptionRole, static_cast<int>(index));
    switch (option.kind) {
      case MiscOption::Kind::Check:
        item->setFlags(option.enabled ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemFlags());
        item->setCheckState(0, value ? Qt::Checked : Qt::Unchecked);
        break;
      case MiscOption::Kind::Choice:
        if (!ownGroup) item->setFlags(Qt::ItemIsEnabled);
        // Both ends of the range count, so 0 to 5 gives six buttons, and the texts must have an
        // entry for each. A stored value outside the range leaves every button unchecked.
        for (int c = 0; c <= option.maximum - option.minimum; ++c) {
          const QString text = option.choiceTexts.isEmpty() ? PlainText(Tr(option.choices[c])) : option.choiceTexts[c];
          auto* button = new QTreeWidgetItem(item, {text});
          button->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
          // Every button repeats the index of its option, since a click reports the button and not
          // the row above it.
          button->setData(0, kOptionRole, static_cast<int>(index));
          button->setData(0, kChoiceRole, option.minimum + static_cast<int>(c));
          button->setCheckState(0, option.minimum + static_cast<int>(c) == value ? Qt::Checked : Qt::Unchecked);
        }
        break;
      case MiscOption::Kind::Number: {
        item->setFlags(Qt::ItemIsEnabled);
        if (option.scale != 1) {
          // A number typed beyond the range is held for the sheet to refuse, not cut short of its last digit.
          auto* spin = new RangeDoubleSpinBox;
          spin->setDecimals(2);
          spin->setSingleStep(0.1);
          spin->setRange(double(option.minimum) / option.scale, double(option.maximum) / option.scale);
          spin->setValue(double(value) / option.scale);
          spin->setToolTip(QString("%1 .. %2").arg(spin->minimum(), 0, 'f', 2).arg(spin->maximum(), 0, 'f', 2));
          tree_->setItemWidget(item, 1, spin);
          CheckTypedNumber(*spin);
          // Flooring alone would lose a step: 1.15 times 100 comes out just under 115 in binary
          // and would be stored as 114. The handler is connected after setValue, so filling in the
          // stored value does not count as a change.
          connect(spin, &QDoubleSpinBox::valueChanged, this, [this, index, &option](double changed) {
            // The float epsilon keeps 2.2 from becoming 219.
            Write(index, static_cast<int>(std::floor(changed * option.scale + 0x1p-23)));
          });
          break;
        }
        auto* spin = new RangeSpinBox;
        spin->setRange(option.minimum, option.maximum);
        spin->setValue(value);
        spin->setToolTip(QString("%1 .. %2").arg(option.minimum).arg(option.maximum));
        tree_->setItemWidget(item, 1, spin);
        CheckTypedNumber(*spin);
        connect(spin, &QSpinBox::valueChanged, this, [this, index](int changed) { Write(index, changed); });
        break;
      }
      case MiscOption::Kind::Path: {
        item->setFlags(Qt::ItemIsEnabled);
        auto* edit = new PathEdit(PathEdit::Mode::OpenFile);
        edit->setText(option.getText());
        edit->setClearButtonEnabled(true);
        tree_->setItemWidget(item, 1, edit);
        // The text is captured by value, so a held change stores what was in the field at that
        // edit. The comparison with getText tells WriteChange whether the field is back at the
        // stored path.
        const auto write = [this, &option, edit] {
          const QString text = edit->text();
          WriteChange(*this, &option, text == option.getText(), [&option, text] { option.setText(text); });
        };
        connect(edit, &PathEdit::editingFinished, this, write);
        // On a sheet every change is held as it is typed; elsewhere the program is taken when the field is left.
        connect(edit, &QLineEdit::textEdited, this, [this, write] {
          if (PendingChanges::Of(*this)) write();
        });
        break;
      }
    }
  }
  tree_->expandAll();
  tree_->scrollToTop();
  // Connected only once the tree is filled, because setting texts, data and check states emits
  // itemChanged as well.
  connect(tree_, &QTreeWidget::itemChanged, this, &MiscPage::OnItemChanged);
  filling_ = false;
}

void MiscPage::OnItemChanged(QTreeWidgetItem* item) {
  if (filling_) return;
  const auto index = static_cast<size_t>(item->data(0, kOptionRole).toInt());
  const MiscOption& option = options_[index];
  if (option.kind == MiscOption::Kind::Check) {
    Write(index, item->checkState(0) == Qt::Checked ? 1 : 0);
    return;
  }
  // Numbers and paths report through their own widgets, so nothing is left to do for their rows.
  if (option.kind != MiscOption::Kind::Choice) return;
  // The buttons of a choice behave as radio buttons: the one checked wins, and unchecking the chosen one undoes it.
  filling_ = true;
  // The parent is the choice's own row, or the group title when the buttons sit directly in the
  // group. The loop below touches all its children, so such a group must hold no other option.
  QTreeWidgetItem* parent = item->parent();
  // Unchecking writes nothing, so shown_ still names the old choice and the loop checks it again.
  // With 1 chosen, checking button 2 makes Write set shown_ to 2, and the loop then clears button
  // 1. The filling_ flag stops these check state changes from re-entering this method.
  if (item->checkState(0) == Qt::Checked) {
    Write(index, item->data(0, kChoiceRole).toInt());
  }
  const int value = shown_[index];
  for (int i = 0; i < parent->childCount(); ++i) {
    QTreeWidgetItem* button = parent->child(i);
    button->setCheckState(0, button->data(0, kChoiceRole).toInt() == value ? Qt::Checked : Qt::Unchecked);
  }
  filling_ = false;
}

// Updates shown_ at once, even if the setting itself is stored later, so that the radio buttons
// follow the user's latest choice. The closure refers to the element in options_, not to a local
// copy, and stays valid as long as that element does.
void MiscPage::Write(size_t index, int value) {
  const MiscOption& option = options_[index];
  shown_[index] = value;
  WriteChange(*this, &option, value == option.get(), [&option, value] { option.set(value); });
}

PreferencesDialog::PreferencesDialog(Shell& shell, const QString& startPage) : QDialog(shell.MainWindow()) {
  setWindowTitle(PlainText(Tr("ids_preferences")));
  list_ = new QListWidget(this);
  pages_ = new QStackedWidget(this);
  std::vector<const PreferencePage*> pages;
  for (const PreferencePage& page : shell.PreferencePages()) {
    if (IsCurrentMode(page.modes)) pages.push_back(&page);
  }
  // Compares the edition's rank first and the page's own order second, which in effect only
  // matters for pages sharing the rank of unnamed ones.
  std::ranges::stable_sort(pages, {},
                           [](const PreferencePage* page) { return std::pair(PageRank(page->id), page->order); });
  int start = 0;
  for (const PreferencePage* page : pages) {
    auto* item = new QListWidgetItem(PlainText(Tr(page->title)), list_);
    if (page->icon) item->setIcon(Icon(page->icon));
    // List entry and stacked page are added in the same step, so a row number is also the page
    // index. The row connection and the field lookup below both depend on that.
    pages_->addWidget(page->create(pages_));
    // A start page that is unknown or belongs to the other mode leaves the first row selected.
    if (page->id == startPage) start = list_->count() - 1;
  }
  // Wide enough for every title, and tall enough for all of them, so that none is cut or scrolled away.
  FitPageListToTitles(*list_);
  if (list_->count() > 0) list_->setMinimumHeight(list_->count() * list_->sizeHintForRow(0) + 2 * list_->frameWidth());
  connect(list_, &QListWidget::currentRowChanged, pages_, &QStackedWidget::setCurrentIndex);
  list_->setCurrentRow(start);
  // Each page keeps what the user changed until OK or Apply; Cancel forgets it.
  pending_ = new PendingChanges(*this, [this](QWidget& field) {
    for (int index = 0; index < pages_->count(); ++index) {
      if (pages_->widget(index)->isAncestorOf(&field)) list_->setCurrentRow(index);
    }
  });
  QDialogButtonBox* buttons =
      MakeDialogButtons(*this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
  QPushButton* apply = buttons->button(QDialogButtonBox::Apply);
  apply->setEnabled(false);
  // Apply is available only while some change is held, so it turns off again once the changes are
  // gone.
  connect(pending_, &PendingChanges::Changed, apply, [this, apply] { apply->setEnabled(!pending_->IsEmpty()); });
  connect(apply, &QPushButton::clicked, pending_, &PendingChanges::Apply);
  auto* row = new QHBoxLayout;
  row->addWidget(list_);
  row->addWidget(pages_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row, 1);
  layout->addWidget(buttons);
  resize(900, 560);
}

void PreferencesDialog::accept() {
  // A field that still has the focus says that it was edited before the sheet applies.
  if (QWidget* focus = focusWidget()) focus->clearFocus();
  // The dialog closes only if Apply reports success; otherwise it stays open with the user's
  // entries.
  if (pending_->Apply()) QDialog::accept();
}

void AddShellOptions(MiscOptions& options) {
  using namespace settings;
  options.Add(CheckOption("ids_miscgeneral", "ids_miscsplash", kSplashWindow));
  options.Add(CheckOption("ids_miscsidebar", "ids_miscsidebarcamerastartup", kStartupCameraPane));
  // Button 0 is Celsius and button 1 Fahrenheit, while the setting is a flag that is true for
  // Celsius, hence the conversion both ways.
  options.Add(ChoiceOption(
      "ids_tempunit", "ids_tempunit",
      {Caption("ids_celsius", "ids_ucelsius"), Caption("ids_fahrenheit", "ids_ufahrenheit")},
      [] { return kCentigrade.Get() ? 0 : 1; }, [](int button) { kCentigrade.Set(button == 0); }));
  options.Add(ChoiceOption(
      "ids_interp", "ids_video", InterpolationTexts(true, Oem().videoInterpolation),
      [] { return VideoInterpolation() + 1; }, [](int button) { kVideoInterpolation.Set(button - 1); }));
  options.Add(ChoiceOption(
      "ids_interp", "ids_imag", InterpolationTexts(false, Oem().imageInterpolation),
      [] { return ImageInterpolation() + 1; }, [](int button) { kImageInterpolation.Set(button - 1); }));
  for (const auto& [caption, depth] : {std::pair{"ids_fend", &kFrontEndDepth}, {"ids_bend", &kBackEndDepth}}) {
    MiscOption queue = NumberOption("ids_deqdepth", caption, *depth, "ids_tecam");
    queue.shownDefault = depth->Default();
    options.Add(std::move(queue));
  }
  options.Add(CheckOption("ids_fscr", "ids_fstbar", kFullScreenToolbar));
  options.Add(CheckOption("ids_fscr", "ids_fsamd", kFullScreenFitWindow));
  options.Add(ChoiceOption("ids_zoom", "ids_zoom", kCtrlZoom, "ids_zoomnoctrl", "ids_zoomctrl"));
  // The file menu has always listed eight at most; a larger count kept by an older version is still read as it is.
  MiscOption recent = NumberOption("ids_miscprivacy", "ids_miscrecent", kMaxRecentFiles);
  recent.maximum = kMostRecentFilesOffered;
  options.Add(std::move(recent));
  options.Add(CheckOption("ids_miscprivacy", "ids_miscclear", kClearRecentFiles));
  options.Add(CheckOption("ids_miscprivacy", "ids_miscrestore", kSaveCurrentDirectory));
  MiscOption focus = CheckOption("ids_miscgeneral", "ids_fnew", kFocusNewCapture);
  // The option is added in either edition; MiscPage compares its modes with the current one and
  // leaves the row out where they do not match.
  focus.modes = Modes::Astronomy;
  options.Add(std::move(focus));
  MiscOption rgb =
      ChoiceOption("ids_whitebalance", "ids_whitebalance", kRgbGain, "ids_temptint", "ids_rgbgain", "ids_miscte");
  rgb.modes = Modes::Microscopy;
  options.Add(std::move(rgb));
  QStringList styles;
  // The style number serves as button position and as stored value alike, so the names have to be
  // listed in number order.
  for (int style = 0; style < kUiStyleCount; ++style) styles << UiStyleName(style);
  options.Add(ChoiceOption(
      "ids_miscuistyle", "ids_miscuistyle", styles, [] { return UiStyle(); }, [](int style) { kUiStyle.Set(style); }));
  // The first button follows the system's language; an unknown stored name counts as that.
  const QList<langpak::Language> languages = langpak::Languages();
  QStringList languageNames{Tr("ids_default")};
  for (const langpak::Language& language : languages) languageNames << language.name;
  // Button 0 is the automatic entry, so language i sits at button i + 1: the third language has i
  // = 2 and button 3. Both lambdas own a copy of the list, which keeps this numbering the same for
  // reading and writing after the function returns.
  options.Add(ChoiceOption(
      "ids_misclang", "ids_misclang", languageNames,
      [languages] {
        const QString stored = kLanguageName.Get();
        for (int i = 0; i < languages.size(); ++i) {
          if (languages[i].code == stored) return i + 1;
        }
        return 0;
      },
      [languages](int index) {
        kLanguageName.Set(index > 0 && index <= languages.size() ? languages[index - 1].code : langpak::kAutomatic);
      },
      "ids_miscte"));
  MiscOption remind = CheckOption("ids_miscvkf", "ids_miscvkfremind", kRemindSaveNotQsf);
  remind.modes = Modes::Microscopy;
  options.Add(std::move(remind));
  MiscOption bmp = CheckOption("ids_miscvkf", "ids_miscbmp", kAllowBmp);
  bmp.modes = Modes::Microscopy;
  // Replaces the setter that came with the check option, so it has to store the value itself. It
  // does so first, so that the capture format is adjusted to the new setting.
  bmp.set = [](int on) {
    kAllowBmp.Set(on != 0);
    FixAutoCaptureFormat();  // a capture format that is no longer offered becomes TIFF
  };
  options.Add(std::move(bmp));
  MiscOption gamma = NumberOption("ids_coloradjust", "ids_maxgamma", kMaxGamma, "ids_miscte");
  // A scale other than 1 gives the row a box with two decimals, while the setting remains a whole
  // number of hundredths.
  gamma.scale = 100;
  gamma.shownDefault = kMaxGamma.Default();
  gamma.modes = Modes::Microscopy;
  options.Add(std::move(gamma));
  // The caption differs from the group here, so the two buttons get a row of their own beside the
  // other cooler options instead of hanging directly under the title.
  MiscOption limit = ChoiceOption("ids_cool", "ids_mintectarget", kLimitCoolerTarget, "ids_tecd", "ids_tech");
  limit.modes = Modes::Microscopy;
  options.Add(std::move(limit));
  MiscOption minimum = NumberOption("ids_cool", "ids_usrv", kMinCoolerTarget, "ids_ucelsius");
  minimum.modes = Modes::Microscopy;
  options.Add(std::move(minimum));
  MiscOption fan = CheckOption("ids_cool", "ids_tecfan", kFanFollowsCooler, "ids_tecam");
  fan.modes = Modes::Microscopy;
  options.Add(std::move(fan));
}

}  // namespace skylarq
