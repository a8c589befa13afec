/*
 * Checks three kinds of stored record: GPS data, serial numbers and settings kept in an EEPROM.
 * The tests set sound samples beside ones with a few bytes or characters changed, so that a wrong
 * answer points to one rule of the format. The EEPROM is an array in memory behind the device
 * interface, which lets the test inspect and damage what was stored.
 */
#include <gmock/gmock.h>

#include "sdk/device/gps_record.h"
#include "sdk/pipeline/eeprom_settings.h"
#include "sdk/pipeline/serial_number.h"
#include "tests/sdk/pipeline/rig.h"

namespace orvex {
namespace {

using GpsBytes = std::array<uint8_t, kGpsRecordBytes>;

// clang-format off
constexpr GpsBytes kGps{
    2, 4, 0, 1, 1, 5, 13, 5, 9, 250, 0, 0, 0, 0, 0,   // 15 January 2024
    2, 3, 1, 3, 1, 5, 13, 5, 9, 250, 0, 7, 0, 9, 0,   // the same day as month 13 of 2023
    1, 2,                                             // satellites
    1, 2, 0, 3, 0, 0, 0, 0, 0, 0, 'W', 4, 5, 0, 6, 0, 0, 0, 0, 0, 'N',
    1, 1, 2, 3, 4, '.', 5};
// clang-format on

TEST(Gps, DecodesTimesAndPosition) {
  OrvexGps gps{};
  ASSERT_TRUE(ParseGpsInfo(gps, kGps));
  EXPECT_EQ(gps.utcstart, 1705323909250000000U);
  EXPECT_EQ(FormatUtcTime(gps.utcend), "20240115T13:05:09.250.007.009");
  // Positions are in millionths of a degree, west being negative: 120 degrees 30 minutes make
  // 120.5, and 45 degrees 6 minutes make 45.1.
  EXPECT_EQ(std::tuple(gps.longitude, gps.latitude, gps.satellite), std::tuple(-120500000, 45100000, 12));

  // The number ends at the right edge of the six bytes, and separators left of it are skipped.
  // Digits are plain values, not characters: 1, 7, '.', 5 is 17.5 m or 17500.
  const std::pair<std::array<uint8_t, 6>, int> kAltitudes[] = {
      {{',', 'M', ',', 7, '.', 5}, 7500}, {{'M', ',', '-', 7, '.', 5}, -7500}, {{'M', ',', 1, 7, '.', 5}, 17500},
      {{',', '-', 1, 7, '.', 5}, -17500}, {{',', 2, 1, 7, '.', 5}, 217500},    {{'-', 1, 2, 3, '.', 4}, -123400},
      {{1, 2, 3, 4, '.', 5}, 1234500}};
  GpsBytes record = kGps;
  for (const auto& [field, millimetres] : kAltitudes) {
    std::ranges::copy(field, &record[54]);
    ParseGpsInfo(gps, record);
    EXPECT_EQ(gps.altitude, millimetres);
  }

  gps = {};
  // 21 is no decimal digit, so the position is dropped while the times are kept. Clearing gps
  // first keeps an older position from hiding this.
  record[30] = record[31] = 21;
  EXPECT_TRUE(ParseGpsInfo(gps, record));
  EXPECT_TRUE(gps.utcstart != 0 && gps.longitude == 0) << "no fix";
  record[53] = 0;
  EXPECT_FALSE(ParseGpsInfo(gps, record));
}

TEST(SerialNumber, HasAShortAndALongForm) {
  // The second value is the accepted length, or 0. In the long form a month 13 or one lowercase
  // letter spoils all 31 characters.
  const std::pair<const char*, size_t> kCases[] = {{"ab240115x", 9},
                                                   {"ab240115", 0},
                                                   {"abcdefghijk", 0},
                                                   {"AB240115 x", 0},
                                                   {"AB240115235959ABCDEFGHIJ0123456", 31},
                                                   {"AB241315235959ABCDEFGHIJ0123456", 0},
                                                   {"AB240115235959aBCDEFGHIJ0123456", 0},
                                                   {"1B240115235959ABCDEFGHIJ0123456", 0}};
  for (const auto& [text, length] : kCases) EXPECT_EQ(ValidateSn(text), length) << text;
}

TEST(EepromSettings, SurviveAndRefuseDamage) {
  struct Eeprom : DeviceOperations {
    // Filled with 0xFF, so until a save succeeds there is no 'X', 'W' mark and loading reports
    // version 0.
    Bytes cells = Bytes(256, 0xFF);
    int bRdEEPROM(uint32_t address, std::span<uint8_t> buffer) override {
      std::copy_n(&cells.at(address), buffer.size(), buffer.begin());
      return static_cast<int>(buffer.size());
    }
    int bWrEEPROM(uint32_t address, ByteSpan data) override {
      std::ranges::copy(data, &cells.at(address));
      return static_cast<int>(data.size());
    }
  } eeprom;
  const Bytes settings{1, 2, 3, 4};
  EXPECT_FALSE(SaveEEPROMCfg(eeprom, 1, settings, 20));
  EXPECT_EQ(LoadEEPROMCfg(eeprom).version, 0);
  ASSERT_TRUE(SaveEEPROMCfg(eeprom, 1, settings, 192));
  EXPECT_THAT(std::span(eeprom.cells).first(3), testing::ElementsAre('X', 'W', 1));
  EXPECT_EQ(LoadEEPROMCfg(eeprom).data, settings);

  for (const auto& [address, value] : {std::pair{0, 0}, {3, 124}, {20, 0x55}}) {
    // A fresh copy each round, so one changed byte alone must make the load fail.
    Eeprom damaged = eeprom;
    damaged.cells[address] = static_cast<uint8_t>(value);
    EXPECT_EQ(LoadEEPROMCfg(damaged).version, 0) << address;
  }
}

}  // namespace
}  // namespace orvex
