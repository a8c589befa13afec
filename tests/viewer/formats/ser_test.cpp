/*
 * Tests recording, reading and trimming of SER sequences. A frame's grey level is its number and
 * its time is as many seconds after the start, so a frame read back tells which one it was and
 * whether its time stayed with it. The fixture records to one path, reads the numbers back, and
 * makes copies with a changed header field. ffmpeg and ffprobe give a second opinion, and limits
 * on file size and a killed recording test what survives a failure.
 */
#include "tests/viewer/formats/formats_test.h"
#include "viewer/formats/ser_sequence.h"
#include "viewer/formats/ser_writer.h"

namespace skylarq {
namespace {

const QDateTime kStart(QDate(2024, 3, 5), QTime(21, 0, 0, 125), Qt::UTC);

class SerTest : public FormatsTest {
 protected:
  /// Frame n is grey level n, taken n seconds after the start.
  static ImageDib Frame(int number) {
    ImageDib frame = ImageDib::Create(10, 8, {8});
    std::ranges::fill(frame.Bytes(), number);
    return frame;
  }

  QString RecordOne(const ImageDib& frame, SerOptions options = {}) {
    // Create refuses a path that exists, and tests call this several times.
    QFile::remove(path);
    SerWriter writer;
    EXPECT_TRUE(Succeeds(writer.Create(path, {.size = frame.Size(), .format = frame.Format(), .options = options})));
    EXPECT_TRUE(Succeeds(writer.Append(frame)));
    return path;
  }

  void Record(int count) {
    SerWriter writer;
    ASSERT_TRUE(Succeeds(writer.Create(path, {Frame(0).Size(), {8}})));
    for (int i = 0; i < count; ++i) ASSERT_TRUE(Succeeds(writer.Append(Frame(i), kStart.addSecs(i))));
    ASSERT_TRUE(Succeeds(writer.Finish()));
  }

  /// The numbers of the frames in the file. Each must still have its own time.
  std::vector<int> Numbers() const {
    SerSequence sequence;
    EXPECT_TRUE(Succeeds(sequence.Open(path)));
    std::vector<int> numbers;
    for (int i = 0; i < sequence.FrameCount(); ++i) {
      numbers.push_back(ColourAt(sequence.ReadFrame(i).image, 9, 7)[0]);
      EXPECT_EQ(sequence.FrameTime(i), kStart.addSecs(numbers.back()));
    }
    return numbers;
  }

  // The change goes into a copy, so each call starts again from the sound recording in a.ser.
  QString Patched(int offset, int32_t value) const {
    QByteArray bytes = Contents("a.ser");
    orvex::StoreLe(bytes.data() + offset, value);
    return WriteTempFile("patched.ser", bytes);
  }

