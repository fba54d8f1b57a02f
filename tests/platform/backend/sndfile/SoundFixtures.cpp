/*
 * Makes the sound files the tests read and measures how closely two runs of samples agree. Shell
 * commands report success as a bool, while a file that cannot be opened for writing throws. The
 * raw and float WAV writers all end in one template that dumps memory as it lies, and the
 * correlation search scores one shift at a time and keeps the best.
 */
#include "tests/platform/backend/sndfile/SoundFixtures.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/support/Command.h"
#include "tests/support/LittleEndian.h"

namespace sndfile_test {

bool Shell(const std::string& commandLine) {
  std::string output;
  // The braces make the redirection cover the whole line; without them, in "a && b" it would apply
  // to b alone.
  const int status = test_support::RunCommand("{ " + commandLine + " ; } 2>&1", &output);
  if (status != 0) {
    std::fprintf(stderr, "command failed (%d): %s\n%s\n", status, commandLine.c_str(),
                 output.c_str());
  }
  return status == 0;
}

namespace {
template <typename T>
void WriteValues(const std::string& path, std::span<const T> values) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(values.data()),
            static_cast<std::streamsize>(values.size_bytes()));
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}
}  // namespace

void WriteRaw(const std::string& path, std::span<const int16_t> values) {
  WriteValues(path, values);
}

void WriteRaw(const std::string& path, std::span<const float> values) {
  WriteValues(path, values);
}

void WriteFloatWav(const std::string& path, int channels, int rate,
                   std::span<const float> interleaved) {
  const auto width = static_cast<uint32_t>(channels) * 4U;
  const auto dataBytes = static_cast<uint32_t>(interleaved.size_bytes());
  std::vector<uint8_t> bytes;
  auto tag = [&bytes](const char* four) { bytes.insert(bytes.end(), four, four + 4); };
  tag("RIFF");
  // The RIFF size leaves out its own eight bytes: 88200 bytes of data give 36 + 88200 = 88236.
  test_support::Append32(bytes, 4 + 8 + 16 + 8 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  test_support::Append32(bytes, 16);
  test_support::Append16(bytes, 3);  // IEEE float
  test_support::Append16(bytes, static_cast<uint32_t>(channels));
  test_support::Append32(bytes, static_cast<uint32_t>(rate));
  test_support::Append32(bytes, static_cast<uint32_t>(rate) * width);
  test_support::Append16(bytes, width);
  test_support::Append16(bytes, 32);
  tag("data");
  test_support::Append32(bytes, dataBytes);
  const auto* data = reinterpret_cast<const uint8_t*>(interleaved.data());
  bytes.insert(bytes.end(), data, data + dataBytes);
  WriteValues(path, std::span<const uint8_t>(bytes));
}

std::vector<int16_t> ReadRaw16(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An odd last byte is dropped, and a file that cannot be opened gives an empty result, so
  // callers check for that.
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Unsigned first, or a low byte of 0x80 and up would sign-extend over the high one. Bytes 00
    // 80 give -32768.
    const auto low = static_cast<uint8_t>(bytes[2 * i]);
    const auto high = static_cast<uint8_t>(bytes[2 * i + 1]);
    samples[i] = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
  }
  return samples;
}

namespace {
double CorrelationAt(std::span<const int16_t> a, std::span<const int16_t> b, long lag) {
  // a[i] against b[i + lag].
  const long from = std::max(0L, -lag);
  // With 100 and 90 samples, a lag of 5 compares i from 0 to 84, and -5 from 5 to 94.
  const long to = std::min(static_cast<long>(a.size()), static_cast<long>(b.size()) - lag);
  // A single pair would score 1 or -1 whatever its values.
  if (to - from < 2) {
    return 0.0;
  }
  double ab = 0.0;
  double aa = 0.0;
  double bb = 0.0;
  for (long i = from; i < to; ++i) {
    const double x = a[static_cast<size_t>(i)];
    const double y = b[static_cast<size_t>(i + lag)];
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  // Dividing by both energies makes loudness irrelevant; silence scores 0 instead of dividing by
  // zero.
  return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}
}  // namespace

double BestCorrelation(std::span<const int16_t> a, std::span<const int16_t> b, size_t maxLag,
                       long* lag) {
  double best = -1.0;
  long bestLag = 0;
  const long reach = static_cast<long>(maxLag);
  for (long l = -reach; l <= reach; ++l) {
    // On a tie the lowest shift stays, so silence with a reach of 32 reports 0 at -32.
    if (double c = CorrelationAt(a, b, l); c > best) {
      best = c;
      bestLag = l;
    }
  }
  if (lag != nullptr) {
    *lag = bestLag;
  }
  return best;
}

}  // namespace sndfile_test
