#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// The X display as a user meets it: pointer moves and button presses made through the XTest
// extension (as xdotool makes them), each timed when the server has taken it, and the screen's
// pixels read back.
class XScreen {
 public:
  XScreen();
  ~XScreen();
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;

  bool Open() const { return display_ != nullptr; }
  int Width() const;
  int Height() const;

  void MoveTo(int x, int y);
  // The time the X server had the event.
  Clock::time_point Press();
  Clock::time_point Release();

  // The pixels of a rectangle of the screen, row by row.
  std::vector<unsigned long> Pixels(int x, int y, int width, int height) const;
  // Polls the rectangle until it differs from `before`; the time it was first seen changed.
  std::optional<Clock::time_point> WaitForChange(int x, int y, int width, int height,
                                                 const std::vector<unsigned long>& before,
                                                 std::chrono::milliseconds limit) const;

 private:
  Display* display_ = nullptr;
};

}  // namespace bench
