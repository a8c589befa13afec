/*
 * Builds the dialogs of object counting: display options with size filters, the settings of every
 * count, and the automatic count with its categories. The automatic dialog keeps its categories
 * and options as the working state; a change in its controls is written there, turned into a
 * recipe and handed to the engine, which counts at once. Presets are read from and written to
 * storage through shared helpers that work on a copy, so a cancelled or failed step leaves the
 * list in use untouched. Controls are filled with their signals blocked or not yet connected,
 * since many of those signals would start a count.
 */
#include "viewer/count/count_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "viewer/calibration/digest_file.h"
#include "viewer/calibration/units.h"
#include "viewer/count/count_engine.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/process/threshold_panel.h"
#include "viewer/view/image_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/color_button.h"
#include "viewer/widgets/label_column.h"
#include "viewer/widgets/list_manager.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq {
namespace {

// The position of a text is the value that callers store and read back, so the order of the texts
// has to match the numbers behind them.
QComboBox* Combo(std::initializer_list<const char*> texts, int current, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  for (const char* text : texts) combo->addItem(Tr(text));
  combo->setCurrentIndex(current);
  return combo;
}

// Error codes handed from the import and export callbacks to `errorText`; 0 stands for success.
constexpr int kPresetOpenFailed = -4;
constexpr int kPresetBadFile = -5;

/// Renames, removes, imports and exports a copy of a list of presets with a name; true after OK.
template <typename Preset, typename Read, typename Write>
bool ManagePresetList(QWidget* parent, std::vector<Preset>& copy, const char* extension, Read read, Write write) {
  // The callbacks work on `copy` by reference, so it has to outlive the list manager; it does,
  // because the manager runs to its end within this function.
  ManagedList list = ManagedEntries(
      copy, [](const Preset& preset) { return preset.name; },
      [parent, &copy](const QString& current) {
        // Gathered anew for each question, since entries may have been renamed, removed or
        // imported since the last one. The entry's own name is in the list too and is passed
        // separately as `previous`.
        QStringList taken;
        for (const Preset& preset : copy) taken << preset.name;
        return AskPresetName(parent, {.taken = taken, .maxLength = kMaxCountPresetName, .previous = current});
      });
  list.importFrom = [&copy, read](const QString& path) {
    // The size limit keeps a huge file from being read into memory. No bytes at all count as a
    // failure to open.
    const std::optional<QByteArray> bytes = ReadWholeFile(path, kLargestPresetFile);
    if (!bytes) return kPresetOpenFailed;
    auto presets = read(*bytes);
    if (!presets) return kPresetBadFile;
    // An import replaces the whole list rather than adding to it, and only after the file was read
    // in full: a bad file leaves the list as it was.
    copy = std::move(*presets);
    return 0;
  };
  list.exportTo = [&copy, write](const QString& path) {
    // An empty list writes no file and reports success.
    return copy.empty() || WriteFileAtomically(path, write(copy)) ? 0 : kPresetOpenFailed;
  };
  list.errorText = [](int code) { return Tr(code == kPresetBadFile ? "ids_errfileformat" : "ids_erropenfile"); };
  list.files = {Tr("ids_countpresetfiles"), {QStringLiteral("*") + extension}};
  list.numbered = true;
  // A file without presets would be refused on import.
  list.exportsEntriesOnly = true;
  return RunListManager(parent, Tr("ids_presetmanagement"), list);
}

/// Tells the user what storing presets came to; true when they were stored.
bool TellStored(const PresetsStored& stored) {
  // The two messages are independent: a user may see the warning, the error, both or neither. Only
  // `stored` decides the result.
  if (!stored.keptAt.isEmpty()) ShowWarning(Tr("ids_countpresetskept", stored.keptAt));
  if (!stored.stored) ShowError(Tr("ids_countpresetsnotkept"));
  return stored.stored;
}

// In the order of the channel combo of the automatic count, whose index picks from this array: 0
// is luminance and 2 is green.
constexpr pixwerk::Channel kChannels[] = {pixwerk::Channel::Luminance, pixwerk::Channel::Red, pixwerk::Channel::Green,
                                          pixwerk::Channel::Blue};

}  // namespace

