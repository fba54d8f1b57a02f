/*
 * Builds a whole WAV file in memory: the size check comes first, then the 44 header bytes, then
 * the samples. Integers are written low byte first by shifting, so the result does not depend on
 * the host's byte order.
 */
#include "platform/services/WavFile.h"

#include <limits>
#include <stdexcept>

namespace platform {

namespace {

void Append16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Append32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<uint8_t>(v >> shift));
  }
}

// The array holds four characters and a terminating zero, which is left out.
void AppendTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

std::vector<uint8_t> WavFileBytes(std::span<const int16_t> samples, int rate) {
  constexpr uint32_t kHeaderSize = 44;
  constexpr uint32_t kBytesPerFrame = 2;
  // RIFF sizes are 32-bit and count the header after its first 8 bytes.
  if (rate <= 0 ||
      samples.size() > (std::numeric_limits<uint32_t>::max() - kHeaderSize) / kBytesPerFrame) {
    throw std::invalid_argument("no WAV file for this rate or length");
  }
  // The check above keeps this product and the RIFF size within 32 bits: 3 samples give 6 data
  // bytes and a RIFF size of 42.
  auto dataSize = static_cast<uint32_t>(samples.size() * kBytesPerFrame);
  std::vector<uint8_t> out;
  out.reserve(kHeaderSize + dataSize);
  AppendTag(out, "RIFF");
  Append32(out, kHeaderSize - 8 + dataSize);
  AppendTag(out, "WAVE");
  AppendTag(out, "fmt ");
  Append32(out, 16);  // the PCM format record
  Append16(out, 1);   // PCM
  Append16(out, 1);   // one channel
  Append32(out, static_cast<uint32_t>(rate));
  // Even the largest int doubled still fits in 32 unsigned bits.
  Append32(out, static_cast<uint32_t>(rate) * kBytesPerFrame);
  Append16(out, kBytesPerFrame);
  Append16(out, 16);
  AppendTag(out, "data");
  Append32(out, dataSize);
  for (int16_t sample : samples) {
    Append16(out, static_cast<uint16_t>(sample));
  }
  return out;
}

}  // namespace platform
