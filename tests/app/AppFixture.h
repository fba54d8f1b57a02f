#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/backend/headless/HeadlessEnvironment.h"
#include "platform/backend/headless/ScriptedSoundFileReader.h"
#include "platform/backend/headless/ScriptedWaveSystem.h"
#include "platform/components/Forms.h"
#include "platform/services/CommandLine.h"
#include "platform/services/ServicesScope.h"
#include "tests/support/SystemFiles.h"
#include "tests/support/TempFolder.h"

namespace app::testing {

using platform::headless::ScriptedWaveSession;
using platform::headless::WaveCall;

inline constexpr int kBufferSamples = 4096;
inline constexpr int kBufferBytes = 8192;

// Headless windows on a manual clock, a scripted wave system, and the program's command line.
// The wave system outlives the environment, which frees the windows and so the streams.
class AppTest : public ::testing::Test {
 protected:
  AppTest() { SetArgs({"orlenvo", "Rirav"}); }
  ~AppTest() override {
    env.Driver().OnIdle = nullptr;
    Form1 = nullptr;
    Form2 = nullptr;
    SetIntroBlock(assets::IntroBlock());
  }

  void SetArgs(std::vector<std::string> args) {
    args_ = std::move(args);
    argv_.clear();
    for (const std::string& arg : args_) {
      argv_.push_back(arg.c_str());
    }
    platform::SetCommandLine(static_cast<int>(argv_.size()), argv_.data());
  }

  // The main window as the program block creates it, shown; started with "Rirav" unless the
  // test set other arguments (then the splash runs its modal loop inside: script it first).
  TForm1* CreateMainWindow() {
    platform::Application->CreateForm(Form1);
    form = Form1;
    form->Show();
    Dispatch();
    return form;
  }

  void Dispatch() { env.Loop().ProcessPending(); }

  // One Timer1 interval passes: the due tick (if the timer is armed) runs.
  void Tick() {
    env.Driver().AdvanceMs(10);
    Dispatch();
  }

  // Steps run one at a time whenever a loop would sleep (the splash's, a message box's, the
  // main loop); a loop that waits with no step left fails the test instead of hanging.
  void RunSteps(std::deque<std::function<void()>> steps) {
    steps_ = std::move(steps);
    env.Driver().OnIdle = [this](std::optional<platform::Micros>) {
      if (steps_.empty()) {
        throw std::runtime_error("the program waits, but the test has no step left");
      }
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step();
    };
  }
  bool StepsLeft() const { return !steps_.empty(); }

  // A left click at the middle of a control, as the user makes it.
  void Click(const platform::TControl* control) {
    platform::TPoint centre =
        control->ClientToScreen({control->Width() / 2, control->Height() / 2});
    env.Windows().Click(centre.X, centre.Y);
    Dispatch();
  }

  // What the main window shows at a client pixel, as 0x00BBGGRR.
  uint32_t Shown(int x, int y) const { return env.Window(*form)->Shown.At(x, y); }

  const std::vector<platform::MessageBoxInfo>& Boxes() const { return env.MessageBoxes(); }

  // Capture: the device fills its oldest queued buffer with `samples` and gives it back.
  void Capture(const std::vector<int16_t>& samples) {
    ScriptedWaveSession* in = wave.LastIn();
    ASSERT_NE(in, nullptr);
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    ASSERT_TRUE(in->FillNext(bytes));
    Dispatch();
  }
  // Playback: the device finishes its oldest queued buffer.
  void PlayOne() {
    ScriptedWaveSession* out = wave.LastOut();
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(out->CompleteNext());
    Dispatch();
  }

  std::span<int16_t> Take() const {
    return {form->TakeBuffer, static_cast<size_t>(form->TakeSize / 2)};
  }

  platform::headless::ScriptedWaveSystem wave;
  platform::headless::ScriptedSoundFileReader soundFiles;
  platform::headless::ScriptedUserFolders folders;
  test_support::SystemFiles systemFiles;
  platform::ServicesScope services{
      {.Wave = &wave, .SoundFiles = &soundFiles, .Folders = &folders, .Files = &systemFiles}};
  platform::headless::HeadlessEnvironment env;
  TForm1* form = nullptr;

 private:
  std::vector<std::string> args_;
  std::vector<const char*> argv_;
  std::deque<std::function<void()>> steps_;
};

using test_support::TempFolder;

// A buffer of samples: `base` + i * `step`.
inline std::vector<int16_t> Ramp(int16_t base, int16_t step, int count = kBufferSamples) {
  std::vector<int16_t> samples(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    samples[static_cast<size_t>(i)] = static_cast<int16_t>(base + step * (i % 100));
  }
  return samples;
}

// The plain colour of a pixel as windows show it.
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
         (static_cast<uint32_t>(b) << 16);
}

}  // namespace app::testing