  const QString path = TempPath("a.ser");
};

TEST_F(SerTest, TheReaderAgreesWithTheWriterUnderEveryOption) {
  for (const BayerCode code : {BayerCode::Rggb, BayerCode::Bggr, BayerCode::Grbg, BayerCode::Gbrg}) {
    const ImageDib frame = MosaicOf({3000, 2000, 1000}, {10, 9}, {12, code});
    for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
      const ImageDib kept = LoadImageFile(RecordOne(frame, {order, ZeroPadding::High})).image;
      EXPECT_EQ(kept.BitCount(), 36);
      EXPECT_EQ(ColourAt(kept, 4, 4), (Colour{3000, 2000, 1000}));
      const ImageDib padded = LoadImageFile(RecordOne(frame, {order, ZeroPadding::Low})).image;
      // Low padding puts the four zero bits beneath the sample, and the reader takes the value as
      // it stands: 3000 * 16 = 48000.
      EXPECT_EQ(ColourAt(padded, 4, 4), (Colour{48000, 32000, 16000}));
    }
  }
}

TEST_F(SerTest, RecordsBottomUpBuffersOfSeveralBands) {
  const ImageDib frame = NoiseImage(601, 500, {16});
  SerWriter writer;
  ASSERT_TRUE(Succeeds(writer.Create(path, {frame.Size(), frame.Format()})));
  // Starting at the last row with a negative stride hands the rows over in reverse, so row y of
  // the file is row 499 - y of the buffer.
  ASSERT_TRUE(Succeeds(writer.Append(frame.Row(499), -static_cast<ptrdiff_t>(frame.Stride()), kStart)));
  const ImageDib loaded = LoadImageFile(path).image;  // before the recording has ended
  for (const int y : {0, 250, 499}) EXPECT_EQ(ColourAt(loaded, 600, y)[1], frame.Row<uint16_t>(499 - y)[600]);
}

TEST_F(SerTest, FfmpegReadsTheSamplesAndThePattern) {
  const auto decoded = [this] { return RunTool("ffmpeg -v quiet -i a.ser -frames:v 1 -f rawvideo -"); };
  // Rows of 600 samples take 600 or 1200 bytes, both multiples of four, so the buffer has no
  // padding and can be compared with ffmpeg's output in one piece.
  const auto bytesOf = [](const ImageDib& image) { return QByteArrayView(image.Row(0), std::ssize(image.Bytes())); };
  for (const int bits : {8, 16}) {
    const ImageDib grey = NoiseImage(600, 500, {bits});
    RecordOne(grey, {ByteOrder::Little});
    EXPECT_TRUE(decoded() == bytesOf(grey)) << bits;
  }
  RecordOne(NoiseImage(8, 8, {8, BayerCode::Gbrg}));
  // ffmpeg names a pattern row by row while BayerCode goes down the columns, so Gbrg here is grbg
  // there.
  EXPECT_EQ(RunTool("ffprobe -v quiet -show_entries stream=pix_fmt -of csv=p=0 a.ser").trimmed(), "bayer_grbg8");
}

TEST_F(SerTest, DeletingAFrameTakesItsTimeStampAlong) {
  Record(4);
  SerSequence sequence;
  ASSERT_TRUE(Succeeds(sequence.Open(path)));
  // An index counts the frames still present: after frame 1 has gone, index 2 means frame 3.
  const std::pair<int, std::vector<int>> steps[] = {{1, {0, 2, 3}}, {2, {0, 2}}, {0, {2}}};
  for (const auto& [index, left] : steps) {
    ASSERT_TRUE(Succeeds(sequence.DeleteFrame(index)));
    EXPECT_EQ(Numbers(), left);
    // A header of 178 bytes, then 80 bytes of pixels and an 8-byte time stamp for each frame;
    // three frames make 442.
    EXPECT_EQ(Contents("a.ser").size(), 178 + std::ssize(left) * (80 + 8));
    const QByteArray counted =
        RunTool("ffprobe -v quiet -count_frames -show_entries stream=nb_read_frames -of csv=p=0 a.ser");
    EXPECT_EQ(counted.trimmed().toInt(), std::ssize(left));
  }
  EXPECT_EQ(sequence.DeleteFrame(0).error, FileError::LastFrame);
  EXPECT_EQ(Numbers(), std::vector{2});
}

TEST_F(SerTest, AFailedDeletionLosesNoOtherFrame) {
  Record(4);
  SerSequence sequence;
  ASSERT_TRUE(Succeeds(sequence.Open(path)));
  {
    // The limit falls in the middle of the second frame, so closing the gap left by frame 0 breaks
    // off after one frame has been moved.
    const FileSizeLimit disk(178 + 80 + 40);
    EXPECT_EQ(sequence.DeleteFrame(0).error, FileError::System);
  }
  ASSERT_TRUE(Succeeds(sequence.Open(path)));
  // A move that broke off may leave a frame in the file twice, hence a set: what counts is that 1,
  // 2 and 3 are all still there.
  std::set<int> numbers;
  for (int i = 0; i < sequence.FrameCount(); ++i) numbers.insert(ColourAt(sequence.ReadFrame(i).image, 9, 7)[0]);
  EXPECT_EQ(numbers, (std::set{1, 2, 3}));
}

TEST_F(SerTest, AFullDiskKeepsTheFramesSoFar) {
  SerWriter writer;
  ASSERT_TRUE(Succeeds(writer.Create(path, {Frame(0).Size(), {8}})));
  EXPECT_EQ(SerWriter().Create(path, {Frame(0).Size(), {8}}).code, std::errc::file_exists);
  EXPECT_EQ(writer.Append(NoiseImage(8, 8, {8})).error, FileError::Unsupported);
  {
    // Room for two frames and half of the third. The two time stamps, 16 bytes, still fit in the
    // 40 spare ones, so Finish can succeed.
    const FileSizeLimit disk(178 + 2 * 80 + 40);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bool(writer.Append(Frame(i), kStart.addSecs(i))), i < 2);
    EXPECT_TRUE(Succeeds(writer.Finish()));
  }
  EXPECT_EQ(Numbers(), (std::vector{0, 1}));
}

