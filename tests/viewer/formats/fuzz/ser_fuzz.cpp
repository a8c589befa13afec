/*
 * Fuzzes the SER reader and its deletion of frames. Two recordings of three frames serve as seeds;
 * an edited copy that does not open ends the run, and one that opens must keep its promises about
 * reading and deleting.
 */
#include "tests/viewer/formats/fuzz/fuzz_file.h"
#include "viewer/formats/ser_sequence.h"
#include "viewer/formats/ser_writer.h"

namespace skylarq {
namespace {

orvex::Bytes Record(const QString& name, ImageFormat format) {
  const ImageDib frame = NoiseImage(9, 8, format);
  SerWriter writer;
  Require(bool(writer.Create(FuzzPath(name), {frame.Size(), format})));
  for (int i = 0; i < 3; ++i) Require(bool(writer.Append(frame)));
  Require(bool(writer.Finish()));
  return ReadSeed(FuzzPath(name));
}

}  // namespace
}  // namespace skylarq

void skylarq::FuzzInput(orvex::ByteReader& input) {
  static const std::vector<orvex::Bytes> seeds = {Record("a.ser", {8}), Record("b.ser", {12, BayerCode::Gbrg})};
  const QString path = WriteEdited(seeds, input);
  SerSequence sequence;
  if (!sequence.Open(path)) return;

  // Whatever opens can be read to its end, and still opens when it has lost a frame.
  const int count = sequence.FrameCount();
  Require(bool(sequence.ReadFrame(count - 1)));
  Require(bool(sequence.DeleteFrame(0)) == (count > 1));
  // The last remaining frame cannot be deleted, so a count of 1 stays 1, while 3 becomes 2.
  Require(sequence.Open(path) && sequence.FrameCount() == std::max(1, count - 1));
}
