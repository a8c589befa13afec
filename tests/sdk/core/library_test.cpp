/*
 * Loads a copy of the real library with small files beside it and checks what they change at
 * start-up. A log file that already exists is filled, and an options file changes settings. The
 * files are read while the library loads, so each test writes them before Load.
 */
#include <gmock/gmock.h>

#include "sdk/models/model_table.h"
#include "sdk/platform/flavour.h"
#include "tests/sdk/core/loaded_library.h"

namespace orvex {
namespace {

using testing::HasSubstr;
using testing::Not;

/// Android looks for its log in system folders only.
bool LogsBesideTheLibrary() { return ThisFlavour() != Flavour::Android; }

TEST_F(LoadedLibrary, AnEmptyLogFileReceivesTheBanner) {
  WriteText(Beside("log"), "");
  Load();
  const std::string log = ReadText(Beside("log"));
  if (!LogsBesideTheLibrary()) {
    EXPECT_EQ(log, "");
    return;
  }
  const std::string lines[] = {
      "]sdk: " + PathToUtf8(named_.filename()) + ", 59.30594.20260120, ", "]cpu: ",           "]arch: ", "]time: 2",
      ThisFlavour() == Flavour::Macos ? "]simd: false" : "]simd: true",   "]log: verbose\r\n"};
  size_t position = 0;
  for (const std::string& line : lines) {
    // Each search starts at the previous match, so the lines must appear in this order and not
    // merely somewhere in the log.
    position = log.find(line, position);
    ASSERT_NE(position, std::string::npos) << line << " is not in its place in\n" << log;
  }
}

TEST_F(LoadedLibrary, TheOptionsFileApplies) {
  WriteText(Beside("ini"), "MaxGamma=250\r\nUsbBlockSize=150\r\n");
  Load();
  EXPECT_EQ(Option(ORVEX_OPTION_MAX_GAMMA), 250);

  const OrvexModelDescriptor* const* models = Export<decltype(Orvex_all_Model)>("Orvex_all_Model")();
  // The list of models ends with null; kModelSlots bounds the search if there is none.
  ASSERT_EQ(std::find(models, models + kModelSlots, nullptr) - models, 154);
  EXPECT_EQ(Model::Of(*models[4]).usbBlock, 786432U);
  // Without a log file beside it, the library doesn't create one.
  EXPECT_FALSE(std::filesystem::exists(Beside("log")));
}

TEST_F(LoadedLibrary, ABrokenOptionsFileIsLoggedAndStartUpGoesOn) {
  WriteText(Beside("llog"), "");
  WriteText(Beside("ini"), "MaxGamma=250\nMaxGamma=260\n");
  Load();
  // The repeated key makes the whole file fail: neither 250 nor 260 applies, and the value is 180.
  EXPECT_EQ(Option(ORVEX_OPTION_MAX_GAMMA), 180);
  if (!LogsBesideTheLibrary()) return;
  const std::string log = ReadText(Beside("llog"));
  // An "llog" file receives the error and the log level, but not the time line of the full banner.
  EXPECT_THAT(log, testing::AllOf(HasSubstr("InitDll: err = "), HasSubstr("log: verbose"), Not(HasSubstr("time: "))));
}

}  // namespace
}  // namespace orvex