TEST_F(SerTest, ARecordingKilledMidwayOpensWithTheFramesItCountedAndLeavesTheEarlierOne) {
  Record(2);
  const QByteArray earlier = Contents("a.ser");
  const QString killed = TempPath("killed.ser");
  ImageDib frame = ImageDib::Create(1024, 1024, {8});
  SerWriter writer;
  bool created = false;
  int written = 0;
  EXPECT_TRUE(orvex::KillMidWrite(
      [&] {
        // The work is repeated until the kill, but the file must be created just once.
        if (!created) created = bool(writer.Create(killed, {frame.Size(), {8}}));
        std::ranges::fill(frame.Bytes(), ++written % 256);
        static_cast<void>(writer.Append(frame, kStart.addSecs(written)));
      },
      [&] { return QFileInfo(killed).size() > (12 << 20); }, std::chrono::seconds(20)));
  SerSequence sequence;
  ASSERT_TRUE(Succeeds(sequence.Open(killed)));
  // The header is brought up to date every few megabytes, so that a crash loses only the frames since.
  EXPECT_GE(sequence.FrameCount(), 4);
  for (int i = 0; i < sequence.FrameCount(); ++i) {
    EXPECT_EQ(sequence.ReadFrame(i).image.Bytes()[0], i + 1) << i;
    // The frames that it did not count lie where the time stamps would, and are no times.
    EXPECT_FALSE(sequence.FrameTime(i).isValid()) << i;
  }
  EXPECT_EQ(Contents("a.ser"), earlier);
}

TEST_F(SerTest, HeadersAreChecked) {
  Record(4);
  constexpr int kColour = 18, kWidth = 26, kHeight = 30, kDepth = 34, kCount = 38;
  const std::tuple<int, int32_t, FileError> cases[] = {
      {kColour, 1, FileError::Unsupported}, {kWidth, 7, FileError::Damaged}, {kHeight, 8193, FileError::Damaged},
      {kDepth, 17, FileError::Damaged},     {kCount, 0, FileError::Damaged}, {kCount, INT32_MAX, FileError::Damaged}};
  for (const auto& [offset, value, error] : cases) EXPECT_EQ(SerSequence().Open(Patched(offset, value)).error, error);

  SerSequence shallow;
  // The last frame has the value 3, the most that two bits hold, which is moved up six bits to
  // 192. Index 99 is past the end and gives that last frame.
  ASSERT_TRUE(Succeeds(shallow.Open(Patched(kDepth, 2))));
  EXPECT_EQ(ColourAt(shallow.ReadFrame(99).image, 0, 0), (Colour{192, 192, 192}));
}

TEST_F(SerTest, EveryStatedDepthGivesALegalImage) {
  constexpr int kDepth = 34;
  ImageDib mosaic = ImageDib::Create(10, 9, {8, BayerCode::Rggb});
  for (int y = 0; y < mosaic.Height(); ++y) {
    // Red cells hold 12, green 8 and blue 4.
    for (int x = 0; x < mosaic.Width(); ++x) mosaic.Row(y)[x] = x % 2 + y % 2 == 0 ? 12 : x % 2 + y % 2 == 1 ? 8 : 4;
  }
  ImageDib grey = ImageDib::Create(10, 8, {16});
  std::ranges::fill(std::span(grey.Row<uint16_t>(0), 80), uint16_t{100});
  const struct {
    const ImageDib& frame;
    int32_t depth;
    int bitCount;
    Colour shown;
  } cases[] = {{mosaic, 4, 24, {192, 128, 64}}, {mosaic, 1, 24, {12, 8, 4}},     {grey, 9, 30, {200, 200, 200}},
               {grey, 13, 42, {200, 200, 200}}, {grey, 15, 48, {200, 200, 200}}, {grey, 12, 36, {100, 100, 100}}};
  for (const auto& [frame, depth, bitCount, shown] : cases) {
    RecordOne(frame);
    const ImageDib loaded = LoadImageFile(Patched(kDepth, depth)).image;
    EXPECT_EQ(loaded.BitCount(), bitCount) << depth;
    EXPECT_EQ(ColourAt(loaded, 4, 4), shown) << depth;
  }
}

}  // namespace
}  // namespace skylarq
