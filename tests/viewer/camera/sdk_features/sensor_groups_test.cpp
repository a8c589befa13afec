// The groups of single sensor options, over simulated cameras that have them.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <functional>
#include <tuple>

#include "include/orvex/options.h"
#include "tests/viewer/camera/sdk_features/sdk_feature_test.h"
#include "tests/viewer/support/dialog_script.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/slider_row.h"
#include "viewer/capture/capture.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"
#include "viewer/widgets/color_button.h"

namespace skylarq::camera {
namespace {

// Works the lists, sliders, boxes and buttons of the sensor groups and compares what the camera
// then holds with what the widgets show. A test opens a simulated model that has the feature,
// finds the widgets by type, caption or position, changes one and reads the option back. SetFormat
// changes the format past the pane, so a test either reloads the pane afterwards or checks that a
// group follows by itself. Widgets are looked up again after another camera is opened, because
// those found before belong to the earlier one.
class SensorGroupsTest : public SdkFeatureTest {
 protected:
  ChoiceRow& Choice(GroupId id) {
    // findChild gives a single list, so a group with several, such as the shutter group, has to be
    // searched with findChildren instead.
    auto* choice = Group(id).findChild<ChoiceRow*>();
    if (!choice) throw std::runtime_error("There is no list.");
    return *choice;
  }

