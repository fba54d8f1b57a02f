#include "tests/app/ModelSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "assets/BuiltInAssets.h"
#include "assets/LZRW1KH.h"

namespace e2e {

namespace {
constexpr int kPeak = 30000;
}  // namespace

// The take's rule, written out here so the program's own code is not its own reference: every
// sample times 30000 / D, a half to the even neighbour; D the maximum when it is larger than
// the minimum's magnitude, else the minimum itself; near-silence left as it is.
std::vector<int16_t> LevelledByTheRule(std::vector<int16_t> samples) {
  if (samples.empty()) {
    return samples;
  }
  auto [low, high] = std::minmax_element(samples.begin(), samples.end());
  int divisor = *high > -int{*low} ? *high : *low;
  if (std::abs(int{*high}) < 1500 && std::abs(int{*low}) < 1500) {
    return samples;
  }
  for (int16_t& s : samples) {
    // nearbyint rounds in the default mode: to the nearest, a half to the even neighbour.
    s = static_cast<int16_t>(std::nearbyint(s * (static_cast<double>(kPeak) / divisor)));
  }
  return samples;
}

// Where `needle` sounds in `heard`, and how alike they are there (normalised correlation over
// the needle's length): a coarse search on 8-sample means over the offsets up to `latest`, then
// a fine one around the best.
double CorrelationAt(const std::vector<double>& heard, const std::vector<double>& needle,
                     size_t offset) {
  double cross = 0;
  double heardEnergy = 0;
  double needleEnergy = 0;
  for (size_t i = 0; i < needle.size(); ++i) {
    double h = offset + i < heard.size() ? heard[offset + i] : 0.0;
    cross += h * needle[i];
    heardEnergy += h * h;
    needleEnergy += needle[i] * needle[i];
  }
  return heardEnergy > 0 && needleEnergy > 0 ? cross / std::sqrt(heardEnergy * needleEnergy) : 0;
}

Match FindSound(const std::vector<int16_t>& heard, const std::vector<int16_t>& needle,
                size_t latest) {
  constexpr size_t kStep = 8;
  auto means = [](const std::vector<int16_t>& s) {
    std::vector<double> out(s.size() / kStep);
    for (size_t i = 0; i < out.size(); ++i) {
      double sum = 0;
      for (size_t j = 0; j < kStep; ++j) {
        sum += s[i * kStep + j];
      }
      out[i] = sum / kStep;
    }
    return out;
  };
  std::vector<double> coarseHeard = means(heard);
  std::vector<double> coarseNeedle = means(needle);
  Match best;
  for (size_t offset = 0;
       offset + coarseNeedle.size() / 2 < coarseHeard.size() && offset * kStep <= latest;
       ++offset) {
    double c = CorrelationAt(coarseHeard, coarseNeedle, offset);
    if (c > best.Correlation) {
      best = {offset * kStep, c};
    }
  }
  std::vector<double> fineHeard(heard.begin(), heard.end());
  std::vector<double> fineNeedle(needle.begin(), needle.end());
  size_t from = best.Offset > 2 * kStep ? best.Offset - 2 * kStep : 0;
  Match fine;
  for (size_t offset = from; offset <= best.Offset + 2 * kStep; ++offset) {
    double c = CorrelationAt(fineHeard, fineNeedle, offset);
    if (c > fine.Correlation) {
      fine = {offset, c};
    }
  }
  return fine;
}

// From the first to the last sample of at least `floor` in magnitude; empty when none is.
std::vector<int16_t> Sounding(const std::vector<int16_t>& s, int floor) {
  auto loud = [floor](int16_t v) { return std::abs(int{v}) >= floor; };
  auto first = std::find_if(s.begin(), s.end(), loud);
  if (first == s.end()) {
    return {};
  }
  auto last = std::find_if(s.rbegin(), s.rend(), loud).base();
  return std::vector<int16_t>(first, last);
}

std::vector<int16_t> BuiltInIntro() {
  std::vector<int16_t> intro(assets::IntroRoomBytes / 2);
  assets::TDecodeResult decoded = assets::DecompressBlock(
      assets::IntroBlock().data(), reinterpret_cast<uint8_t*>(intro.data()),
      static_cast<uint32_t>(assets::IntroBlock().size()), assets::IntroRoomBytes);
  EXPECT_TRUE(decoded.Complete());
  intro.resize(decoded.Count / 2);
  return intro;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

WavContent ReadWav(const std::filesystem::path& path) {
  std::string bytes = FileBytes(path);
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
  };
  auto u16 = [&](size_t at) { return static_cast<int>(u32(at) & 0xFFFF); };
  WavContent wav;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return wav;
  }
  bool haveFormat = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    std::string id = bytes.substr(at, 4);
    size_t size = u32(at + 4);
    size_t body = at + 8;
    if (body + size > bytes.size()) {
      return wav;
    }
    if (id == "fmt " && size >= 16) {
      wav.Format = u16(body);
      wav.Channels = u16(body + 2);
      wav.Rate = static_cast<int>(u32(body + 4));
      wav.Bits = u16(body + 14);
      haveFormat = true;
    } else if (id == "data" && haveFormat) {
      wav.Samples.resize(size / 2);
      for (size_t i = 0; i < wav.Samples.size(); ++i) {
        wav.Samples[i] = static_cast<int16_t>(u16(body + 2 * i));
      }
      wav.Valid = true;
      return wav;
    }
    at = body + size + (size & 1);
  }
  return wav;
}

}  // namespace e2e