CountOptionDialog::CountOptionDialog(const CountOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
  setWindowTitle(PlainText(Tr("ids_countoptions")));
  auto* form = new QFormLayout;
  objectColour_ = new ColorButton(QColor(qRgb(255, 0, 0)), this);
  labelColour_ = new ColorButton(QColor(qRgb(0, 255, 0)), this);
  // Each button says so while it holds its own colour, the one a count takes when none was chosen.
  for (ColorButton* button : {objectColour_, labelColour_}) button->MarkAutomatic();
  // The chosen colours are set only after the buttons were marked, because the marking goes by the
  // colour a button holds at that moment.
  objectColour_->SetColor(QColor(options.objectColour));
  labelColour_->SetColor(QColor(options.labelColour));
  form->addRow(Tr("ids_countobjectcolour"), objectColour_);
  form->addRow(Tr("ids_countlabelcolour"), labelColour_);
  area_ = AddFilter(form, "ids_countareafilter", options.areaOn, options.minAreaText, options.maxAreaText);
  perimeter_ = AddFilter(form, "ids_countperimeterfilter", options.perimeterOn, options.minPerimeterText,
                         options.maxPerimeterText);
  auto* buttons = MakeDialogButtons(*this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  // OK stays off until something changes, and `changed` below or a preset switches it on.
  ok_->setEnabled(false);
  auto* preset = new QPushButton(Tr("ids_countpreset"), this);
  auto* menu = new QMenu(preset);
  preset->setMenu(menu);
  // The menu is filled each time it opens, so it shows the presets as they are then.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillPresetMenu(*menu); });
  buttons->addButton(preset, QDialogButtonBox::ActionRole);
  const auto changed = [this] { ok_->setEnabled(true); };
  connect(objectColour_, &ColorButton::ColorChosen, this, changed);
  connect(labelColour_, &ColorButton::ColorChosen, this, changed);
  for (const Filter& filter : {area_, perimeter_}) {
    // `filter` is captured by value: it holds only pointers, and the loop variable is gone when
    // the signal comes. The widgets belong to the dialog.
    connect(filter.on, &QCheckBox::toggled, this, [filter, changed](bool on) {
      filter.minimum->setEnabled(on);
      filter.maximum->setEnabled(on);
      changed();
    });
    // textEdited comes from typing alone, so texts set by the code do not enable OK through this
    // path.
    connect(filter.minimum, &QLineEdit::textEdited, this, changed);
    connect(filter.maximum, &QLineEdit::textEdited, this, changed);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

CountOptionDialog::Filter CountOptionDialog::AddFilter(QFormLayout* form, const char* text, bool on,
                                                       const QString& minimum, const QString& maximum) {
  // The limits are in pixels whatever unit the results are shown in.
  const QString caption = QStringLiteral("%1 (%2)").arg(Tr(text), UnitTable::BuiltIn().rows[kPixelUnit].name);
  Filter filter{new QCheckBox(caption, this), new QLineEdit(minimum, this), new QLineEdit(maximum, this)};
  filter.minimum->setPlaceholderText(Tr("ids_countminimum"));
  filter.maximum->setPlaceholderText(Tr("ids_countmaximum"));
  // Set before the constructor connects the signals, so showing the stored state does not count as
  // a change.
  filter.on->setChecked(on);
  filter.minimum->setEnabled(on);
  filter.maximum->setEnabled(on);
  auto* limits = new QHBoxLayout;
  limits->addWidget(filter.minimum);
  limits->addWidget(filter.maximum);
  form->addRow(filter.on, limits);
  return filter;
}

// Gives the options as the controls show them, or nothing after a wrong limit. By then the user
// has been told and the focus is in the wrong field, so callers just stop.
std::optional<CountOptions> CountOptionDialog::ReadControls() {
  // Starts from the current options so that whatever has no control here is carried over
  // unchanged.
  CountOptions options = options_;
  options.objectColour = objectColour_->Color().rgb();
  options.labelColour = labelColour_->Color().rgb();
  const auto read = [](const Filter& filter, bool& on, double& low, double& high, QString& lowText, QString& highText) {
    on = filter.on->isChecked();
    if (!on) {
      // A filter that is off is not parsed: a wrong text left in its disabled boxes cannot keep
      // the dialog from closing.
      ClearLimits(low, high, lowText, highText);
      return true;
    }
    // ParseLimits says through `bad` which box was wrong: 0 is the minimum, and another value
    // sends the focus to the maximum.
    int bad = 0;
    const auto limits = ParseLimits(filter.minimum->text(), filter.maximum->text(), &bad);
    if (!limits) {
      (bad == 0 ? filter.minimum : filter.maximum)->setFocus();
      ShowError(Tr("ids_inputv"));
      return false;
    }
    std::tie(low, high) = *limits;
    // The trimmed text is kept beside the number, and is what the boxes show when the dialog is
    // opened again or a preset is applied.
    lowText = filter.minimum->text().trimmed();
    highText = filter.maximum->text().trimmed();
    return true;
  };
  if (!read(area_, options.areaOn, options.minArea, options.maxArea, options.minAreaText, options.maxAreaText) ||
      !read(perimeter_, options.perimeterOn, options.minPerimeter, options.maxPerimeter, options.minPerimeterText,
            options.maxPerimeterText))
    return std::nullopt;
  return options;
}

// The reverse of ReadControls: writes `options_` into the controls. The boxes are enabled
// explicitly because `toggled` does not come when the check mark stays as it was.
void CountOptionDialog::ShowValues() {
  objectColour_->SetColor(QColor(options_.objectColour));
  labelColour_->SetColor(QColor(options_.labelColour));
  const auto show = [](const Filter& filter, bool on, const QString& minimum, const QString& maximum) {
    filter.on->setChecked(on);
    filter.minimum->setText(minimum);
    filter.maximum->setText(maximum);
    filter.minimum->setEnabled(on);
    filter.maximum->setEnabled(on);
  };
  show(area_, options_.areaOn, options_.minAreaText, options_.maxAreaText);
  show(perimeter_, options_.perimeterOn, options_.minPerimeterText, options_.maxPerimeterText);
}

void CountOptionDialog::FillPresetMenu(QMenu& menu) {
  menu.clear();
  menu.addAction(Tr("ids_countpresetsave"), this, [this] { SavePreset(); });
  menu.addAction(Tr("ids_presetmanage"), this, &CountOptionDialog::ManagePresets);
  menu.addSeparator();
  for (size_t i = 0; i < presets_.size(); ++i)
    menu.addAction(EscapeMnemonics(presets_[i].name), this, [this, i] { ApplyPreset(static_cast<int>(i)); });
}

bool CountOptionDialog::SavePreset(const QString& name) {
  // The limits are checked before a name is asked for, so nobody names a preset that cannot be
  // saved. A full list ends it here too.
  const auto options = ReadControls();
  if (!options || presets_.size() >= static_cast<size_t>(kMaxCountPresets)) return false;
  QStringList taken;
  for (const CountOptionPreset& preset : presets_) taken << preset.name;
  const std::optional<QString> chosen =
      name.isEmpty() ? AskPresetName(this, {.taken = taken, .maxLength = kMaxCountPresetName}) : name;
  if (!chosen || taken.contains(*chosen)) return false;
  // The new preset goes into a copy that replaces `presets_` only once it is stored, so the menu
  // does not offer one that was not kept.
  std::vector<CountOptionPreset> presets = presets_;
  presets.push_back(
      {.name = chosen->left(kMaxCountPresetName), .objectColour = options->objectColour, .options = *options});
  if (!TellStored(StoreCountPresets(presets))) return false;
  presets_ = std::move(presets);
  return true;
}

void CountOptionDialog::ApplyPreset(int index) {
  // The index comes from a menu entry and is checked again, so a number outside the list does
  // nothing.
  if (index < 0 || index >= static_cast<int>(presets_.size())) return;
  options_ = presets_[index].options;
  // The preset keeps the object colour in a field of its own, and that field wins over the one
  // inside its options. The result is only shown here: it is stored when the user presses OK.
  options_.objectColour = presets_[index].objectColour;
  ShowValues();
  ok_->setEnabled(true);
}

void CountOptionDialog::ManagePresets() {
  std::vector<CountOptionPreset> copy = presets_;
  if (!ManagePresetList(this, copy, kCountPresetExtension, &ReadCountPresetFile, &CountPresetFile)) return;
  // Read back from storage rather than taken from the copy, so the list matches what was kept.
  // After a failure the old list stays.
  if (TellStored(StoreCountPresets(copy))) presets_ = StoredCountPresets();
}

void CountOptionDialog::accept() {
  const auto options = ReadControls();
  // With a wrong limit the dialog stays open for the user to correct it; nothing is stored until
  // both filters are valid.
  if (!options) return;
  options_ = *options;
  StoreCountOptions(options_);
  QDialog::accept();
}

CountSettingsDialog::CountSettingsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Tr("ids_countsettings"));
  scenario_ = Combo({"ids_grc", "ids_pta", "ids_phc"}, kCountScenario.Get(), this);
  outline_ = Combo({"ids_objcountosoutline", "ids_objcountosfilled", "ids_none"}, kCountOutline.Get(), this);
  fillHoles_ = new QCheckBox(Tr("ids_countfillholes"), this);
  fillHoles_->setChecked(kCountFillHoles.Get() != 0);
  cleanBorders_ = new QCheckBox(Tr("ids_countcleanborders"), this);
  cleanBorders_->setChecked(kCountCleanBorders.Get() != 0);
  label_ = Combo({"ids_xor", "ids_countlabelincolour", "ids_countlabelselected"}, kCountLabelMethod.Get(), this);
  labelType_ = Combo({"ids_index", "ids_sheet4", "ids_perimeter"}, kCountLabelType.Get(), this);
  auto* form = new QFormLayout;
  form->addRow(Tr("ids_countscenario"), scenario_);
  form->addRow(Tr("ids_countoutline"), outline_);
  form->addRow(fillHoles_);
  form->addRow(cleanBorders_);
  form->addRow(Tr("ids_countlabel"), label_);
  form->addRow(Tr("ids_countlabeltype"), labelType_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(MakeDialogButtons(*this));
  // Phases have no use for borders or labels, so those controls are disabled. Their values stay
  // visible, and return to use with another scenario.
  const auto showScenario = [this] {
    const bool phases = scenario_->currentIndex() == static_cast<int>(pixwerk::CountScenario::Phases);
    for (QWidget* control : std::initializer_list<QWidget*>{cleanBorders_, label_, labelType_})
      control->setEnabled(!phases);
  };
  showScenario();
  connect(scenario_, &QComboBox::currentIndexChanged, this, showScenario);
  // The snapshot that accept() compares with. It has to come last, when all controls hold their
  // stored values; taken earlier, it would make untouched settings look changed.
  shown_ = Shown();
}

// Check boxes become 1 or 0 so that they can be compared with, and stored as, the whole numbers of
// the settings.
CountSettingsDialog::Values CountSettingsDialog::Shown() const {
  return {.scenario = scenario_->currentIndex(),
          .outline = outline_->currentIndex(),
          .fillHoles = fillHoles_->isChecked() ? 1 : 0,
          .cleanBorders = cleanBorders_->isChecked() ? 1 : 0,
          .label = label_->currentIndex(),
          .labelType = labelType_->currentIndex()};
}

void CountSettingsDialog::accept() {
  // Only what the user changed is kept: a value left as the dialog showed it may have been saved meanwhile by another
  // copy of the program.
  const Values now = Shown();
  // Say the dialog opened with scenario 0 and still shows 0, while another copy of the program
  // saved 2 meanwhile: the 2 stays, because 0 to 0 is no change.
  KeepChanged(kCountScenario, shown_.scenario, now.scenario);
  KeepChanged(kCountOutline, shown_.outline, now.outline);
  KeepChanged(kCountFillHoles, shown_.fillHoles, now.fillHoles);
  // Phases have neither borders nor labels: those settings stay as they were.
  if (now.scenario != static_cast<int>(pixwerk::CountScenario::Phases)) {
    KeepChanged(kCountCleanBorders, shown_.cleanBorders, now.cleanBorders);
    KeepChanged(kCountLabelMethod, shown_.label, now.label);
    KeepChanged(kCountLabelType, shown_.labelType, now.labelType);
  }
  QDialog::accept();
}

CountAutoDialog::CountAutoDialog(Shell& shell, ImageWindow& window)
    : QDialog(&window), shell_(shell), engine_(shell.Service<CountEngine>()), window_(&window) {
  setObjectName(QStringLiteral("countAuto"));
  // Closing deletes the dialog, so others look it up with Of() instead of holding on to it.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Tr("ids_countauto"));
  FollowItsWindow(*this, shell, window);
  const auto state = CountEngine::StateOf(window.Document().get());
  // If the picture already has a count, the count's own original is used instead of the document's
  // image. ResetLevel chooses the same way, so the level's range and its value refer to one
  // picture.
  const SharedImage image = state ? state->segmentation.Original() : window.Document()->Image();
  // The histogram's ranges start in the colour space last shown.
  const pixwerk::ColourSpace space =
      kCountHistogramRgbChannel.Get() != 0 ? pixwerk::ColourSpace::Rgb : pixwerk::ColourSpace::Hsv;
  // The first category must exist before the controls are built, as the name box reads it, and the
  // code relies on there being at least one from here on.
  categories_.push_back({.category = {.name = Tr("ids_countobject"),
                                      .colour = options_.objectColour,
                                      .labelColour = options_.labelColour},
                         .range = {.space = space}});
  // The index does three jobs: it picks the page of the stack, the case in Recipe() and, by a
  // cast, the count method. The texts, pages and enumerators must keep the same order.
  method_ = Combo({"ids_countotsu", "ids_counthistogram", "ids_countcube"}, 0, this);
  list_ = new QListWidget(this);
  name_ = new QLineEdit(categories_[0].category.name, this);
  colour_ = new ColorButton(QColor(options_.objectColour), this);
  colour_->SetColor(QColor(options_.objectColour));
  add_ = new QPushButton(Tr("ids_countaddcategory"), this);
  remove_ = new QPushButton(Tr("ids_countremovecategory"), this);

  channel_ = Combo({"ids_luminance", "ids_red", "ids_green", "ids_blue"}, 0, this);
  objects_ = Combo({"ids_countbright", "ids_countdark"}, 0, this);
  // The count follows every number these boxes take: one typed beyond a range is brought into it, with a word.
  level_ = new RangeSpinBox(this);
  // The largest level follows the sample depth: 8 bits give 0 to 255, 12 bits give 0 to 4095.
  // Without an image, 255 is assumed.
  level_->setRange(0, image ? (1 << image->SampleBits()) - 1 : 255);
  BringTypedNumberIntoRange(*level_);
  auto* otsu = new QPushButton(Tr("ids_countotsu"), this);
  auto* otsuPage = new QWidget(this);
  auto* otsuForm = new QFormLayout(otsuPage);
  // The pages' rows continue the form above them, and so start at its edge.
  otsuForm->setContentsMargins(0, 0, 0, 0);
  auto* level = new QHBoxLayout;
  level->addWidget(level_, 1);
  level->addWidget(otsu);
  otsuForm->addRow(Tr("ids_countchannel"), channel_);
  otsuForm->addRow(QString(), objects_);
  otsuForm->addRow(Tr("ids_countlevel"), level);

  ranges_ = new ThresholdPanel(image, this);
  // The histogram method counts by colour ranges alone.
  ranges_->LockMode(ThresholdPanel::Mode::Colour);
  ranges_->SetColour({.space = space});

  tolerance_ = new RangeSpinBox(this);
  tolerance_->setRange(0, kMaxColourTolerance);
  BringTypedNumberIntoRange(*tolerance_);
  // Set before the signals are connected, so the default does not start a count.
  tolerance_->setValue(kDefaultColourTolerance);
  average_ = new QComboBox(this);
  for (const char* size : {"1 x 1", "3 x 3", "5 x 5", "7 x 7"}) average_->addItem(QString::fromLatin1(size));
  average_->setCurrentIndex(kCountCubeAverage.Get());
  auto* pick = new QPushButton(Tr("ids_countpick"), this);
  auto* cubePage = new QWidget(this);
  auto* cubeForm = new QFormLayout(cubePage);
  cubeForm->setContentsMargins(0, 0, 0, 0);
  cubeForm->addRow(Tr("ids_counttolerance"), tolerance_);
  cubeForm->addRow(Tr("ids_countaverage"), average_);
  cubeForm->addRow(pick);

  auto* pages = new QStackedWidget(this);
  pages->addWidget(otsuPage);
  pages->addWidget(ranges_);
  pages->addWidget(cubePage);

  auto* category = new QHBoxLayout;
  category->addWidget(name_, 1);
  category->addWidget(colour_);
  auto* listButtons = new QHBoxLayout;
  listButtons->addWidget(add_);
  listButtons->addWidget(remove_);
  auto* form = new QFormLayout;
  form->addRow(Tr("ids_countmethod"), method_);
  form->addRow(list_);
  form->addRow(listButtons);
  form->addRow(Tr("ids_cate"), category);
  // The method's page continues the form: its fields start in the same column.
  AlignLabels(FormLabels(*form) + FormLabels(*otsuForm) + FormLabels(*cubeForm) + ranges_->Labels());
  auto* options = new QPushButton(Tr("ids_countoptions"), this);
  auto* preset = new QPushButton(Tr("ids_countpreset"), this);
  auto* presetMenu = new QMenu(preset);
  preset->setMenu(presetMenu);
  connect(presetMenu, &QMenu::aboutToShow, this, [this, presetMenu] { FillPresetMenu(*presetMenu); });
  auto* buttons = MakeDialogButtons(*this, QDialogButtonBox::Close);
  buttons->addButton(preset, QDialogButtonBox::ActionRole);
  buttons->addButton(options, QDialogButtonBox::ActionRole);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(pages, 1);
  layout->addWidget(buttons);
  // Enter ends the typing of a name or a value, and nothing more: the dialog would otherwise click the first of its
  // buttons, which adds a category.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);

  // Fits the dialog to the chosen method. The first method counts a single category, so the list
  // and its buttons are hidden for it.
  const auto showMethod = [this, pages] {
    const bool several = method_->currentIndex() != 0;
    pages->setCurrentIndex(method_->currentIndex());
    for (QWidget* widget : std::initializer_list<QWidget*>{list_, add_, remove_}) widget->setVisible(several);
    // The stack would keep room for its largest page, the histogram's, below the few rows of the others: the pages
    // not shown take none, and the dialog fits the one that is.
    for (int i = 0; i < pages->count(); ++i) {
      const auto policy = i == pages->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
      pages->widget(i)->setSizePolicy(policy, policy);
    }
    // Now, not once the posted layout requests come, so that the dialog may also shrink.
    pages->updateGeometry();
    QDialog::layout()->activate();
    adjustSize();
  };
  // These three run before the connections are made: the controls are filled without side effects,
  // and the one count at opening comes from ResetLevel.
  showMethod();
  ShowCategory();
  ResetLevel();
  connect(method_, &QComboBox::currentIndexChanged, this, [this, showMethod] {
    // The first method uses only the first category and hides the list, so the name and colour
    // fields must go back to that category or they would edit one that is not counted.
    if (method_->currentIndex() == 0) SetCurrentCategory(0);
    showMethod();
    Count();
  });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is -1 when the list has no current row; the current category then stays.
    if (row >= 0) SetCurrentCategory(row);
  });
  connect(add_, &QPushButton::clicked, this, [this] {
    // The number offered is one more than the categories there are: with two in the list, the new
    // one is called 3. Adding starts no count by itself.
    AddCategory(Tr("ids_countobject") + QStringLiteral(" %1").arg(categories_.size() + 1), qRgb(0, 0, 255));
  });
  connect(remove_, &QPushButton::clicked, this, [this] {
    // The last category cannot be removed, since the code reads `categories_[current_]` without a
    // check.
    if (categories_.size() < 2) return;
    categories_.erase(categories_.begin() + current_);
    // Keeps the index inside the shorter list: when the last of three is removed, 2 becomes 1.
    // Removing an earlier one selects the category that moved into its place.
    current_ = std::min<int>(current_, static_cast<int>(categories_.size()) - 1);
    ShowCategory();
    Count();
  });
  connect(name_, &QLineEdit::editingFinished, this, [this] {
    categories_[current_].category.name = name_->text();
    // Refills the list as well, because the new name has to appear in its row.
    ShowCategory();
    Count();
  });
  connect(colour_, &ColorButton::ColorChosen, this, [this](const QColor& chosen) {
    categories_[current_].category.colour = chosen.rgb();
    // The first category's colour is the options' object colour, which they would otherwise give back.
    if (current_ == 0) options_.objectColour = chosen.rgb();
    Count();
  });
  connect(channel_, &QComboBox::currentIndexChanged, this, &CountAutoDialog::ResetLevel);
  connect(objects_, &QComboBox::currentIndexChanged, this, &CountAutoDialog::Count);
  connect(level_, &QSpinBox::valueChanged, this, &CountAutoDialog::Count);
  connect(otsu, &QPushButton::clicked, this, &CountAutoDialog::ResetLevel);
  connect(ranges_, &ThresholdPanel::Changed, this, [this] {
    // The panel edits the current category only. Its colour space is stored as well, for the next
    // dialog to start with.
    categories_[current_].range = ranges_->Colour();
    kCountHistogramRgbChannel.Set(ranges_->Colour().space == pixwerk::ColourSpace::Rgb ? 1 : 0);
    Count();
  });
  connect(tolerance_, &QSpinBox::valueChanged, this, &CountAutoDialog::Count);
  // Does not count: the averaging matters when a colour is picked, and colours already picked keep
  // their values.
  connect(average_, &QComboBox::currentIndexChanged, this, [](int index) { kCountCubeAverage.Set(index); });
  connect(pick, &QPushButton::clicked, this, [this] { shell_.ChooseTool(kCountPickTool); });
  connect(options, &QPushButton::clicked, this, [this] {
    CountOptionDialog dialog(options_, this);
    // The options dialog has stored the options itself on OK; here they are taken into the running
    // count.
    if (dialog.exec() == QDialog::Accepted) SetOptions(dialog.Options());
  });
}