  void SetFormat(int bitDepth, int pixelFormat) {
    // Both options are written inside one geometry change, the depth before the format. A negative
    // result for the depth ends the change there, and the format is not written.
    Live().Session()->ChangeGeometry([bitDepth, pixelFormat](kavrel::Source& source) {
      if (const HRESULT result = source.Camera()->put_Option(ORVEX_OPTION_BITDEPTH, bitDepth); result < 0) {
        return result;
      }
      return source.Camera()->put_Option(ORVEX_OPTION_PIXEL_FORMAT, pixelFormat);
    });
  }
};

bool Contains(const std::vector<GroupId>& ids, GroupId id) { return std::ranges::find(ids, id) != ids.end(); }

TEST_F(SensorGroupsTest, TheBlackLevelReachesAsFarAsTheOutputIsDeep) {
  Open("Orvex M22");
  const std::vector<GroupId> ids = Ids();
  // In the order of the table, and only what the camera has.
  const std::vector<GroupId> order{GroupId::Histogram, GroupId::BlackLevel, GroupId::DynamicDefect, GroupId::Sharpen,
                                   GroupId::Preset};
  std::vector<GroupId> seen;
  // The filter keeps the pane's own order, so one comparison proves that the five groups are
  // there, once each and in this sequence, while other groups may stand between them.
  std::ranges::copy_if(ids, std::back_inserter(seen), [&order](GroupId id) { return Contains(order, id); });
  EXPECT_EQ(seen, order);
  for (const GroupId absent : {GroupId::Cool, GroupId::Heat, GroupId::ConversionGain, GroupId::Hdr, GroupId::Cds}) {
    EXPECT_FALSE(Contains(ids, absent)) << static_cast<int>(absent);
  }

  EXPECT_EQ(Row(GroupId::BlackLevel, "Black Level").Slider().maximum(), 31);
  EXPECT_EQ(Row(GroupId::BlackLevel, "Black Level").EndTexts(), (std::pair<QString, QString>{"0", "31"}));
  SetFormat(1, ORVEX_PIXELFORMAT_RAW10);
  Pane().ReloadAll();
  // Looked up again after the reload, so the test does not depend on whether a reload keeps the
  // same row.
  SliderRow& level = Row(GroupId::BlackLevel, "Black Level");
  // Two more bits multiply the eight-bit top by four: 31 * 4 = 124.
  EXPECT_EQ(level.Slider().maximum(), 124);
  EXPECT_EQ(level.EndTexts(), (std::pair<QString, QString>{"0", "124"})) << "the top end follows the depth";
  level.Slider().setValue(124);
  EXPECT_EQ(Option(ORVEX_OPTION_BLACK_LEVEL), 124);
  EXPECT_EQ(level.ValueText().text(), "124");
  SetFormat(0, ORVEX_PIXELFORMAT_RAW8);
  // The lowest denoise is none at all.
  Open("Orvex M09");
  EXPECT_EQ(Row(GroupId::Denoise, Tr("ids_den")).EndTexts(), (std::pair<QString, QString>{"0 (Disabled)", "100"}));
}

TEST_F(SensorGroupsTest, TheBlackLevelsTopFollowsTheDepthOfTheFormatInUse) {
  struct Case {
    const char* model;
    int bitDepth;
    int pixelFormat;
    int top;
  };
  // The top is 31 shifted by the bits beyond eight: 31 << 2 = 124 for ten bits and 31 << 8 = 7936
  // for sixteen. Depth option 1 appears with both, so the top has to come from the format and not
  // from that option.
  for (const Case& c :
       {Case{"Orvex M22", 0, ORVEX_PIXELFORMAT_RAW8, 31}, Case{"Orvex M22", 1, ORVEX_PIXELFORMAT_RAW10, 124},
        Case{"Orvex M19", 0, ORVEX_PIXELFORMAT_RAW8, 31}, Case{"Orvex M19", 1, ORVEX_PIXELFORMAT_RAW16, 7936}}) {
    SCOPED_TRACE(testing::Message() << c.model << " " << c.pixelFormat);
    Open(c.model);
    SetFormat(c.bitDepth, c.pixelFormat);
    Pane().ReloadAll();
    SliderRow& level = Row(GroupId::BlackLevel, "Black Level");
    EXPECT_EQ(level.Slider().maximum(), c.top);
    // The deepest format of the model lets the top through whole.
    level.Slider().setValue(c.top);
    // Writing the top itself shows that the slider's range is not wider than what the camera takes
    // and gives back.
    EXPECT_EQ(Option(ORVEX_OPTION_BLACK_LEVEL), c.top);
    SetFormat(0, ORVEX_PIXELFORMAT_RAW8);
  }
}

TEST_F(SensorGroupsTest, PackedThresholdsKeepTheOtherHalfAndTheButtonsWriteTheirWords) {
  Open("Orvex M22");
  SliderRow& dead = Row(GroupId::DynamicDefect, "Dead");
  SliderRow& hot = Row(GroupId::DynamicDefect, "Hot");
  ASSERT_TRUE(ClickButton(Group(GroupId::DynamicDefect), "Default"));
  // 0x5A is 90, once in each half of the word; the rows show hundredths, hence 0.90.
  EXPECT_EQ(Option(ORVEX_OPTION_DYNAMIC_DEFECT), 0x005A005A);
  EXPECT_EQ(dead.ValueText().text(), "0.90");
  hot.Slider().setValue(40);
  // 40 is 0x28 and lands in the low half, the hot threshold. The high half must still hold 0x5A
  // for the dead one, so a slider has to merge its field into the word instead of overwriting it.
  EXPECT_EQ(Option(ORVEX_OPTION_DYNAMIC_DEFECT), 0x005A0028);
  EXPECT_EQ(dead.ValueText().text(), "0.90");
  EXPECT_EQ(hot.ValueText().text(), "0.40");
  ASSERT_TRUE(ClickButton(Group(GroupId::DynamicDefect), "Disable"));
  EXPECT_EQ(Option(ORVEX_OPTION_DYNAMIC_DEFECT), 0);
  // The button writes the whole word at once, so the group has to bring the sliders back in line
  // with it.
  EXPECT_EQ(dead.Slider().value(), 0);

  // The three fields of sharpening share a word in the same way.
  Row(GroupId::Sharpen, "Radius").Slider().setValue(4);
  Row(GroupId::Sharpen, "Strength").Slider().setValue(300);
  Row(GroupId::Sharpen, "Threshold").Slider().setValue(20);
  // The threshold sits from bit 24, the radius from bit 16 and the strength below them. The
  // strength of 300 needs more than eight bits, so the word is 0x1404012C. Three separate writes
  // made it, and one that dropped its neighbours' fields would show here.
  EXPECT_EQ(Option(ORVEX_OPTION_SHARPENING), 20 << 24 | 4 << 16 | 300);
  ASSERT_TRUE(ClickButton(Group(GroupId::Sharpen), "Default"));
  // Only the radius has a default other than zero: 2 in its field, with strength and threshold
  // cleared.
  EXPECT_EQ(Option(ORVEX_OPTION_SHARPENING), 2 << 16);
  EXPECT_EQ(Row(GroupId::Sharpen, "Radius").ValueText().text(), "2");
  EXPECT_EQ(Row(GroupId::Sharpen, "Strength").Slider().value(), 0);
}

TEST_F(SensorGroupsTest, AnHdrFormatGreysTheConversionGain) {
  Open("Orvex M58");
  const std::vector<GroupId> ids = Ids();
  for (const GroupId id : {GroupId::ConversionGain, GroupId::Hdr, GroupId::Cool, GroupId::Heat}) {
    EXPECT_TRUE(Contains(ids, id)) << static_cast<int>(id);
  }
  ChoiceRow& gain = Choice(GroupId::ConversionGain);
  ASSERT_EQ(gain.count(), 2);
  EXPECT_TRUE(gain.isEnabled());
  gain.setCurrentIndex(0);
  emit gain.activated(0);  // "HCG"
  // The first entry stands for the camera's value 1, not for its index 0; the list has to
  // translate between the two.
  EXPECT_EQ(Option(ORVEX_OPTION_CG), 1);
  EXPECT_EQ(gain.currentText(), "HCG");

  SetFormat(1, ORVEX_PIXELFORMAT_HDR12HL);
  // No reload comes between the format change and this check, so the group must follow the
  // session's change by itself. The same reference is used throughout, which also means that the
  // list must not be rebuilt on the way.
  EXPECT_FALSE(gain.isEnabled());
  SetFormat(0, ORVEX_PIXELFORMAT_RAW8);
  EXPECT_TRUE(gain.isEnabled());

  // The HDR defaults are the camera's, whatever they are.
  SliderRow& k = Row(GroupId::Hdr, "K");
  k.Slider().setValue(500);
  // K takes the high sixteen bits of the word. The cast comes before the shift so that the shift
  // is unsigned and compares with an unsigned number.
  EXPECT_EQ(static_cast<uint32_t>(Option(ORVEX_OPTION_HDR_KB)) >> 16, 500u);
  ASSERT_TRUE(ClickButton(Group(GroupId::Hdr), "Default"));
  EXPECT_EQ(static_cast<uint32_t>(Option(ORVEX_OPTION_HDR_KB)), 2359u << 16 | 2657u);
  // The row shows hundredths, so 2359 reads as 23.59.
  EXPECT_EQ(k.ValueText().text(), "23.59");
  // The threshold is not part of the word checked above, whose two halves are 2359 and 2657, so
  // the button has to restore more than one setting.
  EXPECT_EQ(Row(GroupId::Hdr, "Threshold").Slider().value(), 4000);

  // The heater spans the camera's levels.
  SliderRow& heater = Row(GroupId::Heat, "Heater");
  EXPECT_EQ(heater.Slider().minimum(), 0);
  EXPECT_EQ(heater.Slider().maximum(), 4);
  heater.Slider().setValue(2);
  EXPECT_EQ(Option(ORVEX_OPTION_HEAT), 2);
}

TEST_F(SensorGroupsTest, ThreeGainsAndTheShutterAreListsOfWhatTheCameraTakes) {
  Open("Orvex M63");
  ChoiceRow& gain = Choice(GroupId::ConversionGain);
  ASSERT_EQ(gain.count(), 3);
  EXPECT_EQ(gain.itemText(1), "MCG");
  // Only the signal is sent and the index is not set first. The index expected below therefore has
  // to come from the group, which shows the camera's value 2 as entry 1.
  emit gain.activated(1);
  EXPECT_EQ(Option(ORVEX_OPTION_CG), 2);
  EXPECT_EQ(gain.currentIndex(), 1);

  SliderRow& cds = Row(GroupId::Cds, "Level");
  EXPECT_EQ(cds.Slider().maximum(), Option(ORVEX_OPTION_CDS_MAX));
  cds.Slider().setValue(3);
  EXPECT_EQ(Option(ORVEX_OPTION_CDS), 3);
  ASSERT_TRUE(ClickButton(Group(GroupId::Cds), "Disable"));
  EXPECT_EQ(Option(ORVEX_OPTION_CDS), 0);
  EXPECT_EQ(cds.Slider().value(), 0);
  // Zero is the lowest slider position and also means disabled, so it shows no number. Moving the
  // slider to 2 afterwards has to switch the level on again and bring the number back.
  EXPECT_TRUE(cds.ValueText().text().isEmpty()) << "disabled is no level";
  cds.Slider().setValue(2);
  EXPECT_EQ(cds.ValueText().text(), "2");

  auto* antiShutter = Group(GroupId::Shutter).findChild<CheckRow*>();
  ASSERT_TRUE(antiShutter);
  antiShutter->click();
  // A click flips whatever state the box had, so the expected value is taken from the box and not
  // assumed.
  EXPECT_EQ(Option(ORVEX_OPTION_ANTI_SHUTTER), antiShutter->isChecked() ? 1 : 0);
  // A sensor whose reset cannot be chosen names its one kind of shutter, and the list cannot be changed.
  const QList<ChoiceRow*> lists = Group(GroupId::Shutter).findChildren<ChoiceRow*>();
  ASSERT_EQ(lists.size(), 2);
  ChoiceRow& mode = *lists[0];
  // Asked with a null pointer, the camera only tells whether it knows the option. This pins down
  // the premise: the list is greyed because the option is missing, not for some other reason.
  ASSERT_EQ(Camera().get_Option(ORVEX_OPTION_GLOBAL_RESET, nullptr), ORVEX_E_NOTIMPL);
  ASSERT_EQ(mode.count(), 1);
  uint64_t flags = 0;
  Camera().get_ModelFlags(&flags);
  // The name expected below holds only for a model with this flag, so the flag is confirmed first.
  ASSERT_TRUE(flags & ORVEX_FLAG_GLOBAL_SHUTTER);
  EXPECT_EQ(mode.currentText(), "Global shutter");
  EXPECT_FALSE(mode.isEnabled());
  ASSERT_EQ(Camera().get_Option(ORVEX_OPTION_MECHANICAL_SHUTTER, nullptr), ORVEX_E_NOTIMPL);
  EXPECT_EQ(lists[1]->currentText(), Tr("ids_open")) << "no shutter lets the light through";
  EXPECT_FALSE(lists[1]->isEnabled());
}

TEST_F(SensorGroupsTest, TheLevelsShowTheirEndsAndTheMainsFrequencySaysWhatItLimits) {
  Open("Orvex M68");
  // At the low end, zero carries the translated word for disabled beside the number.
  const QString off = QStringLiteral("0 (%1)").arg(Tr("ids_dis"));
  EXPECT_EQ(Row(GroupId::Cds, "Level").EndTexts(),
            (std::pair<QString, QString>{off, QString::number(Option(ORVEX_OPTION_CDS_MAX))}));
  SliderRow& bias = Row(GroupId::VoltageBias, "Voltage Bias");
  // The range starts at 2800, so there is no zero to mark as disabled and both ends are plain
  // numbers.
  EXPECT_EQ(bias.EndTexts(), (std::pair<QString, QString>{"2800", "3200"}));
  ASSERT_TRUE(ClickButton(Group(GroupId::VoltageBias), "Default"));
  EXPECT_EQ(Option(ORVEX_OPTION_VOLTAGE_BIAS), 3000);
  EXPECT_EQ(bias.ValueText().text(), "3000");

  QStringList texts;
  for (QLabel* label : Group(GroupId::Power).findChildren<QLabel*>()) texts << label->text();
  // contains() on a string list compares whole entries, so the note must stand in one label, word
  // for word. On failure the texts of all the labels are printed.
  EXPECT_TRUE(texts.contains(
      "The anti-flicker function can remove side-effects that caused by the power-frequency of illumination used "
      "during imaging, including the flicker-bar exhibited by rolling shutter sensor, and blinking issue for global "
      "shutter sensor. Exposure time will be limited only to multiples of 10ms for 50HZ, and multiples of (1000/120) "
      "ms for 60HZ."))
      << texts.join('|').toStdString();
  ChoiceRow& power = Choice(GroupId::Power);
  QStringList items;
  for (int i = 0; i < power.count(); ++i) items << power.itemText(i);
  // The order matters, since ListsReadBackWhatTheyWrite picks from the frequency list by index: 1
  // for 50 Hz and 2 for direct current.
  EXPECT_EQ(items, (QStringList{"AC (60 Hz)", "AC (50 Hz)", "DC"}));
}

TEST_F(SensorGroupsTest, ListsReadBackWhatTheyWrite) {
  Open("Orvex M22");
  // Each group has two cases with different values, so whatever the camera starts with, at least
  // one of them has to change it. The reader is a function because frequency and colour mode have
  // getters of their own.
  const struct {
    GroupId group;
    int index;
    std::function<int(orvex::ICam&)> read;
    int expected;
  } kCases[] = {
      {GroupId::Power, 2,
       [](orvex::ICam& camera) {
         int hz = -1;
         camera.get_HZ(&hz);
         return hz;
       },
       ORVEX_HZ_DC},
      {GroupId::Power, 1,
       [](orvex::ICam& camera) {
         int hz = -1;
         camera.get_HZ(&hz);
         return hz;
       },
       ORVEX_HZ_50},
      {GroupId::ColourMode, 1,
       [](orvex::ICam& camera) {
         int grey = -1;
         camera.get_Chrome(&grey);
         return grey;
       },
       1},
      {GroupId::ColourMode, 0,
       [](orvex::ICam& camera) {
         // Starting from -1 keeps a getter that writes nothing from passing for the expected 0.
         int grey = -1;
         camera.get_Chrome(&grey);
         return grey;
       },
       0},
  };
  for (const auto& [group, index, read, expected] : kCases) {
    ChoiceRow& choice = Choice(group);
    choice.setCurrentIndex(index);
    emit choice.activated(index);
    EXPECT_EQ(read(Camera()), expected) << static_cast<int>(group);
    EXPECT_EQ(choice.currentIndex(), index);
  }
}

TEST_F(SensorGroupsTest, TheSensorBinsReadsOutAndCorrectsDefectsAsChosen) {
  LiveSession& session = Open("Orvex M68");
  // The full size is taken from the session, so the test compares sizes without fixing the model's
  // resolution.
  const QSize full = session.Geometry().FrameSize();
  const QList<QComboBox*> bins = Group(GroupId::HardwareBin).findChildren<QComboBox*>();
  ASSERT_EQ(bins.size(), 2);
  QComboBox& method = *bins[0];
  QComboBox& value = *bins[1];
  ASSERT_GE(value.count(), 2);
  EXPECT_EQ(value.itemText(1).count(u'×'), 1);
  value.setCurrentIndex(1);
  emit value.activated(1);
  const QSize binned = session.Geometry().FrameSize();
  EXPECT_LT(binned.width(), full.width());
  const char* present = nullptr;
  Camera().get_Binning(&present, nullptr);
  // An entry carries the camera's own word for the binning as its data, so it is compared with the
  // word the camera reports, not with the text shown.
  EXPECT_EQ(value.currentData().toByteArray(), QByteArray(present));
  // The method is found by the camera's word for it.
  for (int i = 0; i < method.count(); ++i) {
    // The second binning value is still in force while the methods are tried one after another,
    // and the frame returns to full size only after the loop.
    method.setCurrentIndex(i);
    emit method.activated(i);
    const char* chosen = nullptr;
    // get_Binning reports value and method through separate pointers; the one not asked for is
    // null.
    Camera().get_Binning(nullptr, &chosen);
    EXPECT_EQ(method.currentData().toByteArray(), QByteArray(chosen)) << i;
  }
  value.setCurrentIndex(0);
  emit value.activated(0);
  EXPECT_EQ(session.Geometry().FrameSize(), full);

  Open("Orvex M62");
  ChoiceRow& readout = Choice(GroupId::Readout);
  readout.setCurrentIndex(1);
  emit readout.activated(1);
  EXPECT_EQ(Option(ORVEX_OPTION_READOUT_MODE), 1);
  auto* defect = Group(GroupId::HardwareDefect).findChild<CheckRow*>();
  ASSERT_TRUE(defect);
  defect->click();
  EXPECT_EQ(Option(ORVEX_OPTION_DEFECT_HARDWARE), defect->isChecked() ? 1 : 0);
}

TEST_F(SensorGroupsTest, PseudoColourTakesAMapOrAGradientOfTwoColours) {
  Open("Orvex M22");
  GroupSection& group = Group(GroupId::PseudoColour);
  auto* map = group.findChild<QComboBox*>();
  const QList<ColorButton*> colours = group.findChildren<ColorButton*>();
  ASSERT_TRUE(map);
  ASSERT_EQ(colours.size(), 2);
  // Two entries come before the 26 maps: off at 0 and the two-colour gradient at 1. Map n
  // therefore stands at index 1 + n.
  ASSERT_EQ(map->count(), 2 + 26);
  EXPECT_EQ(map->itemText(1 + 9), "Deep green");  // the ninth map, in words
  EXPECT_FALSE(colours[0]->isEnabled());
  map->setCurrentIndex(4);
  emit map->activated(4);
  // Index 4 is map 3 by that rule, and the option holds the map's own number. The gradient is
  // written as -1 and off as 0.
  EXPECT_EQ(Option(ORVEX_OPTION_PSEUDO_COLOR_ENABLE), 3);
  map->setCurrentIndex(1);
  emit map->activated(1);
  EXPECT_EQ(Option(ORVEX_OPTION_PSEUDO_COLOR_ENABLE), -1);
  // The colour buttons matter only to the gradient; with a map or with none they stay greyed.
  EXPECT_TRUE(colours[0]->isEnabled());
  EXPECT_EQ(static_cast<uint32_t>(Option(ORVEX_OPTION_PSEUDO_COLOR_START)), ToColorRef(colours[0]->Color()));
  // Each button's automatic colour is its own.
  for (const auto& [button, option, automatic] : {std::tuple{colours[0], ORVEX_OPTION_PSEUDO_COLOR_START, 0x0000FFU},
                                                  std::tuple{colours[1], ORVEX_OPTION_PSEUDO_COLOR_END, 0x4080FFU}}) {
    // value(0) gives a null pointer for an empty menu where operator[] would be out of range, so
    // the assertion below can report it.
    QAction* chosen = button->menu()->actions().value(0);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->text(), Tr("ids_default"));
    chosen->trigger();
    EXPECT_EQ(static_cast<uint32_t>(Option(option)), automatic);
    EXPECT_TRUE(button->IsAutomatic());
    EXPECT_EQ(button->text(), Tr("ids_default"));
  }
  // A colour of the camera's own that is not the automatic one shows as that colour alone; choosing the other end
  // leaves it as it is.
  ASSERT_GE(Camera().put_Option(ORVEX_OPTION_PSEUDO_COLOR_END, 0x00FF00), 0);
  // The end colour was just written straight to the camera, past the pane. Triggering the start
  // button must make the group read both colours again, or the end button would still claim to be
  // automatic.
  colours[0]->menu()->actions().value(0)->trigger();
  EXPECT_EQ(Option(ORVEX_OPTION_PSEUDO_COLOR_END), 0x00FF00);
  EXPECT_FALSE(colours[1]->IsAutomatic());
  EXPECT_TRUE(colours[1]->text().isEmpty());
  EXPECT_EQ(colours[0]->text(), Tr("ids_default"));
  map->setCurrentIndex(0);
  emit map->activated(0);
  EXPECT_EQ(Option(ORVEX_OPTION_PSEUDO_COLOR_ENABLE), 0);
}

TEST_F(SensorGroupsTest, TheFormatGroupChoosesTheDepthAndWhatFollowsIt) {
  Open("Orvex M22");
  // Eight bits and ten are a choice of depth, below the colour adjustment.
  const std::vector<GroupId> ids = Ids();
  // For a group that is not in the list this gives the list's size, so presence is asserted before
  // positions are compared.
  const auto at = [&ids](GroupId id) { return std::ranges::find(ids, id) - ids.begin(); };
  ASSERT_TRUE(Contains(ids, GroupId::BitDepth));
  EXPECT_FALSE(Contains(ids, GroupId::PixelFormat));
  EXPECT_EQ(at(GroupId::BitDepth), at(GroupId::ColourAdjust) + 1);
  auto* depth = Group(GroupId::BitDepth).findChild<QComboBox*>();
  ASSERT_EQ(depth->count(), 2);
  EXPECT_EQ(depth->itemText(1), "10 bits");
  // The boxes are searched anew at each call, so the result reflects the lists as they are after a
  // change of depth.
  const auto captureFormats = [this] {
    QStringList texts;
    for (QComboBox* box : Group(GroupId::Capture).findChildren<QComboBox*>()) {
      for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    }
    return texts;
  };
  EXPECT_FALSE(captureFormats().contains("RGB48"));
  depth->setCurrentIndex(1);
  emit depth->activated(1);
  EXPECT_EQ(Option(ORVEX_OPTION_BITDEPTH), 1);
  EXPECT_TRUE(captureFormats().contains("RGB48"));
  // Unlike the tests that go through SetFormat, nothing reloads the pane here: a depth chosen in
  // its own list has to refresh the capture formats and the black level's range by itself.
  EXPECT_EQ(Row(GroupId::BlackLevel, "Black Level").Slider().maximum(), 124);
  depth->setCurrentIndex(0);
  emit depth->activated(0);
  EXPECT_EQ(Row(GroupId::BlackLevel, "Black Level").Slider().maximum(), 31);

  // A camera with HDR formats lists them, and one of them greys the conversion gain.
  Open("Orvex M58");
  auto* formats = Group(GroupId::PixelFormat).findChild<QComboBox*>();
  ASSERT_TRUE(formats);
  int hdr = -1;
  for (int i = 0; i < formats->count(); ++i) {
    // The entry is found by its text because its place depends on the model; with several HDR
    // formats the last one is taken.
    if (formats->itemText(i).contains("HDR")) hdr = i;
  }
  ASSERT_GE(hdr, 0) << formats->count();
  formats->setCurrentIndex(hdr);
  emit formats->activated(hdr);
  // The item's data is the camera's format code, which differs from the entry's index.
  EXPECT_EQ(Option(ORVEX_OPTION_PIXEL_FORMAT), formats->itemData(hdr).toInt());
  EXPECT_FALSE(Choice(GroupId::ConversionGain).isEnabled());
  formats->setCurrentIndex(0);
  emit formats->activated(0);
  EXPECT_TRUE(Choice(GroupId::ConversionGain).isEnabled());
}

TEST_F(SensorGroupsTest, TheFormatsOfferedAreThoseThatTheModelAnnouncesAndTheCameraLists) {
  // Eight, eleven and twelve bits by the model's flags, in the order of depth, then the HDR formats that it lists.
  Open("Orvex M58");
  auto* formats = Group(GroupId::PixelFormat).findChild<QComboBox*>();
  ASSERT_TRUE(formats);
  QStringList texts;
  std::vector<int> codes;
  for (int i = 0; i < formats->count(); ++i) {
    texts << formats->itemText(i);
    codes.push_back(formats->itemData(i).toInt());
  }
  EXPECT_EQ(texts, (QStringList{"8 bits", "11 bits", "12 bits", "16 bits (HDR11HL)", "16 bits (HDR12HL)"}));
  // Texts and codes are gathered in the same loop and compared in full, so a label paired with the
  // wrong code fails even when both lists hold the right members.
  EXPECT_EQ(codes, (std::vector{ORVEX_PIXELFORMAT_RAW8, ORVEX_PIXELFORMAT_RAW11, ORVEX_PIXELFORMAT_RAW12,
                                ORVEX_PIXELFORMAT_HDR11HL, ORVEX_PIXELFORMAT_HDR12HL}));

  // Eight and twelve bits with one HDR format listed are three choices, each of which the camera takes.
  Open("Orvex M66");
  GroupSection& group = Group(GroupId::PixelFormat);
  // The same group takes two shapes: a list for the model above, radio buttons without any list
  // for this one.
  EXPECT_FALSE(group.findChild<QComboBox*>());
  const QList<QRadioButton*> choices = group.findChildren<QRadioButton*>();
  ASSERT_EQ(choices.size(), 3);
  EXPECT_EQ(choices[0]->text(), "8 bits");
  EXPECT_EQ(choices[1]->text(), "12 bits");
  EXPECT_EQ(choices[2]->text(), "16 bits (HDR12HL)");
  EXPECT_TRUE(choices[0]->isChecked());
  for (const auto& [choice, code] : {std::pair{2, ORVEX_PIXELFORMAT_HDR12HL}, std::pair{1, ORVEX_PIXELFORMAT_RAW12},
                                     std::pair{0, ORVEX_PIXELFORMAT_RAW8}}) {
    // The clicks run from the last choice to the first. Eight bits is checked at the start, so
    // beginning there would click a button that is already on and change nothing.
    choices[choice]->click();
    EXPECT_EQ(Option(ORVEX_OPTION_PIXEL_FORMAT), code);
    EXPECT_TRUE(choices[choice]->isChecked()) << choice;
  }
  // Once HDR, the conversion gain follows, as from the list.
  choices[2]->click();
  EXPECT_FALSE(Choice(GroupId::ConversionGain).isEnabled());
  // Goes back to eight bits, so the test does not leave the camera in the HDR format.
  choices[0]->click();
}

}  // namespace
}  // namespace skylarq::camera
