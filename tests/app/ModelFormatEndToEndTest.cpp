// A model phrase given by argument, in each format the target's decoders read, on every target:
// it plays under the splash, levelled and whole, and a key ends the splash.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/app/ModelEndToEndFixture.h"

namespace {

using namespace e2e;

struct FormatCase {
  Target On;
  const char* Format;
  const char* SplashKey;  // what ends the splash once the model was heard
};
void PrintTo(const FormatCase& c, std::ostream* out) {
  *out << c.Format << " on " << c.On.Name << ", the splash ended by " << c.SplashKey;
}

class ModelFormatTest : public ModelEndToEndFixture,
                        public ::testing::WithParamInterface<FormatCase> {
 protected:
  ModelFormatTest() : ModelEndToEndFixture(GetParam().On) {}
};

TEST_P(ModelFormatTest, PlaysUnderTheSplashLevelledAndWhole) {
  const std::string format = GetParam().Format;
  std::vector<int16_t> reference;
  fs::path file = ModelFile(format, &reference);
  ASSERT_FALSE(reference.empty());
  Clock::time_point launched = Clock::now();
  // Under Wine the first start makes the prefix, which takes its time.
  Launch({ProgramPath(file)}, {}, "", true);

  ASSERT_TRUE(
      WaitFor([&] { return recorder->FirstNonZeroAfter(launched).has_value(); }, Limit(30s)));
  ASSERT_TRUE(WaitFor([&] { return SplashShown(); }, Limit(5s)))
      << "no splash while the model plays";
  SaveShot("model-" + format + "-splash.png");
  EXPECT_FALSE(MainWindowShown());
  ExpectModel(HeardAfter(launched), reference,
              std::string(target.Name) + ": the " + format + " model under the splash");

  KeyOnSplash(GetParam().SplashKey);
  EXPECT_TRUE(WaitFor([&] { return MainWindowShown(); }, Limit(5s)))
      << GetParam().SplashKey << " does not end the splash";
  Quit();
}

auto FormatName = [](const auto& test) { return std::string(test.param.Format); };

INSTANTIATE_TEST_SUITE_P(Linux, ModelFormatTest,
                         ::testing::Values(FormatCase{kLinux, "wav", "Return"},
                                           FormatCase{kLinux, "flac", "space"},
                                           FormatCase{kLinux, "ogg", "Escape"},
                                           FormatCase{kLinux, "mp3", "Return"}),
                         FormatName);
INSTANTIATE_TEST_SUITE_P(Wine, ModelFormatTest,
                         ::testing::Values(FormatCase{kWine, "wav", "Return"},
                                           FormatCase{kWine, "flac", "Return"},
                                           FormatCase{kWine, "mp3", "Return"}),
                         FormatName);

}  // namespace
