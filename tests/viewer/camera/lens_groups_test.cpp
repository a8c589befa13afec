// The lens groups of the camera pane over network cameras whose lenses a test holds, and what they read and show.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <cmath>

#include "tests/viewer/camera/fake_net_source.h"
#include "tests/viewer/camera/lens_group_parts.h"
#include "tests/viewer/support/dialog_script.h"
#include "viewer/base/settings.h"
#include "viewer/camera/lens_values.h"
#include "viewer/camera/lens_widgets.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_window.h"

namespace skylarq::camera {
namespace {

TEST(LensEntries, AreCutToWholeUnitsAndRefuseWhatIsNoNumber) {
  struct Case {
    Entry (*read)(const QString&, int64_t, int64_t);
    const char* typed;
    int64_t value;
    EntryError error;
  };
  using enum EntryError;
  // Lengths are counted in thousandths of a millimetre and zoom in tenths. " 5.0009 " is cut from
  // 5000.9 to 5000 and so still fits the highest value, while "0.9999" becomes 999 and falls below
  // 1000. "2.01" guards the cutting: as a double, 2.01 times 1000 lies just under 2010 and would
  // be cut to 2009. "1e300" is a number, merely out of range, whereas "inf" and "nan" are refused
  // although number parsers often accept them.
  const Case kCases[] = {
      {ReadMillimetres, "2.5", 2500, None},      {ReadMillimetres, " 5.0009 ", 5000, None},
      {ReadMillimetres, "2.01", 2010, None},     {ReadMillimetres, "0.9999", 0, OutOfRange},
      {ReadMillimetres, "2.5mm", 0, NotANumber}, {ReadMillimetres, "inf", 0, NotANumber},
      {ReadMillimetres, "nan", 0, NotANumber},   {ReadMillimetres, "1e300", 0, OutOfRange},
      {ReadMillimetres, "", 0, Empty},           {ReadZoomFactor, "12.09", 120, None},
      {ReadZoomFactor, "0.9", 0, OutOfRange},    {ReadZoomFactor, "-inf", 0, NotANumber},
  };
  for (const auto& [read, typed, value, error] : kCases) {
    // The limits are in the reader's own unit: 1 to 5 mm, or 1.0X to 12.0X.
    const int64_t lowest = read == ReadMillimetres ? 1000 : 10;
    const int64_t highest = read == ReadMillimetres ? 5000 : 120;
    const Entry entry = read(typed, lowest, highest);
    EXPECT_EQ(entry.error, error) << typed;
    // The value counts only when there is no error.
    if (error == None) {
      EXPECT_EQ(entry.value, value) << typed;
    }
  }
  EXPECT_EQ(FormatZoomFactor(35), "3.5X");
  EXPECT_EQ(FormatMillimetres(2500), "2.50mm");
  EXPECT_EQ(FormatMillimetres(-4), "0.00mm");
}

TEST(FocusTravel, RunsFromTheLowestPositionAndNeverDividesByAnEmptySpan) {
  // The positions come first, then the distances at both ends. Position 500 is halfway, so 100'000
  // plus half of 200'000 gives 200'000.
  const FocusTravel fromZero{0, 1000, 100'000, 300'000};
  EXPECT_DOUBLE_EQ(fromZero.DistanceAt(500), 200'000);
  EXPECT_DOUBLE_EQ(fromZero.DistanceAt(0), 100'000);
  // A travel that does not start at zero: position 600 is 500 steps from its lowest and so
  // halfway. Counted from zero it would give 220'000.
  const FocusTravel offset{100, 1100, 100'000, 300'000};
  EXPECT_DOUBLE_EQ(offset.DistanceAt(600), 200'000);
  EXPECT_EQ(offset.PositionOf(200'000), 600);
  // Distances outside the travel lead to its nearer end.
  EXPECT_EQ(offset.PositionOf(900'000), 1100);
  EXPECT_EQ(offset.PositionOf(0), 100);
  // Typed distances and the distances they are typed against are rounded to the nearest, not cut.
  EXPECT_EQ(fromZero.PositionOf(200'150), 501);
  // One step is 200 here. 200'150 lies at 500.75 and goes up to 501, 199'850 lies at 499.25 and
  // goes down to 499, so neither cutting nor rounding up would pass both.
  EXPECT_EQ(fromZero.PositionOf(199'850), 499);
  // Position 2 of 3 lies at 66.7 and is rounded to 67. Positions beyond the ends give the distance
  // of the end.
  const FocusTravel thirds{0, 3, 0, 100};
  EXPECT_EQ(thirds.DistanceOf(2), 67);
  EXPECT_EQ(thirds.DistanceOf(-1), 0);
  EXPECT_EQ(thirds.DistanceOf(4), 100);
  EXPECT_EQ(offset.DistanceOf(600), 200'000);
  // The first has no span of positions and the second none of distances; each would be a divisor
  // of zero in one direction. The position then falls back to the lowest.
  for (const FocusTravel& empty : {FocusTravel{5, 5, 100, 300}, FocusTravel{0, 1000, 200, 200}}) {
    EXPECT_FALSE(empty.HasDistances());
    EXPECT_TRUE(std::isfinite(empty.DistanceAt(5)));
    EXPECT_EQ(empty.PositionOf(250), empty.lowest);
  }
}

TEST(Apertures, AreKnownOnlyWithinTheFNumbersAndCountFromTheWidest) {
  EXPECT_FALSE(AperturesOf(5, 12, 0));  // the lowest not below the highest
  EXPECT_FALSE(AperturesOf(30, 2, 6));  // beyond the f-numbers known
  // The arguments are the highest, the lowest and the current index. The highest is not included,
  // so 16 and 2 leave 14 steps, and the current 6 is counted from the lowest as 4.
  const std::optional<Apertures> apertures = AperturesOf(16, 2, 6);
  ASSERT_TRUE(apertures);
  EXPECT_EQ(apertures->steps, 14);
  EXPECT_EQ(apertures->FNumber(0), "1.6");
  EXPECT_EQ(apertures->FNumber(13), "7.1");
  EXPECT_EQ(apertures->current, 4);
  EXPECT_EQ(apertures->FNumber(apertures->current), "2.5");
  // A current index beyond the highest falls back to the widest aperture.
  EXPECT_EQ(AperturesOf(16, 2, 20)->current, 0);
  EXPECT_EQ(RepeatIntervalMs(0), 250);
  // 1000 ms divided by 30 and cut; a rate of zero, which cannot be divided by, gives 250 ms
  // instead.
  EXPECT_EQ(RepeatIntervalMs(30), 33);
}

constexpr unsigned kPosition = 25, kMode = 26, kDistance = 29, kZoom = 41, kState = 42, kFocal = 43, kApertures = 44,
                   kHighest = 45, kLensId = 46, kSwitch = 47;

class LensGroupTest : public FakeNetCameraTest {
 protected:
  LensGroupParts Parts() { return {*shell->MainWindow()->findChild<CameraPane*>()}; }
  GroupSection& Lens() { return Parts().Lens(); }
  LensAxis& Axis(const QString& caption) { return Parts().Axis(caption); }
  QRadioButton& Radio(const QString& text) { return Parts().Radio(text); }
  // The distance is the text of its own button, so this also tells which distance the group shows.
  bool HasButton(const QString& text) {
    const QList<QPushButton*> buttons = Lens().findChildren<QPushButton*>();
    return std::ranges::any_of(buttons, [&](QPushButton* button) { return button->text() == text; });
  }
  /// The ends of the aperture's travel.
  QStringList Labels() {
    QStringList texts;
    // The axis also holds its caption as a label, which is left out so that only the ends remain.
    for (QLabel* label : Axis("F#").findChildren<QLabel*>()) {
      if (label->text() != "F#") texts << label->text();
    }
    return texts;
  }
  // Hands over what was written to the camera and leaves the list empty, so each check sees only
  // the writes since the last call. A call whose result is dropped clears the list.
  std::vector<std::pair<unsigned, int>> Written() { return std::exchange(camera->written, {}); }
};

// The last three numbers of a parameter are its lowest, highest and current value. The distance is
// used for its ends: position 500 of 1000 between 100'000 and 300'000 is 200.00mm.
const FakeNetSource::Parameters kFocusLens{
    {kPosition, {0, 0, 1000, 500}}, {kMode, {0, 0, 3, 0}}, {kDistance, {0, 100'000, 300'000, 0}}};

TEST_F(LensGroupTest, AFocusLensShowsItsDistanceStepsWithinItsTravelAndRestsUnderAutomaticFocus) {
  OpenCamera(QUINTEL_FLAG_AUTOFOCUS, kFocusLens);
  LensAxis& focus = Axis("Focus:");
  EXPECT_EQ(focus.Value().text(), "500");
  EXPECT_TRUE(HasButton("200.00mm"));  // the distance, which opens its entry
  QStringList ends;
  for (QLabel* label : focus.findChildren<QLabel*>()) ends << label->text();
  EXPECT_TRUE(ends.contains("0 (100.00mm)") && ends.contains("1000 (300.00mm)")) << ends.join('|').toStdString();
  const QList<QLabel*> labels = Lens().findChildren<QLabel*>();
  EXPECT_TRUE(std::ranges::any_of(labels, [](QLabel* label) { return label->text() == "C-Mount 0mm"; }))
      << "where the distances count from";

  focus.Plus().click();
  EXPECT_EQ(Written(), (std::vector<std::pair<unsigned, int>>{{kPosition, 501}}));
  // Changed behind the group's back, so the group has to be refreshed before it knows the new
  // position.
  camera->values[kPosition] = 1000;
  Lens().Body().Refresh();
  focus.Plus().click();
  EXPECT_TRUE(Written().empty());  // already at its end
  focus.Minus().click();
  EXPECT_EQ(Written(), (std::vector<std::pair<unsigned, int>>{{kPosition, 999}}));

  Radio("Auto").click();
  EXPECT_EQ(Written(), (std::vector<std::pair<unsigned, int>>{{kMode, 1}}));
  EXPECT_FALSE(focus.Slider().isEnabled());
  Radio("Manual").click();
  EXPECT_TRUE(focus.Slider().isEnabled());

  // A camera that keeps its position to itself is not moved.
  Written();
  // From here the position can no longer be read as one to move from, and after the refresh a
  // press sends nothing.
  camera->Fix(kPosition);
  camera->readsFixed = true;
  Lens().Body().Refresh();
  focus.Minus().click();
  EXPECT_TRUE(Written().empty());
}

TEST_F(LensGroupTest, TheLivePictureSaysForAWhileThatAutomaticFocusStarted) {
  OpenCamera(QUINTEL_FLAG_AUTOFOCUS, kFocusLens);
  LiveWindow& window = *Live().Window();
  const QString started = Tr("ids_afstarted");
  Radio("Manual").click();
  EXPECT_TRUE(window.FlashedNote().isEmpty());
  ClickButton(Lens(), "Once");
  EXPECT_EQ(window.FlashedNote(), started);
  // Clears the note left by the single focus, so that the one checked next can only come from
  // automatic focus.
  window.FlashNote({}, {});
  Radio("Auto").click();
  // The event loop runs meanwhile, so a note that is taken down too early would be gone by now. It
  // must go by itself afterwards.
  QTest::qWait(2000);
  EXPECT_EQ(window.FlashedNote(), started);
  ASSERT_TRUE(WaitFor([&] { return window.FlashedNote().isEmpty(); }));
}

TEST_F(LensGroupTest, TheDistanceIsTypedInMillimetresAndMovesTheFocusToIt) {
  OpenCamera(QUINTEL_FLAG_AUTOFOCUS, kFocusLens);
  Written();
  // The script is set up before the click because the dialogs are over when the click returns. The
  // first two texts each raise a message, answered by the two presses below, and leave the entry
  // open; the third is accepted.
  dialogs.Then([](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>();
    EXPECT_EQ(edit->text(), "200.00");
    for (const char* typed : {"250mm", "99.9", "250.15"}) {
      edit->setText(typed);
      ClickButton(dialog, "OK");
    }
  });
  dialogs.Press("OK");
  dialogs.Press("OK");
  ASSERT_TRUE(ClickButton(Lens(), "200.00mm"));
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages(), (QStringList{"Enter a valid value.", "The value is out of range."}));
  // 250.15mm lies three quarters of a step beyond 750: the nearest position is sent, and the distance stays as typed.
  EXPECT_EQ(Written(), (std::vector<std::pair<unsigned, int>>{{kPosition, 751}}));
  EXPECT_EQ(Axis("Focus:").Value().text(), "751");
  // Position 751 itself lies at 250.20mm, so this shows that the typed distance is kept and not
  // worked out again from the position.
  EXPECT_TRUE(HasButton("250.15mm"));
}

TEST_F(LensGroupTest, AZoomHandsTheFocusToTheCameraAndAResetWaitsUntilTheFocusIsHome) {
  FakeNetSource::Parameters lens = kFocusLens;
  // The zoom runs from 1.0X to 12.0X in tenths and starts at its lowest.
  lens.push_back({kZoom, {0, 10, 120, 10}});
  OpenCamera(QUINTEL_FLAG_MOTOR_FOCUS, lens);
  LensAxis& zoom = Axis("Zoom");
  LensAxis& focus = Axis("Focus:");
  EXPECT_EQ(zoom.Value().text(), "1.0X");
  Written();

  zoom.Plus().click();
  EXPECT_EQ(Written(), (std::vector<std::pair<unsigned, int>>{{kZoom, 11}}));  // and no mode
  EXPECT_EQ(zoom.Value().text(), "1.1X");
  EXPECT_TRUE(Radio("Auto").isChecked());
  EXPECT_EQ(Live().Window()->FlashedNote(), Tr("ids_afstarted"));
  EXPECT_FALSE(focus.Slider().isEnabled());

  ClickButton(Lens(), "Reset");
  // The reset is a single write of the mode. The zoom shows its lowest value at once, but the
  // controls stay locked until the focus arrives.
  EXPECT_EQ(Written(), (std::vector<std::pair<unsigned, int>>{{kMode, 3}}));
  EXPECT_EQ(zoom.Value().text(), "1.0X");
  EXPECT_FALSE(zoom.isEnabled());
  EXPECT_FALSE(Radio("Manual").isEnabled());
  camera->values[kPosition] = 300;
  // The event names only the parameter that changed, so the value must be in place before it is
  // sent. 300 is not yet the 500 at which the reset ends.
  Lens().Body().OnCameraEvent(kPosition);
  EXPECT_FALSE(zoom.isEnabled());  // on its way
  camera->values[kPosition] = 500;
  Lens().Body().OnCameraEvent(kPosition);
  EXPECT_TRUE(zoom.isEnabled());
  EXPECT_TRUE(Radio("Manual").isChecked());
  EXPECT_TRUE(focus.Slider().isEnabled());
}

// The apertures arrive packed in one number: 0x10, 0x02 and 0x06 from the lowest byte up are the
// highest index 16, the lowest 2 and the current 6. The argument sets the lens's own focus switch,
// where 0x80 stands for manual focus.
FakeNetSource::Parameters ElectronicLens(int focusSwitch) {
  return {{kPosition, {0, -100, 3000, 2990}},
          {kState, {0, 0, 3, 1}},
          {kFocal, {0, 0, 400, 50}},
          {kApertures, {0, 0, 0xFFFFFF, 0x00060210}},
          {kHighest, {0, 0, 3000, 3000}},
          {kLensId, {0, 0, 999, 61}},
          {kSwitch, {0, 0, 255, focusSwitch}},
          {48, {0, 0, 1, 0}},
          {49, {0, 0, 999, 0}},
          {50, {0, 0, 999, 0}}};
}

TEST_F(LensGroupTest, AnElectronicLensShowsItsAperturesAndFocusAndStopsAOnceFocusWhenAskedAgain) {
  OpenCamera(QUINTEL_FLAG_FOCUS_LENS, ElectronicLens(0));
  LensAxis& aperture = Axis("F#");
  // The lens is read after the group is shown, so its values have to be waited for.
  ASSERT_TRUE(WaitFor([&] { return aperture.Value().text() == "2.5"; }));
  EXPECT_EQ(aperture.Slider().maximum(), 13);
  EXPECT_EQ(Labels(), (QStringList{"1.6", "7.1"}));
  Written();

  LensAxis& focus = Axis("Focus:");
  EXPECT_EQ(focus.Value().text(), "2990");
  // One press moves this focus by 5, from 2990 to 2995 and 3000. The third is held at 3000 and,
  // unlike with the plain focus lens, is still sent.
  focus.Plus().click();
  focus.Plus().click();
  EXPECT_EQ(focus.Value().text(), "3000");
  focus.Plus().click();
  // Never beyond the end of the travel.
  EXPECT_EQ(Written(),
            (std::vector<std::pair<unsigned, int>>{{kPosition, 2995}, {kPosition, 3000}, {kPosition, 3000}}));
  aperture.Plus().click();
  // The slider counts from 0, but the camera gets its own index: step 5 plus the lowest 2 is 7.
  EXPECT_EQ(Written(), (std::vector<std::pair<unsigned, int>>{{kApertures, 7}}));
  EXPECT_EQ(aperture.Value().text(), "2.8");

  camera->values[kState] = 2;  // a one-shot focus runs
  ClickButton(Lens(), "Once");
  // While such a focus runs, the button does not start another but writes the state for manual
  // focus, which ends it.
  EXPECT_EQ(Written(), (std::vector<std::pair<unsigned, int>>{{kState, 1}}));
  EXPECT_TRUE(Radio("Manual").isChecked());
}

TEST_F(LensGroupTest, TheWorkingDistanceIsKeptWhenTheLiveWindowCloses) {
  OpenCamera(QUINTEL_FLAG_FOCUS_LENS, ElectronicLens(0));
  QList<QLineEdit*> limits = Lens().findChildren<QLineEdit*>();
  // Drops the fields that only display something and keeps those the user types in.
  limits.removeIf([](QLineEdit* field) { return field->isReadOnly(); });
  ASSERT_EQ(limits.size(), 2);  // near, far
  auto* on = Lens().findChild<QCheckBox*>();
  ASSERT_TRUE(on);
  const bool wasOn = on->isChecked();
  // Turned over from whatever it was, so that the stored value has to change whichever way it
  // started.
  on->setChecked(!wasOn);
  limits[0]->setText("40");
  // Qt emits this signal only for the user's typing and not for setText, so the test emits it
  // itself.
  emit limits[0]->textEdited("40");
  limits[1]->setText("250");
  emit limits[1]->textEdited("250");
  const Setting<QString> nearCm{"CameraAf/Near"}, farCm{"CameraAf/Far"};
  const Setting<bool> distanceOn{"CameraAf/WD", false};
  EXPECT_NE(nearCm.Get(), "40") << "not on every edit";

  // Closing the live window is what stores the fields.
  Live().Close();
  EXPECT_EQ(nearCm.Get(), "40");
  EXPECT_EQ(farCm.Get(), "250");
  EXPECT_EQ(distanceOn.Get(), !wasOn);
}

TEST_F(LensGroupTest, ALensSwitchedToManualFocusKeepsTheGroupsHandsOff) {
  OpenCamera(QUINTEL_FLAG_FOCUS_LENS, ElectronicLens(0x80));
  ASSERT_TRUE(WaitFor([&] {
    const QList<QLineEdit*> all = Lens().findChildren<QLineEdit*>();
    return std::ranges::any_of(all, [](QLineEdit* field) { return field->text() == "MF"; });
  }));
  // The poll after the first takes the switch into account.
  ASSERT_TRUE(WaitFor([&] { return !Radio("Manual").isEnabled(); }));
  // The switch on the lens disables the aperture as well as the focus.
  EXPECT_FALSE(Axis("Focus:").Slider().isEnabled());
  EXPECT_FALSE(Axis("F#").Plus().isEnabled());
}

}  // namespace
}  // namespace skylarq::camera
