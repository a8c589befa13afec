// Recording raw video into SER, against writing the same bytes in one plain sequential stream.

#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

#include "bench/bench.h"
#include "viewer/formats/ser_writer.h"

namespace orvex::bench {
namespace {

// Times two ways of storing one synthetic frame 40 times over and reports both as throughput. The
// frame is built once, outside the timed lambdas, so neither side pays for making it. Each lambda
// creates, fills and closes its own file in the temporary folder.
constexpr int kWidth = 2048;
constexpr int kHeight = 1536;
constexpr int kFrames = 40;

skylarq::ImageDib MakeFrame() {
  skylarq::ImageDib frame = skylarq::ImageDib::Create(kWidth, kHeight, {8, skylarq::BayerCode::Rggb});
  uint8_t value = 0;
  // The byte wraps from 255 to 0, so the samples form a repeating ramp.
  for (uint8_t& sample : frame.Bytes()) sample = value++;
  return frame;
}

const Case kRecord("viewer/record/ser", [] {
  const QTemporaryDir folder;
  if (!folder.isValid()) throw std::runtime_error("no temporary folder");
  const skylarq::ImageDib frame = MakeFrame();
  const double bytes = static_cast<double>(frame.Bytes().size()) * kFrames;

  const double ser = Seconds([&] {
    const QString path = folder.filePath("a.ser");
    // Clears what an earlier run of this lambda may have left under the same name.
    QFile::remove(path);
    skylarq::SerWriter writer;
    if (!writer.Create(path, {.size = {kWidth, kHeight}, .format = frame.Format()})) {
      throw std::runtime_error("cannot create the recording");
    }
    for (int i = 0; i < kFrames; ++i) {
      if (!writer.Append(frame)) throw std::runtime_error("cannot record");
    }
    if (!writer.Finish()) throw std::runtime_error("cannot finish the recording");
  });
  const double plain = Seconds([&] {
    const QByteArray path = folder.filePath("b.raw").toLocal8Bit();
    FILE* file = std::fopen(path.constData(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot create the file");
    for (int i = 0; i < kFrames; ++i) std::fwrite(frame.Bytes().data(), 1, frame.Bytes().size(), file);
    // Timed as well, since closing flushes what stdio still buffers.
    std::fclose(file);
  });
  constexpr double kMegabyte = 1 << 20;
  // At one byte a pixel, 40 frames of 3 MiB are 120 MiB; 0.1 s would give 1200 MiB/s.
  return Result{.ours = bytes / kMegabyte / ser,
                .peer = bytes / kMegabyte / plain,
                .unit = "MiB/s",
                .peerName = "fwrite of the same frames",
                .goal = 0.8};
});

}  // namespace
}  // namespace orvex::bench
