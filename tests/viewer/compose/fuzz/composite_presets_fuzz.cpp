/*
 * Changes valid preset files and dye lists by the fuzzer's input, parses them, and requires that
 * what the parser accepts survives a save and a second parse. Both paths start from a seed written
 * by the real serializer, built once and kept in a function-local static, so edits begin from
 * bytes with the right structure. Each target takes its edits from the same reader that gave the
 * choice byte, so that byte has to be read first.
 */
#include <QCryptographicHash>

#include "tests/viewer/support/fuzz_edits.h"
#include "viewer/compose/composite/presets.h"
#include "viewer/compose/dyes/dye_list.h"

namespace skylarq {
namespace {

/// The kind's tag, then the digest of the body behind it.
constexpr qsizetype kTagSize = 16;
// 16 bytes of tag and 16 of MD5 come first, so the body starts at 32.
constexpr qsizetype kBodyStart = 32;

QByteArray PresetSeed() {
  const PresetChannel green{.colour = 0x00FF00,
                            .levels = {40, 60, 70},
                            .offset = {3, -2},
                            .exposureTime = 5000,
                            .gain = 200,
                            .dyeName = "FITC"};
  const PresetChannel red{.colour = 0x0000FF, .background = true, .autoExposure = true, .dyeName = "Cy5"};
  const std::vector<CompositePreset> presets{{.name = QString::fromUtf8("Zwei Farben é"), .channels = {green, red}},
                                             {.name = "Leer", .levels = {10, 20, 30}, .offset = {1, 1}}};
  QByteArray bytes = SerializeCompositePresets(presets);
  // Checked before any edit, so that a seed the parser cannot read back fails here and not as a
  // fuzz finding.
  Require(ParseCompositePresets(bytes).presets == presets);
  return bytes;
}

QByteArray DyeSeed() {
  const DyeList list{.header = "Emission\tExcitation\tRed\tGreen\tBlue\tName",
                     .dyes = {{.excitation = 490, .emission = 525, .colour = 0x00FF00, .name = "Alexa Fluor 488"},
                              {.name = QString::fromUtf8("Rötlich")}}};
  return SerializeDyeList(list);
}

void FuzzPresets(orvex::ByteReader& input, bool seal) {
  static const QByteArray seed = PresetSeed();
  QByteArray bytes = FuzzedFile({seed}, input, seed.left(kBodyStart));
  // Without a fresh digest, nearly every edit to the body would be refused before its fields are
  // read. The MD5 is as long as the tag, so kTagSize serves as both position and length, and the
  // size stays the same. With 32 bytes or fewer there is no body to hash.
  if (seal && bytes.size() > kBodyStart) {
    bytes.replace(kTagSize, kTagSize, QCryptographicHash::hash(bytes.sliced(kBodyStart), QCryptographicHash::Md5));
  }
  const ParsedPresets parsed = ParseCompositePresets(bytes);
  Require(std::ssize(parsed.presets) <= kMaxCompositePresets);
  if (parsed.status == PresetsStatus::Refused) Require(parsed.presets.empty());
  // What was taken is saved whole.
  const ParsedPresets again = ParseCompositePresets(SerializeCompositePresets(parsed.presets));
  // After a refusal the list is empty, and an empty list too must save to a file that loads.
  Require(again.status == PresetsStatus::Loaded && again.presets == parsed.presets);
}

void FuzzDyes(orvex::ByteReader& input) {
  static const QByteArray seed = DyeSeed();
  const DyeList list = ParseDyeList(FuzzedFile({seed}, input, {}));
  // Every dye that reads is saved, and reads back.
  const DyeList again = ParseDyeList(SerializeDyeList(list));
  // Compares the number of dyes and the header, not the fields of each dye.
  Require(again.dyes.size() == list.dyes.size() && again.damagedLines.empty() && again.header == list.header);
}

}  // namespace
}  // namespace skylarq

/// The first byte picks the presets or the dye list; for the presets, its second bit makes the digest fit.
void skylarq::FuzzInput(orvex::ByteReader& input) {
  const uint8_t choice = input.U8();
  if (choice % 2 == 0) {
    // Bytes 0 and 2 both come here, 0 with the digest as the edits left it and 2 with it
    // recomputed; 1 and 3 go to the dyes.
    FuzzPresets(input, choice & 2);
  } else {
    FuzzDyes(input);
  }
}
