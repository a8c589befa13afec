// What a typed cooler target comes to, and the cooler's power as the pane shows it.

#include <gtest/gtest.h>

#include "viewer/camera/cooling.h"

namespace skylarq::camera {
namespace {

TEST(CoolerTarget, IsReadInTheUsersUnitAndCutTowardZero) {
  using enum TargetEntry::Outcome;
  const struct {
    const char* typed;
    bool celsius;
    TargetEntry::Outcome outcome;
    int tenths;
  } kCases[] = {
      {"14", false, Valid, -100},    {"-58", false, Valid, -500},   {"-60", false, OutOfRange, 0},
      {"-12.39", true, Valid, -123}, {" 5.5 ", true, Valid, 55},    {"33.8", false, Valid, 10},
      {"", true, Empty, 0},          {"  ", false, Empty, 0},       {"12a", true, NotANumber, 0},
      {"inf", true, NotANumber, 0},  {"nan", false, NotANumber, 0}, {"1e300", true, OutOfRange, 0},
      {"40.05", true, Valid, 400},   {"40.1", true, OutOfRange, 0},
  };
  for (const auto& [typed, celsius, outcome, tenths] : kCases) {
    const TargetEntry entry = ReadCoolerTarget(QString::fromLatin1(typed), celsius, kDefaultCoolerTargets);
    EXPECT_EQ(entry.outcome, outcome) << typed;
    if (outcome == Valid) {
      EXPECT_EQ(entry.tenths, tenths) << typed;
    }
  }
  // The warning names the default range in Fahrenheit as -58.0 and 104.0.
  EXPECT_DOUBLE_EQ(InDisplayUnit(kDefaultCoolerTargets.minimum, false), -58.0);
  EXPECT_DOUBLE_EQ(InDisplayUnit(kDefaultCoolerTargets.maximum, false), 104.0);
}

TEST(CoolerPower, IsAShareOfTheHighestVoltageAndNothingWithoutOne) {
  const struct {
    int voltage;
    int maximum;
    std::optional<QString> text;
  } kCases[] = {
      {45, 100, "45.0%"}, {150, 100, "100.0%"}, {1, 3, "33.3%"}, {10, 0, std::nullopt}, {-1, 100, std::nullopt}};
  for (const auto& [voltage, maximum, text] : kCases) EXPECT_EQ(CoolerPower(voltage, maximum), text) << voltage;
}

}  // namespace
}  // namespace skylarq::camera
