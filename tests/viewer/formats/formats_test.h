/*
 * Gives the format tests their common ground: comparisons that explain a mismatch, a way to read
 * one pixel at either sample width, made-up sensor images, and a fixture over a temporary folder.
 * A test builds an image, saves and loads it through the fixture, then compares the result with
 * what it built. The fixture makes sure the SDK is loaded before a test's body runs, and can hand
 * a file to an outside program and return what it prints.
 */
#pragma once

#include <QProcess>

#include "tests/support/interrupted_write.h"
#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/support/viewer_test.h"
#include "viewer/base/sdk_library.h"
#include "viewer/formats/image_file.h"

namespace skylarq {

inline void PrintTo(const FileStatus& status, std::ostream* out) { *out << status.Text(); }

inline testing::AssertionResult Succeeds(const FileStatus& status) {
  return status ? testing::AssertionSuccess() : testing::AssertionFailure() << status.Text();
}

inline testing::AssertionResult AreSame(const ImageDib& actual, const ImageDib& expected) {
  if (actual.Format() != expected.Format() || actual.Size() != expected.Size()) {
    return testing::AssertionFailure() << actual.Width() << 'x' << actual.Height() << 'x' << actual.BitCount();
  }
  return testing::AssertionResult(std::ranges::equal(actual.Bytes(), expected.Bytes())) << "the pixels differ";
}

/// Red, green and blue.
using Colour = std::array<int, 3>;

inline Colour ColourAt(const ImageDib& image, int x, int y) {
  // Pixels lie blue first, so red is the third sample. An image without three channels gives -1
  // three times, which equals no real colour, so the caller's comparison fails.
  if (image.Channels() != 3) return {-1, -1, -1};
  const auto at = [&](int i) { return image.SampleBits() > 8 ? image.Row<uint16_t>(y)[i] : image.Row(y)[i]; };
  return {at(3 * x + 2), at(3 * x + 1), at(3 * x)};
}

/// What a deep sensor sees of a plain colour.
inline ImageDib MosaicOf(Colour colour, QSize size, ImageFormat format) {
  ImageDib image = ImageDib::Create(size.width(), size.height(), format);
  const auto letters = std::bit_cast<std::array<char, 4>>(format.bayer);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      // The letters run down the columns: the second belongs to (0, 1) and the third to (1, 0).
      // With the letters GBRG, row 0 therefore reads G, R and row 1 reads B, G.
      image.Row<uint16_t>(y)[x] = colour[std::string_view("RGB").find(letters[x % 2 * 2 + y % 2])];
    }
  }
  return image;
}

using orvex::FileSizeLimit;

class FormatsTest : public ViewerTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Sdk().IsLoaded() || LoadSdk(Oem().sdkLibrary)); }

  /// Runs somebody else's program in the test's folder, and gives its output.
  QByteArray RunTool(const QString& commandLine) const {
    QProcess process;
    process.setWorkingDirectory(TempPath({}));
    process.startCommand(commandLine);
    EXPECT_TRUE(process.waitForFinished(300'000)) << commandLine;
    QByteArray output = process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0) << commandLine << '\n' << QString(output + process.readAllStandardError());
    return output;
  }

  QByteArray Contents(const QString& name) const {
    QFile file(TempPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  LoadedImage SaveAndLoad(const QString& name, const ImageDib& image, const ImageMetadata& metadata = {},
                          const SaveOptions& options = {}) const {
    // These are EXPECT checks because ASSERT cannot be used in a function that returns a value;
    // after a failed save the load still runs.
    EXPECT_TRUE(Succeeds(SaveImageFile(TempPath(name), image, metadata, options))) << name;
    LoadedImage loaded = LoadImageFile(TempPath(name));
    EXPECT_TRUE(Succeeds(loaded.status)) << name;
    return loaded;
  }
};

}  // namespace skylarq
