#include <stdexcept>

#include "sdk/base/blob_text.h"
#include "sdk/base/number_text.h"
#include "sdk/base/settings_tree.h"

using namespace orvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const auto format : {SettingsTree::Format::Ini, SettingsTree::Format::Json}) {
    try {
      SettingsTree tree;
      tree.Parse(AsText({data, size}), format);
      tree.ForEachTopLevel([](const std::string&, const std::string& value) {
        HexToBytes(value);
        ParseDecimalOrHex(value);
        return true;
      });
      tree.Serialize(format);
    } catch (const std::runtime_error&) {
    }
  }
  return 0;
}