void FollowItsWindow(QDialog& dialog, Shell& shell, const ImageWindow& window) {
  const DocumentWindow* const own = &window;
  // A null window means that no document window is active; the dialog then stays as it is instead
  // of hiding. The dialog is the context object, so the connection ends when it is deleted.
  QObject::connect(&shell, &Shell::ActiveWindowChanged, &dialog, [&dialog, own](const DocumentWindow* active) {
    if (active) dialog.setVisible(active == own);
  });
}

CountAutoDialog* CountAutoDialog::Of(const ImageWindow& window) {
  // Relies on the object name set in the constructor and on the window being the dialog's direct
  // parent; a change to either would make an open dialog impossible to find.
  return window.findChild<CountAutoDialog*>(QStringLiteral("countAuto"), Qt::FindDirectChildrenOnly);
}

void CountAutoDialog::SetOptions(const CountOptions& options) {
  options_ = options;
  // The object colour belongs to the first category alone, while the label colour is shared by all
  // of them.
  categories_[0].category.colour = options.objectColour;
  for (Category& category : categories_) category.category.labelColour = options.labelColour;
  ShowCategory();
  Count();
}

bool CountAutoDialog::AddCategory(const QString& name, QRgb colour) {
  if (categories_.size() >= kMaxCategories) return false;
  // The new range starts in the colour space the panel shows now. Recipe() leaves out ranges of
  // another space, so the category would otherwise drop out of a histogram count.
  categories_.push_back({.category = {.name = name, .colour = colour, .labelColour = options_.labelColour},
                         .range = {.space = ranges_->Colour().space}});
  current_ = static_cast<int>(categories_.size()) - 1;
  ShowCategory();
  return true;
}

