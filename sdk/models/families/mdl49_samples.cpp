/*
 * Turns the sample stream of one line readout into 16-bit pixels, and merges two such lines into
 * one exposure. ParseLineSamples() collects the samples between two pixel markers in a Period, and
 * at each marker computes a pixel from the period before and the one just ended. The end marker
 * stops the walk and yields the frame id, by which the caller finds the two lines that belong
 * together for CombineHalfLines(). All state is local to a call, so nothing carries over from one
 * stream to the next.
 */
#include "sdk/models/families/mdl49_samples.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "common/byte_io.h"

namespace orvex::mdl49 {
namespace {

constexpr size_t kWordBytes = 4;
constexpr size_t kMarkerBytes = 16;
// The id follows directly on the two bytes of ones at offset 12, so an end marker takes 18 bytes
// in all, not 16.
constexpr size_t kFrameIdAt = 14;

// Counted from 0, periods 51 to 2098 of a line carry its 2048 pixels. The 51 before and the 50
// after are dropped.
constexpr size_t kPeriodsPerLine = 2149;
constexpr size_t kFirstPixelPeriod = 51;

// Positions within a pixel period, counted from 1.
constexpr size_t kFirstResetSample = 20;
constexpr size_t kEdgeSample = 82;
constexpr size_t kSettledSample = 89;
constexpr size_t kFirstSignalSample = 100;

constexpr int32_t kSaturated = 384'000;
constexpr int64_t kFullScale = 524'287;
constexpr int32_t kPedestal = 200;

/// What is kept of the samples of one pixel period.
struct Period {
  std::array<int32_t, 10> reset{};
  std::array<int32_t, 20> signal{};
  int32_t resetSum = 0;
  int32_t signalSum = 0;
  int32_t edge = 0;
  int32_t settled = 0;
  size_t count = 0;

  // Positions start at 1, as the count goes up first. Samples 20 to 29 are the reset level and 100
  // to 119 the signal. Before a window the unsigned subtraction wraps to a huge number, so the
  // single comparison tests both of its ends.
  void Take(int32_t sample) {
    ++count;
    if (count - kFirstResetSample < reset.size()) resetSum += reset[count - kFirstResetSample] = sample;
    if (count - kFirstSignalSample < signal.size()) signalSum += signal[count - kFirstSignalSample] = sample;
    if (count == kEdgeSample) edge = sample;
    if (count == kSettledSample) settled = sample;
  }
};

int32_t Spread(std::span<const int32_t> samples) {
  const auto [lowest, highest] = std::ranges::minmax(samples);
  return highest - lowest;
}

/// A pixel's signal comes at the end of one period, and its reset level at the start of the next.
int32_t PixelValue(const Period& before, const Period& after) {
  const int32_t reset = after.resetSum / static_cast<int32_t>(after.reset.size());
  const int32_t signal = before.signalSum / static_cast<int32_t>(before.signal.size());
  // The averages mean nothing if the samples scatter, if the reset level is very high after a high
  // edge, or if the settled sample lies far from the signal. Such a pixel counts as saturated.
  const bool unsteady = Spread(before.signal) > 16'000 || Spread(after.reset) > 32'000;
  const bool overflowing = reset > 410'000 && before.edge > 176'000;
  const bool unsettled = std::abs(before.settled - signal) > 80'000;
  if (unsteady || overflowing || unsettled) return kSaturated;

  // With opposite signs the distance is the sum of the magnitudes, without the pedestal: -1,000
  // and 500 give 1,500.
  if ((reset < 0) != (signal < 0)) return std::min(std::abs(reset) + std::abs(signal), kSaturated);
  const int32_t value = reset - signal + kPedestal;
  // A signal above the reset level by more than the pedestal is read as saturation, not as black:
  // 1,000 less 2,000 plus 200 is -800, which returns 384,000.
  return value < 0 ? kSaturated : std::min(value, kSaturated);
}

/// Twenty bits with a sign.
int32_t SampleAt(const uint8_t* word) {
  // The top four bits sit in the low half of the last byte, and the third byte is not used. Bytes
  // 0x34, 0x56, any, 0x0F make 0xF3456, which is -52,138.
  const int32_t bits = (word[3] & 0x0F) << 16 | word[0] << 8 | word[1];
  return bits >= 1 << 19 ? bits - (1 << 20) : bits;
}

/// A marker is four words, of which the first two bytes each count: all ones, `second`, `third`, all ones.
bool IsMarker(ByteSpan bytes, size_t length, uint16_t second, uint16_t third) {
  const auto word = [&](size_t index) { return LoadBe<uint16_t>(&bytes[index * kWordBytes]); };
  // The length is tested first, so that no word is read past the end of the stream.
  return bytes.size() >= length && word(0) == 0xFFFF && word(1) == second && word(2) == third && word(3) == 0xFFFF;
}

}  // namespace

uint32_t ParseLineSamples(std::span<const uint8_t> stream, std::span<uint16_t> line) {
  Period before;
  Period current;
  size_t periods = 0;
  auto out = line.begin();
  while (stream.size() >= kWordBytes) {
    if (IsMarker(stream, kMarkerBytes, 0x0000, 0x1234)) {
      // The same wrapping comparison as in Take(): periods below 51 become huge and count as dark.
      const bool lit = periods++ % kPeriodsPerLine - kFirstPixelPeriod < kLinePixels;
      // Scales 0 to 384,000 up to 19 bits and then down to 16. A reset of 300,000 and a signal of
      // 100,000 give 200,200, which becomes 34,167, and saturation becomes 65,535. The product
      // needs 64 bits. A lit pixel is never less than 1.
      if (lit && out != line.end()) {
        *out++ =
            static_cast<uint16_t>(std::max<int64_t>(PixelValue(before, current) * kFullScale / kSaturated >> 3, 1));
      }
      // The period has to be copied before it is cleared, as its signal belongs to the next pixel.
      // The count returns to 0 so that positions start from 1 again.
      before = current;
      current.count = 0;
      current.resetSum = current.signalSum = 0;
      stream = stream.subspan(kMarkerBytes);
      continue;
    }
    // This marker is skipped within a period: it neither counts as a sample nor ends the pixel.
    if (IsMarker(stream, kMarkerBytes, 0x2222, 0x3333)) {
      stream = stream.subspan(kMarkerBytes);
      continue;
    }
    // The end marker may lie half a word out of step.
    for (const ByteSpan end : {stream, stream.subspan(kWordBytes / 2)}) {
      if (IsMarker(end, kFrameIdAt + sizeof(uint32_t), 0x0011, 0x2233)) return LoadBe<uint32_t>(&end[kFrameIdAt]);
    }
    // Reached only when no marker matched, since the words of a marker would otherwise pass for
    // samples and shift the positions after them.
    current.Take(SampleAt(stream.data()));
    stream = stream.subspan(kWordBytes);
  }
  return 0;
}

void CombineHalfLines(std::span<uint16_t> first, std::span<const uint16_t> second) {
  constexpr double kAgreement = 0.94;
  // Values within 6 percent are added: 1,000 and 980 give 1,980. With 1,000 and 900 the lower one
  // is doubled to 1,800. Sums above 65,535 are clipped, as they would wrap in 16 bits.
  std::ranges::transform(first, second, first.begin(), [](uint16_t a, uint16_t b) {
    const auto [low, high] = std::minmax(a, b);
    return static_cast<uint16_t>(std::min(high * kAgreement < low ? low + high : 2 * low, 0xFFFF));
  });
}

}  // namespace orvex::mdl49
