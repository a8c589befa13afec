#include "tests/viewer/support/fuzz_edits.h"
#include "viewer/camera/nosepiece.h"

namespace skylarq::camera {
namespace {

/// The mark that the file begins with.
constexpr qsizetype kMarkSize = 16;

QByteArray Seed() {
  NosepieceDefinition definition{.port = "/dev/ttyUSB0", .vendor = NosepieceVendors().front().key};
  definition.positions = {{.resolution = 2e5, .name = "4X", .unit = "mm"},
                          {.name = QString::fromUtf8("10X é")},
                          {.resolution = 1e7, .name = "100X", .unit = QString::fromUtf8("µm")}};
  QByteArray file = EncodeNosepieceFile(definition);
  Require(DecodeNosepieceFile(file) == definition);
  return file;
}

void FuzzFile(orvex::ByteReader& input) {
  static const QByteArray seed = Seed();
  const std::optional<NosepieceDefinition> read = DecodeNosepieceFile(FuzzedFile({seed}, input, seed.left(kMarkSize)));
  if (!read) return;
  Require(std::ssize(read->positions) <= kMaxNosepiecePositions);
  Require(DecodeNosepieceFile(EncodeNosepieceFile(*read)) == read);
}

/// What the nosepiece sends, in pieces of the sizes the input gives, as the serial port hands them over.
void FuzzReplies(orvex::ByteReader& input, NosepieceProtocol protocol) {
  NosepieceReplies replies(protocol);
  while (input.Remaining() > 0) {
    const size_t piece = std::min<size_t>(1 + input.U8() % 32, input.Remaining());
    const orvex::ByteSpan bytes = input.Take(piece);
    const NosepieceReplies::Found found =
        replies.Feed(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    Require(replies.Pending() <= NosepieceReplies::kMaxPending);
    for (int position : found.positions) Require(position >= -1 && position < 255);
  }
}

}  // namespace
}  // namespace skylarq::camera

/// The first byte picks the definition file or the replies of one of the protocols.
void skylarq::FuzzInput(orvex::ByteReader& input) {
  using namespace camera;
  switch (input.U8() % 3) {
    case 0: FuzzFile(input); break;
    case 1: FuzzReplies(input, NosepieceProtocol::Binary); break;
    default: FuzzReplies(input, NosepieceProtocol::Text); break;
  }
}
