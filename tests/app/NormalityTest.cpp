/*
 * Checks the levelling of samples and its rounding against tables of inputs and expected results.
 * The sample of largest magnitude decides: below 1500 nothing changes, otherwise all samples are
 * scaled so that it becomes 30000. A negative peak therefore gives a negative factor and inverts
 * the signal, and on a tie the negative one wins.
 */
#include "app/Normality.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct LevelCase {
  const char* name;
  std::vector<int16_t> in;
  std::vector<int16_t> out;
};

class LevelSamplesTest : public testing::TestWithParam<LevelCase> {};

TEST_P(LevelSamplesTest, LevelsInPlace) {
  const LevelCase& c = GetParam();
  std::vector<int16_t> samples = c.in;
  app::LevelSamples(samples);
  EXPECT_EQ(samples, c.out);
}

// In HalvesToEven the factor is 30000 / 1600 = 18.75, so 2 gives 37.5 and becomes 38, while 6
// gives 112.5 and becomes 112.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelSamplesTest,
    testing::Values(
        LevelCase{"Empty", {}, {}},
        LevelCase{"QuietNonZeroUnchanged", {1499, -1499, 7, 0, -300}, {1499, -1499, 7, 0, -300}},
        LevelCase{"MaxAtThreshold", {0, 1500, -10}, {0, 30000, -200}},
        LevelCase{"MinAtThresholdInverts", {100, -1500}, {-2000, 30000}},
        LevelCase{"AllNegativeInverts", {-100, -1500}, {2000, 30000}},
        LevelCase{"TieTakesMin", {2000, -2000}, {-30000, 30000}},
        LevelCase{"HalvesToEven", {1600, -1000, 2, 6, -2}, {30000, -18750, 38, 112, -38}},
        LevelCase{"ConstantTake", {2000, 2000, 2000}, {30000, 30000, 30000}},
        LevelCase{"FullScale", {32767, -32768, 0}, {-29999, 30000, 0}},
        LevelCase{"LoudIsAttenuated", {31000, 15500, -20000}, {30000, 15000, -19355}}),
    [](const testing::TestParamInfo<LevelCase>& param) { return std::string(param.param.name); });

TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double in;
    double out;
  };
  for (Case c :
       {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-0.5, 0}, Case{-1.5, -2}, Case{-2.5, -2},
        Case{37.5, 38}, Case{112.5, 112}, Case{1.4999, 1}, Case{-37.6, -38}, Case{3.0, 3}}) {
    EXPECT_EQ(app::RoundHalfEven(c.in), c.out) << c.in;
  }
}

}  // namespace