void CountAutoDialog::SetCurrentCategory(int index) {
  if (index < 0 || index >= static_cast<int>(categories_.size()) || index == current_) return;
  current_ = index;
  // Shown without a refill of the list: a click on a row tells of it while the list is still at work on that row.
  ShowCurrentCategory();
}

void CountAutoDialog::ShowCategory() {
  // Emptying and refilling the list may move its current row. The signal is blocked so that this
  // cannot change `current_` on the way.
  const QSignalBlocker blockList(list_);
  list_->clear();
  for (const Category& category : categories_) list_->addItem(category.category.name);
  ShowCurrentCategory();
}

void CountAutoDialog::ShowCurrentCategory() {
  const QSignalBlocker blockList(list_);
  // Blocked so that filling the panel is not taken for an edit, which would write the range back
  // and start a count.
  const QSignalBlocker blockRanges(ranges_);
  list_->setCurrentRow(current_);
  const Category& category = categories_[current_];
  name_->setText(category.category.name);
  colour_->SetColor(QColor(category.category.colour));
  ranges_->SetColour(category.range);
  // The last category stays, and there are at most sixteen.
  add_->setEnabled(categories_.size() < kMaxCategories);
  remove_->setEnabled(categories_.size() > 1);
}

void CountAutoDialog::PickColour(QPoint pixel) {
  // Begin comes before StateOf, because the colour is read from the count's state and the state is
  // used below without a test for null.
  if (!window_ || !engine_.Begin(*window_->Document())) return;
  const auto state = CountEngine::StateOf(window_->Document().get());
  // Matches the entries of the averaging combo: index 2, shown as 5 x 5, averages a square 5
  // pixels wide.
  constexpr int kAverages[] = {1, 3, 5, 7};
  const auto colour =
      state->segmentation.PickColour(pixel, kAverages[average_->currentIndex()], pixwerk::ColourSpace::Rgb);
  // A negative first value means that no colour was found there; the pick is dropped and the
  // method stays.
  if (colour[0] < 0) return;
  // Picking a colour moves the user to the colour cube. The change of method runs a count of its
  // own, still without this colour; the count at the end includes it.
  if (method_->currentIndex() != 2) method_->setCurrentIndex(2);
  categories_[current_].colours.push_back(colour);
  Count();
}

