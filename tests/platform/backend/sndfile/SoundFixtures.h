#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

// What the sound-file tests share: a folder of their own, the tools that make the files, and
// the measures that compare what the reader gives with a reference.
namespace sndfile_test {

using test_support::TempFolder;

// Runs a shell command line; its standard error is shown only when it fails. False then.
bool Shell(const std::string& commandLine);

// Writes raw bytes of `values` to `path`.
void WriteRaw(const std::string& path, std::span<const int16_t> values);
void WriteRaw(const std::string& path, std::span<const float> values);

// A 32-bit float WAV of `interleaved` frames. Written here because sox keeps its samples as
// integers and so cuts every value beyond 1.0 off at full scale.
void WriteFloatWav(const std::string& path, int channels, int rate,
                   std::span<const float> interleaved);

// Signed 16-bit little-endian samples of a raw file.
std::vector<int16_t> ReadRaw16(const std::string& path);

// The highest normalised correlation of `a` with `b` shifted by up to `maxLag` samples either
// way, over the stretch where both have samples; `lag` receives the shift that gives it.
double BestCorrelation(std::span<const int16_t> a, std::span<const int16_t> b, size_t maxLag,
                       long* lag = nullptr);

}  // namespace sndfile_test
