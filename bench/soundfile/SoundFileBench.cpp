// Decodes and converts FILE with the sound-file reader RUNS times (default 11) and prints the
// median wall time of one read, in milliseconds:
//   soundfile_bench FILE [RUNS]
//   -> reader median_ms=12.3 min_ms=12.0 runs=11 samples=220500 cut=0
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend/sndfile/SndfileSoundReader.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: soundfile_bench FILE [RUNS]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int runs = argc == 3 ? std::atoi(argv[2]) : 11;
  if (runs < 1) {
    std::fprintf(stderr, "soundfile_bench: RUNS must be at least 1\n");
    return 2;
  }
  // The program's own limit on a model phrase is far below this: the whole file is read.
  constexpr size_t kNoLimit = size_t{60} * 60 * platform::kSoundFileRate;
  platform::sndfile::SndfileSoundReader reader;
  std::vector<double> times;
  platform::SoundFileResult result;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    result = reader.Read(path, kNoLimit);
    const auto end = std::chrono::steady_clock::now();
    if (result.Error != platform::SoundFileError::None) {
      std::fprintf(stderr, "soundfile_bench: %s: %s\n", path.c_str(), result.Detail.c_str());
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  const double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
  std::printf("reader median_ms=%.2f min_ms=%.2f runs=%d samples=%zu cut=%d\n", median, times[0],
              runs, result.Samples.size(), result.Cut ? 1 : 0);
  return 0;
}