void CountAutoDialog::ResetLevel() {
  if (!window_ || !window_->Document()) return;
  const auto state = CountEngine::StateOf(window_->Document().get());
  const SharedImage image = state ? state->segmentation.Original() : window_->Document()->Image();
  if (!image) return;
  const QRect region = state ? state->segmentation.Region() : QRect();
  // Blocked so that the new level does not start a count of its own. The explicit count below then
  // runs exactly once, also when another channel happens to give the same level and no signal
  // would come.
  const QSignalBlocker blocker(level_);
  level_->setValue(pixwerk::CountOtsuLevel(*image, kChannels[channel_->currentIndex()], region));
  Count();
}

// Turns the controls and categories into what the engine counts by. It reads the controls and
// changes nothing, and needs the window and its document to exist, which Count() checks first.
pixwerk::CountRecipe CountAutoDialog::Recipe() const {
  switch (method_->currentIndex()) {
    case 0:
      return {.method = pixwerk::CountMethod::Otsu,
              .channel = kChannels[channel_->currentIndex()],
              .brightObjects = objects_->currentIndex() == 0,
              .level = level_->value()};
    case 1: {
      // Only ranges in the space the panel shows are passed on, but each keeps its category
      // number. With three categories of which the second is in the other space, the recipe has
      // ranges for 0 and 2 and still says three categories.
      pixwerk::CountRecipe recipe{.method = pixwerk::CountMethod::Histogram, .space = ranges_->Colour().space};
      recipe.categories = static_cast<int>(categories_.size());
      for (size_t i = 0; i < categories_.size(); ++i)
        if (categories_[i].range.space == recipe.space)
          recipe.ranges.push_back(
              {.category = static_cast<int>(i), .low = categories_[i].range.low, .high = categories_[i].range.high});
      return recipe;
    }
    default: break;
  }
  // The colour cube: a box about each picked colour, its tolerance given for eight bits.
  pixwerk::CountRecipe recipe{.method = pixwerk::CountMethod::ColourCube, .space = pixwerk::ColourSpace::Rgb};
  recipe.categories = static_cast<int>(categories_.size());
  const SharedImage& image = window_->Document()->Image();
  // The tolerance is scaled to the sample depth. For 12 bits the shift is 4, so a tolerance of 10
  // becomes 160 and a picked value of 2000 gives 1840 to 2160. With 8 bits or fewer it stays 10.
  const int shift = image ? std::max(image->SampleBits() - 8, 0) : 0;
  const int tolerance = tolerance_->value() << shift;
  for (size_t i = 0; i < categories_.size(); ++i)
    for (const auto& colour : categories_[i].colours) {
      // Each picked colour gives a range of its own under its category's number: three picks give
      // three ranges, and a category without picks gives none.
      pixwerk::ChannelRange range{.category = static_cast<int>(i)};
      for (int c = 0; c < 3; ++c) {
        range.low[c] = colour[c] - tolerance;
        range.high[c] = colour[c] + tolerance;
      }
      recipe.ranges.push_back(range);
    }
  return recipe;
}

