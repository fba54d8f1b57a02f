// The kept take on every target: Ctrl+S keeps the take in the user's music folder under a name
// of the moment, sample for sample as it was heard, and a box says where.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "tests/app/ModelEndToEndFixture.h"
#include "tests/app/ModelSounds.h"

namespace {

using namespace e2e;

struct KeptTakeCase {
  Target On;
  const char* StopKey;  // what ends the recording
};
void PrintTo(const KeptTakeCase& c, std::ostream* out) {
  *out << c.On.Name << ", the recording ended by " << c.StopKey;
}

class KeptTakeTest : public ModelEndToEndFixture,
                     public ::testing::WithParamInterface<KeptTakeCase> {
 protected:
  KeptTakeTest() : ModelEndToEndFixture(GetParam().On) {}
};

TEST_P(KeptTakeTest, CtrlSKeepsTheTakeAsHeardInTheMusicFolder) {
  Launch({"Rirav"}, {}, "", true);
  // Under Wine the first start makes the prefix, which takes its time.
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, Limit(30s)));
  std::string named;
  fs::path folder = MusicFolder(named);
  ASSERT_FALSE(folder.empty()) << "the music folder is " << named;
  std::printf("%s: the music folder %s, here %s\n", target.Name, named.c_str(), folder.c_str());

  std::vector<int16_t> feed = StartFeed();
  RecordByKeys(2.0, GetParam().StopKey);
  feeder.reset();
  std::vector<int16_t> heard = PlayTakeBySpace();
  ASSERT_GE(MatchLevelledFeed(heard, feed, target.PlaybackSettles), 5);

  KeyOnMain("ctrl+s");
  fs::path kept = folder / "Orlenvo";
  std::vector<fs::path> files;
  ASSERT_TRUE(WaitFor(
      [&] {
        files.clear();
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(kept, error)) {
          files.push_back(entry.path());
        }
        return !files.empty();
      },
      Limit(5s)))
      << "nothing in " << kept;
  ASSERT_EQ(files.size(), 1u);
  std::string name = files[0].filename().string();
  EXPECT_TRUE(
      std::regex_match(name, std::regex(R"(Orlenvo \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}\.wav)")))
      << name;
  const char separator = target.Windows ? '\\' : '/';
  std::string told = "The take was kept as " + named + separator + "Orlenvo" + separator + name;
  EXPECT_TRUE(WaitForBox({told}, "kept-take.png")) << told;
  EXPECT_TRUE(DismissBox());

  WavContent wav = ReadWav(files[0]);
  ASSERT_TRUE(wav.Valid) << "not a WAV file";
  EXPECT_EQ(wav.Format, 1);
  EXPECT_EQ(wav.Channels, 1);
  EXPECT_EQ(wav.Rate, kRate);
  EXPECT_EQ(wav.Bits, 16);
  EXPECT_EQ(wav.Samples.size() % kBufferSamples, 0u);
  // Sample for sample what was heard (the server's short gaps of silence aside).
  Hearing same = Hear(
      heard, [&](size_t j) { return wav.Samples[j]; }, wav.Samples.size(), target.PlaybackSettles);
  std::printf("%s: the kept take: %zu samples, %zu of them heard so, %d gaps\n", target.Name,
              wav.Samples.size(), same.Heard, same.Gaps);
  EXPECT_EQ(same.Heard, wav.Samples.size());
  EXPECT_EQ(same.End, heard.size());
  Quit();
}

INSTANTIATE_TEST_SUITE_P(Linux, KeptTakeTest, ::testing::Values(KeptTakeCase{kLinux, "s"}));
INSTANTIATE_TEST_SUITE_P(Wine, KeptTakeTest, ::testing::Values(KeptTakeCase{kWine, "Escape"}));

}  // namespace
