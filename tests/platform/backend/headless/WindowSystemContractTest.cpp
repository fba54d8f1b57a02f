// The window-system contract on the headless windows: input is injected at screen points, one
// step each time the loop is idle, and the screen is what the topmost window shows at a point.
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/backend/headless/HeadlessEnvironment.h"
#include "tests/platform/contract/WindowSystemContract.h"

namespace platform::testing {
namespace {

// The environment exists only between SetUp and TearDown, and the other members that use it do so
// without a check.
struct HeadlessWindowBackend {
  void SetUp() { env = std::make_unique<headless::HeadlessEnvironment>(); }
  void TearDown() { env.reset(); }
  int Scale() const { return 1; }
  EventLoop& Loop() { return env->Loop(); }

  // Nothing moves on its own here: what the loop has is dispatched before and after.
  void WhileLooping(const std::function<void()>& work) {
    // Work already waiting is dispatched first, so it cannot mix with what work() causes; the
    // second call delivers the latter before returning.
    env->Loop().ProcessPending();
    work();
    env->Loop().ProcessPending();
  }

  // Turns the steps into closures that run later, after this call has returned. Each one copies
  // its step and the window system pointer, so the caller's vector need not live on.
  void Input(const std::vector<PointerStep>& steps) {
    headless::HeadlessWindowSystem* windows = &env->Windows();
    std::deque<std::function<void()>> script;
    for (const PointerStep& step : steps) {
      switch (step.What) {
        case PointerStep::MoveTo:
          script.push_back([=] { windows->MouseMove(step.X, step.Y); });
          break;
        case PointerStep::MoveBy:
          // The position is read when the step runs, not when it is queued, because earlier steps
          // move the pointer: MoveTo 10,10 and then MoveBy 5,0 ends at 15,10.
          script.push_back([=] {
            const TPoint at = windows->PointerPosition();
            windows->MouseMove(at.X + step.X, at.Y + step.Y);
          });
          break;
        case PointerStep::Press:
          script.push_back([=] {
            windows->MouseDown(windows->PointerPosition().X, windows->PointerPosition().Y);
          });
          break;
        case PointerStep::Release:
          script.push_back([=] {
            windows->MouseUp(windows->PointerPosition().X, windows->PointerPosition().Y);
          });
          break;
        case PointerStep::Click:
          script.push_back(
              [=] { windows->Click(windows->PointerPosition().X, windows->PointerPosition().Y); });
          break;
        case PointerStep::DoubleClick:
          // Queued as two entries, an ordinary click and then the double click, so the loop gets
          // to handle the first before the second is injected.
          script.push_back(
              [=] { windows->Click(windows->PointerPosition().X, windows->PointerPosition().Y); });
          script.push_back([=] {
            windows->DoubleClick(windows->PointerPosition().X, windows->PointerPosition().Y);
          });
          break;
      }
    }
    env->RunScript(std::move(script));
  }

  // Pixels are stored row by row from the top left, the order Width and Height imply: in a grab 3
  // wide, the point one right and two down is entry 2 * 3 + 1 = 7.
  test_support::Screenshot Grab(int left, int top, int width, int height) {
    test_support::Screenshot shot;
    shot.Width = width;
    shot.Height = height;
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x) {
        shot.Pixels.push_back(env->Windows().ScreenPixel(x, y));
      }
    }
    return shot;
  }

  // A form without a window gives (-1,-1) instead of a null dereference.
  TPoint NativePosition(const TForm& form) {
    const headless::HeadlessWindowSystem::Window* window = env->Window(form);
    return window != nullptr ? TPoint{window->Left, window->Top} : TPoint{-1, -1};
  }

  std::unique_ptr<headless::HeadlessEnvironment> env;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Headless, WindowSystemContract,
                               ::testing::Types<HeadlessWindowBackend>);

}  // namespace platform::testing
