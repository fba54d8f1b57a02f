#pragma once

// What the end-to-end tests of the model phrase and the kept take compute of sound: the take's
// rule written out, where one sound is found in another and how alike they are, the built-in
// intro, and WAV files as a reader of the format sees them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// The take's rule applied to `samples` (see the definition), independent of the program's code.
std::vector<int16_t> LevelledByTheRule(std::vector<int16_t> samples);

struct Match {
  size_t Offset = 0;
  double Correlation = 0;
};

// Where `needle` sounds in `heard`, and how alike they are there; offsets up to `latest`.
Match FindSound(const std::vector<int16_t>& heard, const std::vector<int16_t>& needle,
                size_t latest = SIZE_MAX);

// From the first to the last sample of at least `floor` in magnitude; empty when none is.
std::vector<int16_t> Sounding(const std::vector<int16_t>& s, int floor = 1);

std::vector<int16_t> BuiltInIntro();

std::string FileBytes(const std::filesystem::path& path);

// A WAV file's format and samples, as a reader of the format sees them.
struct WavContent {
  int Format = 0;
  int Channels = 0;
  int Rate = 0;
  int Bits = 0;
  std::vector<int16_t> Samples;
  bool Valid = false;
};

WavContent ReadWav(const std::filesystem::path& path);

}  // namespace e2e
