/*
 * Checks the rules applied around a producer library: how its error codes become HRESULTs, which
 * vendor its file name stands for, which files a search path yields, and when the CLProtocol map
 * is written. The first two work on plain values. The last two work on real files in a temporary
 * folder, made anew for each test.
 */
#include "sdk/grabber/producer_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace orvex::grabber {
namespace {

TEST(ProducerRules, MapsProducerErrors) {
  const struct {
    int32_t code;
    // Codes from zero up pass through unchanged, as 5 shows. Negative codes without a mapping of
    // their own, down to INT32_MIN, end as E_FAIL.
    HRESULT result;
  } cases[] = {{0, S_OK},
               {5, 5},
               {-1001, E_FAIL},
               {-1002, E_UNEXPECTED},
               {-1004, E_BUSY},
               {-1008, E_PENDING},
               {-1010, E_GEN_FAILURE},
               {-1011, RPC_E_TIMEOUT},
               {-1021, E_OUTOFMEMORY},
               {-1022, E_BUSY},
               {-1023, E_FAIL},
               {-1000, E_FAIL},
               {INT32_MIN, E_FAIL}};
  for (const auto& c : cases) EXPECT_EQ(gentl_hresult(c.code), c.result) << c.code;
}

TEST(ProducerRules, RecognisesVendorsByFileName) {
  EXPECT_TRUE(IsVendor(Vendor::ActiveSilicon, "/x/TLACTIVESILICON_X.CTI"));
  EXPECT_TRUE(IsVendor(Vendor::ActiveSilicon, "tlactivesilicon_fbd02.cti"));
  // The known name must not merely occur in the file name: the leading "my" is enough to refuse
  // it.
  EXPECT_FALSE(IsVendor(Vendor::Euresys, "/x/mycoaxlink.cti"));
  EXPECT_TRUE(IsVendor(Vendor::Magewell, "/x/CameraLink_GenTL.cti"));
  EXPECT_FALSE(IsVendor(Vendor::Matrox, "/Matrox/other.cti")) << "only the file name counts";
  const VendorFlags hik("/p/MvFGProducerCXP.cti");
  EXPECT_STREQ(hik.Name(), "Hikrobot");
  EXPECT_TRUE(hik.ClosedAtShutdown());
  EXPECT_FALSE(hik.KeepsLoadedOnFailure());
  const VendorFlags dalsa("CorXtium2CXPPX8GenTL.cti");
  EXPECT_FALSE(dalsa.ClosedAtShutdown());
  EXPECT_FALSE(dalsa.KeepsLoadedOnFailure());
  // An unknown producer has an empty name, not a null one, and is closed at shutdown.
  EXPECT_STREQ(VendorFlags("other.cti").Name(), "");
  EXPECT_TRUE(VendorFlags("other.cti").ClosedAtShutdown());
}

TEST(ProducerRules, FindsKnownProducersOncePerDirectory) {
  const TempDir folder;
  const std::filesystem::path& root = folder.Path();
  std::filesystem::create_directories(root / "a");
  std::filesystem::create_directories(root / "b");
  for (const char* name : {"a/coaxlink.cti", "a/MvFGProducerCML.cti", "a/unknown.cti", "b/ItkCXPBoardTL.cti"}) {
    std::ofstream(root / name) << "x";
  }
  std::vector<std::filesystem::path> list;
  const std::string a = (root / "a").string();
  const std::string b = (root / "b").string();
  const std::string s(1, SearchPathSeparator());
  // The path lists b, an empty entry, a spelled through "..", a again and a missing folder. Both
  // spellings of a count as one directory, and the empty and missing entries add nothing.
  find_producers(b + s + s + root.string() + "/b/../a" + s + a + s + "/no/such/folder", list);
  // The result is sorted, not in search order: a precedes b, and capital M precedes small c. The
  // file unknown.cti is left out.
  EXPECT_EQ(list, (std::vector<std::filesystem::path>{root / "a/MvFGProducerCML.cti", root / "a/coaxlink.cti",
                                                      root / "b/ItkCXPBoardTL.cti"}));
}

TEST(ProducerRules, WritesTheProtocolFileOnlyWhenEmpty) {
  const TempDir folder;
  const std::filesystem::path& root = folder.Path();
  const auto file = root / "CLProtocolMap.txt";
  const auto read = [&] {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  // Creates the file with no content; the temporary stream closes it before the next call looks at
  // it.
  std::ofstream(file).flush();
  prepare_cl_protocol(root);
  EXPECT_EQ(read(), "Active Silicon#PHX001.1.1:GenICam#GenCP_01_00");
  std::ofstream(file) << "mine";
  prepare_cl_protocol(root);
  EXPECT_EQ(read(), "mine");
}

}  // namespace
}  // namespace orvex::grabber
