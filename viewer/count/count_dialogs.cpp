#include "viewer/count/count_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "viewer/count/count_engine.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/image_window.h"
#include "viewer/widgets/color_button.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

QComboBox* Combo(std::initializer_list<const char*> texts, int current, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  for (const char* text : texts) combo->addItem(Tr(text));
  combo->setCurrentIndex(current);
  return combo;
}

QDialogButtonBox* Buttons(QDialog& dialog, QDialogButtonBox::StandardButtons buttons) {
  auto* box = new QDialogButtonBox(buttons, &dialog);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return box;
}

constexpr pixwerk::Channel kChannels[] = {pixwerk::Channel::Luminance, pixwerk::Channel::Red, pixwerk::Channel::Green,
                                          pixwerk::Channel::Blue};

}  // namespace

CountOptionDialog::CountOptionDialog(const CountOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
  setWindowTitle(PlainText(Tr("ids_countoptions")));
  auto* form = new QFormLayout;
  objectColour_ = new ColorButton(QColor(qRgb(255, 0, 0)), this);
  objectColour_->SetColor(QColor(options.objectColour));
  labelColour_ = new ColorButton(QColor(qRgb(0, 255, 0)), this);
  labelColour_->SetColor(QColor(options.labelColour));
  form->addRow(Tr("ids_countobjectcolour"), objectColour_);
  form->addRow(Tr("ids_countlabelcolour"), labelColour_);
  area_ = AddFilter(form, "ids_countareafilter", options.areaOn, options.minAreaText, options.maxAreaText);
  perimeter_ = AddFilter(form, "ids_countperimeterfilter", options.perimeterOn, options.minPerimeterText,
                         options.maxPerimeterText);
  auto* buttons = Buttons(*this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setEnabled(false);
  const auto changed = [this] { ok_->setEnabled(true); };
  connect(objectColour_, &ColorButton::ColorChosen, this, changed);
  connect(labelColour_, &ColorButton::ColorChosen, this, changed);
  for (const Filter& filter : {area_, perimeter_}) {
    connect(filter.on, &QCheckBox::toggled, this, [filter, changed](bool on) {
      filter.minimum->setEnabled(on);
      filter.maximum->setEnabled(on);
      changed();
    });
    connect(filter.minimum, &QLineEdit::textEdited, this, changed);
    connect(filter.maximum, &QLineEdit::textEdited, this, changed);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

CountOptionDialog::Filter CountOptionDialog::AddFilter(QFormLayout* form, const char* text, bool on,
                                                       const QString& minimum, const QString& maximum) {
  Filter filter{new QCheckBox(Tr(text), this), new QLineEdit(minimum, this), new QLineEdit(maximum, this)};
  filter.on->setChecked(on);
  filter.minimum->setEnabled(on);
  filter.maximum->setEnabled(on);
  auto* limits = new QHBoxLayout;
  limits->addWidget(filter.minimum);
  limits->addWidget(filter.maximum);
  form->addRow(filter.on, limits);
  return filter;
}

void CountOptionDialog::accept() {
  CountOptions options = options_;
  options.objectColour = objectColour_->Color().rgb();
  options.labelColour = labelColour_->Color().rgb();
  const auto read = [this](const Filter& filter, bool& on, double& low, double& high, QString& lowText,
                           QString& highText) {
    on = filter.on->isChecked();
    if (!on) {
      low = 0;
      high = FLT_MAX;
      lowText.clear();
      highText.clear();
      return true;
    }
    int bad = 0;
    const auto limits = ParseLimits(filter.minimum->text(), filter.maximum->text(), &bad);
    if (!limits) {
      (bad == 0 ? filter.minimum : filter.maximum)->setFocus();
      ShowError(Tr("ids_inputv"));
      return false;
    }
    std::tie(low, high) = *limits;
    lowText = filter.minimum->text().trimmed();
    highText = filter.maximum->text().trimmed();
    return true;
  };
  if (!read(area_, options.areaOn, options.minArea, options.maxArea, options.minAreaText, options.maxAreaText) ||
      !read(perimeter_, options.perimeterOn, options.minPerimeter, options.maxPerimeter, options.minPerimeterText,
            options.maxPerimeterText))
    return;
  options_ = options;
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
  label_ = Combo({"ids_xor", "ids_true", "ids_false"}, kCountLabelMethod.Get(), this);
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
  layout->addWidget(Buttons(*this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
}

void CountSettingsDialog::accept() {
  kCountScenario.Set(scenario_->currentIndex());
  kCountOutline.Set(outline_->currentIndex());
  kCountFillHoles.Set(fillHoles_->isChecked() ? 1 : 0);
  kCountCleanBorders.Set(cleanBorders_->isChecked() ? 1 : 0);
  kCountLabelMethod.Set(label_->currentIndex());
  kCountLabelType.Set(labelType_->currentIndex());
  QDialog::accept();
}

CountAutoDialog::CountAutoDialog(CountEngine& engine, ImageWindow& window)
    : QDialog(&window), engine_(engine), window_(&window) {
  setObjectName(QStringLiteral("countAuto"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Tr("ids_countauto"));
  name_ = new QLineEdit(Tr("ids_countobject"), this);
  colour_ = new ColorButton(QColor(options_.objectColour), this);
  colour_->SetColor(QColor(options_.objectColour));
  channel_ = Combo({"ids_luminance", "ids_red", "ids_green", "ids_blue"}, 0, this);
  objects_ = Combo({"ids_countbright", "ids_countdark"}, 0, this);
  level_ = new QSpinBox(this);
  const SharedImage& image = window.Document()->Image();
  level_->setRange(0, image ? (1 << image->SampleBits()) - 1 : 255);
  auto* otsu = new QPushButton(Tr("ids_countotsu"), this);
  auto* options = new QPushButton(Tr("ids_countoptions"), this);

  auto* category = new QHBoxLayout;
  category->addWidget(name_, 1);
  category->addWidget(colour_);
  auto* level = new QHBoxLayout;
  level->addWidget(level_, 1);
  level->addWidget(otsu);
  auto* form = new QFormLayout;
  form->addRow(Tr("ids_cate"), category);
  form->addRow(Tr("ids_countmethod"), Combo({"ids_countotsu"}, 0, this));
  form->addRow(Tr("ids_countchannel"), channel_);
  form->addRow(QString(), objects_);
  form->addRow(Tr("ids_countlevel"), level);
  auto* buttons = Buttons(*this, QDialogButtonBox::Close);
  buttons->addButton(options, QDialogButtonBox::ActionRole);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  ResetLevel();
  connect(name_, &QLineEdit::editingFinished, this, &CountAutoDialog::Count);
  connect(colour_, &ColorButton::ColorChosen, this, &CountAutoDialog::Count);
  connect(channel_, &QComboBox::currentIndexChanged, this, &CountAutoDialog::ResetLevel);
  connect(objects_, &QComboBox::currentIndexChanged, this, &CountAutoDialog::Count);
  connect(level_, &QSpinBox::valueChanged, this, &CountAutoDialog::Count);
  connect(otsu, &QPushButton::clicked, this, &CountAutoDialog::ResetLevel);
  connect(options, &QPushButton::clicked, this, [this] {
    CountOptionDialog dialog(options_, this);
    if (dialog.exec() == QDialog::Accepted) SetOptions(dialog.Options());
  });
}

CountAutoDialog* CountAutoDialog::Of(const ImageWindow& window) {
  return window.findChild<CountAutoDialog*>(QStringLiteral("countAuto"), Qt::FindDirectChildrenOnly);
}

void CountAutoDialog::SetOptions(const CountOptions& options) {
  options_ = options;
  colour_->SetColor(QColor(options.objectColour));
  Count();
}

void CountAutoDialog::ResetLevel() {
  if (!window_ || !window_->Document()) return;
  const auto state = CountEngine::StateOf(window_->Document().get());
  const SharedImage image = state ? state->segmentation.Original() : window_->Document()->Image();
  if (!image) return;
  const QRect region = state ? state->segmentation.Region() : QRect();
  const QSignalBlocker blocker(level_);
  level_->setValue(pixwerk::CountOtsuLevel(*image, kChannels[channel_->currentIndex()], region));
  Count();
}

void CountAutoDialog::Count() {
  if (!window_ || !window_->Document()) return;
  options_.objectColour = colour_->Color().rgb();
  const pixwerk::CountRecipe recipe{.method = pixwerk::CountMethod::Otsu,
                                    .channel = kChannels[channel_->currentIndex()],
                                    .brightObjects = objects_->currentIndex() == 0,
                                    .level = level_->value()};
  const CountCategory category{
      .name = name_->text(), .colour = options_.objectColour, .labelColour = options_.labelColour};
  engine_.Run(window_->Document(), recipe, FiltersOf(options_, {category.colour}), {category});
}

}  // namespace skylarq
