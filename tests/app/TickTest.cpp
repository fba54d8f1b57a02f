// The tick: which ticks draw trace columns, where and in which colours, and when it stops a
// run; while nothing runs it does nothing and no timer is armed.
#include <gtest/gtest.h>

#include <vector>

#include "app/Normality.h"
#include "tests/app/AppFixture.h"

namespace app::testing {
namespace {

constexpr uint32_t kBlack = Rgb(0, 0, 0);
constexpr uint32_t kGreen = Rgb(0, 255, 0);
constexpr uint32_t kYellow = Rgb(239, 239, 0);  // the palette-relative yellow as drawn

class TickTest : public AppTest {
 protected:
  void SetUp() override { CreateMainWindow(); }

  // Runs ticks until `count` have passed, noting the ticks (from 1) that drew a column.
  std::vector<int> TicksThatDraw(int count) {
    std::vector<int> drawing;
    for (int tick = 1; tick <= count; ++tick) {
      int before = form->TraceX;
      Tick();
      if (form->TraceX != before) {
        drawing.push_back(tick);
      }
    }
    return drawing;
  }

  std::vector<uint32_t> Column(int x) const {
    std::vector<uint32_t> pixels;
    for (int y = 36; y <= 41; ++y) {
      pixels.push_back(Shown(x, y));
    }
    return pixels;
  }
};

TEST_F(TickTest, IdleTicksDoNothingAndArmNoTimer) {
  Tick();  // the first tick finds nothing to do and lets the timer rest
  EXPECT_TRUE(form->Timer1->Enabled());
  EXPECT_EQ(form->Timer1->Interval(), 10u);
  EXPECT_FALSE(env.Loop().TimeToNextTimer().has_value());
  platform::PixelBuffer before = env.Window(*form)->Shown;
  form->Timer1Timer(form->Timer1);
  EXPECT_EQ(form->TraceElapsed, 0.0);
  EXPECT_EQ(env.Window(*form)->Shown, before);

  Click(form->RecButton);
  EXPECT_TRUE(env.Loop().TimeToNextTimer().has_value());
  Click(form->RecButton);
  Tick();
  EXPECT_FALSE(env.Loop().TimeToNextTimer().has_value());
}

TEST_F(TickTest, RecordingTraceColumnsComeOnTheirTicksInGreen) {
  std::vector<uint32_t> underTrace = Column(63);
  Click(form->RecButton);
  std::vector<int> drawing = TicksThatDraw(176);
  ASSERT_EQ(drawing.size(), 23u);
  EXPECT_EQ(std::vector<int>(drawing.begin(), drawing.begin() + 6),
            (std::vector<int>{2, 9, 17, 25, 33, 41}));
  EXPECT_EQ(drawing.back(), 176);
  EXPECT_EQ(form->TraceX, 85);
  for (int x : {63, 70, 85}) {
    EXPECT_EQ(Column(x), (std::vector<uint32_t>{kBlack, kBlack, kGreen, kGreen, kBlack, kBlack}))
        << x;
  }
  EXPECT_NE(Column(63), underTrace);
  EXPECT_NE(Column(86)[2], kGreen);  // not drawn yet
}

TEST_F(TickTest, PlaybackTraceIsYellow) {
  Click(form->PlayButton);
  EXPECT_EQ(TicksThatDraw(9), (std::vector<int>{2, 9}));
  EXPECT_EQ(Column(64), (std::vector<uint32_t>{kBlack, kBlack, kYellow, kYellow, kBlack, kBlack}));
}

TEST_F(TickTest, ARecordingStopsOnTheFirstTickPastTheLimit) {
  Click(form->RecButton);
  std::vector<int16_t> captured;
  for (int16_t base : {300, -2500, 40}) {
    std::vector<int16_t> buffer = Ramp(base, 3);
    Capture(buffer);
    captured.insert(captured.end(), buffer.begin(), buffer.end());
  }
  Tick();
  Tick();
  ScriptedWaveSession* in = wave.LastIn();
  in->SetPosition(220500);  // exactly 10.0 s: not yet
  Tick();
  EXPECT_TRUE(form->Recording);
  in->SetPosition(220501);
  Tick();
  EXPECT_FALSE(form->Recording);
  EXPECT_FALSE(form->AudioIn1->Streaming());
  EXPECT_FALSE(in->IsOpen());
  EXPECT_EQ(form->RecordedBuffers, 3);
  EXPECT_FALSE(form->RecButton->Down());
  EXPECT_EQ(form->RecButton->VisualState, skin::vsUp);
  EXPECT_TRUE(form->PlayButton->Enabled());
  EXPECT_TRUE(form->MinButton->Enabled());
  // That tick drew nothing: the trace was reset and the accumulator took one interval.
  EXPECT_EQ(form->TraceX, 62);
  EXPECT_EQ(form->TraceNext, 0.0);
  EXPECT_EQ(form->TraceElapsed, 10.0);
  LevelSamples(captured);
  EXPECT_TRUE(std::equal(captured.begin(), captured.end(), Take().begin()));

  // The playback that follows plays as many buffers as were recorded.
  Click(form->PlayButton);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(form->Playing);
    PlayOne();
    Tick();
  }
  EXPECT_FALSE(form->Playing);
  EXPECT_FALSE(wave.LastOut()->IsOpen());
  EXPECT_EQ(wave.LastOut()->Played().size(), 3u * kBufferBytes);
}

TEST_F(TickTest, APlaybackStopsPastTheTimeLimit) {
  form->RecordedBuffers = 1000;
  Click(form->PlayButton);
  Tick();
  wave.LastOut()->SetPosition(220500);
  Tick();
  EXPECT_TRUE(form->Playing);
  wave.LastOut()->SetPosition(220501);
  Tick();
  EXPECT_FALSE(form->Playing);
  EXPECT_TRUE(form->FeedStopped);
  EXPECT_FALSE(form->PlayButton->Down());
  EXPECT_TRUE(form->RecButton->Enabled());
  EXPECT_TRUE(form->MinButton->Enabled());
  EXPECT_EQ(form->TraceX, 62);
  EXPECT_EQ(form->TraceElapsed, 10.0);
}

TEST_F(TickTest, APlaybackOfNoBuffersStopsOnItsFirstTick) {
  form->RecordedBuffers = 0;
  Click(form->PlayButton);
  EXPECT_TRUE(form->Playing);
  Tick();
  EXPECT_FALSE(form->Playing);
  EXPECT_EQ(form->PlayedBuffers, 0);
}

}  // namespace
}  // namespace app::testing
