/*
 * Drives a window on an X server with external tools. The tools run on a helper thread, because
 * the test's own thread has to keep dispatching events for the window to paint and react.
 * WhileLooping provides this split, and ScreenShows, PointerTo and Drag hand their work to it; it
 * uses env, so StartBackend comes first.
 */
#include "tests/skin/SkinX11Fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/skin/SkinFixtures.h"
#include "tests/support/Command.h"

namespace skin::test {

using test_support::Xdotool;

bool InX11Shape(int x, int y) {
  for (const platform::TRect& r : kX11Shape) {
    if (r.Contains(x, y)) {
      return true;
    }
  }
  return false;
}

std::string ScreenPoint(int x, int y) {
  return std::to_string(x) + " " + std::to_string(y);
}

void SkinX11Fixture::StartBackend() {
  env = std::make_unique<platform::sdl::SdlEnvironment>();
  Xdotool("mousemove 5 5");
}

void SkinX11Fixture::WhileLooping(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  platform::EventLoop& loop = env->Loop();
  // The empty timer keeps waking the loop, so the end condition is tested again even when no input
  // arrives.
  const platform::TimerId tick = loop.AddTimer(10, [] {});
  std::thread helper([&] {
    work();
    // Set before Wake, so that the woken loop already finds it true.
    done = true;
    env->Driver().Wake();
  });
  loop.RunUntil([&] { return done.load(); });
  // The loop can see done while the helper is still inside Wake; joining keeps the captured locals
  // alive until it has left.
  helper.join();
  loop.RemoveTimer(tick);
}

bool SkinX11Fixture::ScreenShows(int left, int top, int width, int height,
                                 const std::function<bool(const Screenshot&)>& check,
                                 Screenshot* last) {
  bool ok = false;
  WhileLooping([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      *last = test_support::GrabScreen(left, top, width, height);
      // A shot of another width is refused before check reads pixels from it.
      ok = last->Width == width && check(*last);
      if (!ok) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    } while (!ok && std::chrono::steady_clock::now() < deadline);
  });
  return ok;
}

void SkinX11Fixture::Pause() {
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
}

void SkinX11Fixture::PointerTo(const std::string& point) {
  WhileLooping([&] {
    Xdotool("mousemove " + point);
    Pause();
  });
}

void SkinX11Fixture::Drag(const std::string& from, const std::vector<std::pair<int, int>>& moves) {
  WhileLooping([&] {
    Xdotool("mousemove " + from);
    Pause();
    Xdotool("mousedown 1");
    Pause();
    for (const auto& [dx, dy] : moves) {
      // The -- keeps a negative offset such as -6 from being read as an option.
      Xdotool("mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
      Pause();
    }
    Xdotool("mouseup 1");
    Pause();
  });
}

platform::TForm* SkinX11Fixture::ShowShaped(int left, int top,
                                            const std::vector<uint8_t>& picture) {
  auto* form = new platform::TForm(platform::Application);
  form->BeginLoading();
  form->SetBounds(left, top, kX11Width, kX11Height);
  surface = new TCoolForm(form);
  surface->SetParent(form);
  surface->SetCursor(platform::crDrag);
  surface->Picture()->LoadFromBytes(picture);
  EXPECT_TRUE(
      platform::ReadBinaryProperty(*surface, "Mask2", MakeMaskValue(MakeRgnData(kX11Shape))));
  form->EndLoading();
  form->Show();
  return form;
}

}  // namespace skin::test
