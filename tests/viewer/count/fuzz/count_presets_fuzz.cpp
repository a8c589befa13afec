/*
 * Feeds fuzzed bytes to the readers of the count option and method preset files, and requires that
 * whatever a reader accepts comes back equal after being written and read again. Each kind of file
 * has an entry with its seed, its reader and its head; the entries are built at the first input
 * and kept for later ones. An input that still begins with its format's mark gets a new digest
 * over its changed payload, so edits reach the parser instead of ending at the digest check.
 */
#include "tests/viewer/support/fuzz_edits.h"
#include "viewer/calibration/digest_file.h"
#include "viewer/count/model/count_presets.h"

namespace skylarq {
namespace {

std::vector<MethodPreset> MethodSample() {
  MethodPreset preset{.name = "M", .channel = 2, .level = 90, .space = pixwerk::ColourSpace::Hsv};
  preset.categories = {{.name = "a", .low = {1, 2, 3}, .high = {40, 50, 60}, .colours = {{1, 2, 3}, {4, 5, 6}}},
                       {.name = "b", .colour = qRgb(0, 0, 255)}};
  return {preset, {.name = "N", .categories = {{.name = "c"}}}};
}

std::vector<CountOptionPreset> CountSample() {
  CountOptionPreset limited{.name = "L"};
  limited.options.perimeterOn = true;
  // The numbers below must agree with these texts, since a reader gets its limits from the texts.
  limited.options.minPerimeterText = "2.5";
  limited.options.maxPerimeterText = "1e3";
  limited.options.minPerimeter = 2.5;
  limited.options.maxPerimeter = 1e3;
  return {limited, {.name = QString::fromUtf8("é")}};
}

/// The four files, each read by the function that opens it.
struct Format {
  const char* extension;
  std::vector<QByteArray> seeds;
  std::function<bool(const QByteArray&)> read;  ///< whether it read, and wrote back the same
  /// Its mark, with room for the digest behind it.
  QByteArray head = PresetFileMark(extension) + QByteArray(kDigestSize, '\0');
};

template <typename Preset>
bool ReadsBack(const std::optional<std::vector<Preset>>& read,
               const std::function<std::optional<std::vector<Preset>>(const std::vector<Preset>&)>& again) {
  // Refused input is an ordinary outcome here, not a failure.
  if (!read) return false;
  // Both sides are optionals, so a second read that is refused differs from the first and fails
  // too.
  Require(again(*read) == read);
  return true;
}

std::vector<Format> Formats() {
  std::vector<Format> formats;
  formats.push_back({kCountPresetExtension, {CountPresetFile(CountSample())}, [](const QByteArray& file) {
                       return ReadsBack<CountOptionPreset>(ReadCountPresetFile(file), [](const auto& presets) {
                         return ReadCountPresetFile(CountPresetFile(presets));
                       });
                     }});
  for (pixwerk::CountMethod method :
       {pixwerk::CountMethod::Otsu, pixwerk::CountMethod::Histogram, pixwerk::CountMethod::ColourCube}) {
    formats.push_back(
        {MethodPresetExtension(method), {MethodPresetFile(MethodSample(), method)}, [method](const QByteArray& file) {
           return ReadsBack<MethodPreset>(ReadMethodPresetFile(file, method), [method](const auto& p) {
             return ReadMethodPresetFile(MethodPresetFile(p, method), method);
           });
         }});
  }
  // A seed that its own reader refuses stops the run before any input is tried.
  for (const Format& format : formats) Require(format.read(format.seeds.front()));
  return formats;
}

}  // namespace
}  // namespace skylarq

void skylarq::FuzzInput(orvex::ByteReader& input) {
  static const std::vector<Format> formats = Formats();
  ReadFuzzedFile(formats, input, [](const Format& format, QByteArray& file) {
    const QByteArray mark = PresetFileMark(format.extension);
    // The size must be greater, not equal: a file of mark and digest alone has no payload to
    // digest.
    if (file.startsWith(mark) && file.size() > mark.size() + kDigestSize) {
      file = mark + DigestedPayload(file.mid(mark.size() + kDigestSize));
    }
  });
}