// The one place where the dialog hands its state to the engine; nearly every control ends up here.
void CountAutoDialog::Count() {
  if (!window_ || !window_->Document()) return;
  const pixwerk::CountRecipe recipe = Recipe();
  std::vector<CountCategory> categories;
  std::vector<QRgb> colours;
  const size_t used = recipe.method == pixwerk::CountMethod::Otsu ? 1 : categories_.size();
  // Both lists follow the order of `categories_`, so position i is the same category in the names,
  // in the filter colours and in the recipe's ranges.
  for (size_t i = 0; i < used; ++i) {
    categories.push_back(categories_[i].category);
    colours.push_back(categories_[i].category.colour);
  }
  if (recipe.method == pixwerk::CountMethod::ColourCube && recipe.ranges.empty()) {
    // Nothing picked yet: the picture as it is.
    engine_.ShowInput(*window_->Document(), std::move(categories));
    return;
  }
  engine_.Run(window_->Document(), recipe, FiltersOf(options_, colours), std::move(categories));
}

pixwerk::CountMethod CountAutoDialog::CurrentMethod() const {
  return static_cast<pixwerk::CountMethod>(method_->currentIndex());
}

// Records the controls of all the methods, not just the current one, along with the categories the
// method uses. The label colour and the size filters are not part of it.
MethodPreset CountAutoDialog::CurrentPreset(const QString& name) const {
  MethodPreset preset{.name = name,
                      .channel = channel_->currentIndex(),
                      .brightObjects = objects_->currentIndex() == 0,
                      .level = level_->value(),
                      .space = ranges_->Colour().space,
                      .tolerance = tolerance_->value(),
                      .average = average_->currentIndex()};
  const size_t used = CurrentMethod() == pixwerk::CountMethod::Otsu ? 1 : categories_.size();
  for (size_t i = 0; i < used; ++i) {
    const Category& category = categories_[i];
    preset.categories.push_back({.name = category.category.name,
                                 .colour = category.category.colour,
                                 .low = category.range.low,
                                 .high = category.range.high,
                                 .colours = category.colours});
  }
  return preset;
}

