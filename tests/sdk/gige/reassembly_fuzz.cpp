/*
 * Turns the input bytes into a rig setup and a sequence of packets, reports, pauses and clock
 * steps, and aborts when a step sends more than 1000 datagrams, a buffer is lost or frames come
 * out of order.
 */
#include <cstdlib>

#include "tests/sdk/gige/reassembly_rig.h"

using namespace orvex;
using namespace orvex::gige;

/// The input chooses a camera, and then what happens to its stream step by step.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in({data, size});
  const uint8_t kind = in.U8();
  ReassemblyRig rig(in.U8() % 4 + 1, kind % 3 * 50, kind & 0x80 ? Bits(kFourStreams) : 0, kind << 4 & 0x600);
  while (in.Remaining() > 0) {
    const uint8_t step = in.U8();
    // Sign extension turns the byte 0xFF into 4294967295, while 0x01 stays 1.
    const uint32_t fno = static_cast<int8_t>(in.U8());  // Near both ends of the range.
    switch (step % 8) {
      case 0: rig.Receive(in.Take(step / 8)); break;
      case 1: rig.Report(Type::Acknowledge, fno); break;
      case 2: rig.Report(Type::Drop, fno); break;
      case 3: rig.clock.Advance(std::chrono::milliseconds(3)); break;
      case 4: step & 8 ? rig.reassembler.Flush() : rig.reassembler.SetPaused(step & 16); break;
      case 5: rig.Packet(fno, step / 8 * 17, in.U8() * 3); break;
      default: rig.Packet(fno, step / 8 % 4);
    }
    if (rig.sent.size() > 1000) std::abort();
    rig.sent.clear();
  }
  rig.reassembler.DropAll();
  // A repeated frame number counts as out of order too.
  const bool inOrder = std::ranges::adjacent_find(rig.delivered, std::greater_equal()) == rig.delivered.end();
  if (rig.FreeCount() != 5 || !inOrder) std::abort();
  return 0;
}