void CountAutoDialog::ApplyPreset(const MethodPreset& preset) {
  // Replaces all categories. A preset holds no label colour, so that comes from the current
  // options. The method is left alone: the menu offers only presets stored for the method in use.
  categories_.clear();
  for (const MethodPreset::Category& category : preset.categories)
    categories_.push_back(
        {.category = {.name = category.name, .colour = category.colour, .labelColour = options_.labelColour},
         .range = {.space = preset.space, .low = category.low, .high = category.high},
         .colours = category.colours});
  current_ = 0;
  // Keeps the options in step with the first category; otherwise the options dialog would open
  // with the old colour and give it back on OK.
  if (!categories_.empty()) options_.objectColour = categories_[0].category.colour;
  {
    // Five controls change here, and most of them would start a count with half of the preset
    // applied. They are silenced, and one count follows when everything is in place.
    const QSignalBlocker channel(channel_), objects(objects_), level(level_), tolerance(tolerance_), average(average_);
    channel_->setCurrentIndex(preset.channel);
    objects_->setCurrentIndex(preset.brightObjects ? 0 : 1);
    level_->setValue(preset.level);
    tolerance_->setValue(preset.tolerance);
    average_->setCurrentIndex(preset.average);
  }
  ShowCategory();
  Count();
}

bool CountAutoDialog::SavePreset(const QString& name) {
  // A number still being typed beyond its range is brought into it, with a word, before it is kept.
  for (QSpinBox* box : findChildren<QSpinBox*>()) FinishTypedNumber(*box);
  // The list is read from storage for each save, so it includes what was stored since the dialog
  // opened.
  std::vector<MethodPreset> presets = StoredMethodPresets(CurrentMethod());
  if (presets.size() >= static_cast<size_t>(kMaxCountPresets)) return false;
  QStringList taken;
  for (const MethodPreset& preset : presets) taken << preset.name;
  const std::optional<QString> chosen =
      name.isEmpty() ? AskPresetName(this, {.taken = taken, .maxLength = kMaxCountPresetName}) : name;
  if (!chosen || taken.contains(*chosen)) return false;
  presets.push_back(CurrentPreset(chosen->left(kMaxCountPresetName)));
  return TellStored(StoreMethodPresets(CurrentMethod(), presets));
}

void CountAutoDialog::FillPresetMenu(QMenu& menu) {
  menu.clear();
  // The actions take the method by value: they act on the list the menu was filled from.
  const pixwerk::CountMethod method = CurrentMethod();
  menu.addAction(Tr("ids_countpresetsave"), this, [this] { SavePreset(); });
  menu.addAction(Tr("ids_presetmanage"), this, [this, method] {
    std::vector<MethodPreset> copy = StoredMethodPresets(method);
    const auto read = [method](const QByteArray& bytes) { return ReadMethodPresetFile(bytes, method); };
    const auto write = [method](const std::vector<MethodPreset>& presets) { return MethodPresetFile(presets, method); };
    if (ManagePresetList(this, copy, MethodPresetExtension(method), read, write))
      TellStored(StoreMethodPresets(method, copy));
  });
  menu.addSeparator();
  // The preset is copied into its action, because the list read here is gone by the time the entry
  // is clicked.
  for (const MethodPreset& preset : StoredMethodPresets(method))
    menu.addAction(EscapeMnemonics(preset.name), this, [this, preset] { ApplyPreset(preset); });
}

}  // namespace skylarq
