/*
 * Feeds pointer input to an X server and reads the screen back, over one connection held for the
 * object's lifetime. If the connection or the XTest extension is missing, the object is left with
 * no display, so Open must be checked before the other methods, which need a live connection.
 * WaitForChange compares against a baseline taken with Pixels, so both calls need the same
 * rectangle.
 */
#include "XScreen.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <thread>

namespace bench {

XScreen::XScreen() : display_(XOpenDisplay(nullptr)) {
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  // Without XTest no click would reach the program.
  if (display_ != nullptr && !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
}

XScreen::~XScreen() {
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
}

int XScreen::Width() const {
  return DisplayWidth(display_, DefaultScreen(display_));
}
int XScreen::Height() const {
  return DisplayHeight(display_, DefaultScreen(display_));
}

void XScreen::MoveTo(int x, int y) {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  XSync(display_, False);
}

Clock::time_point XScreen::Press() {
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  // XSync returns once the server has processed the queued request, so the clock is read after the
  // event was taken, not when it was merely buffered.
  XSync(display_, False);
  return Clock::now();
}

Clock::time_point XScreen::Release() {
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
  return Clock::now();
}

std::vector<unsigned long> XScreen::Pixels(int x, int y, int width, int height) const {
  std::vector<unsigned long> pixels;
  XImage* image =
      XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    return pixels;
  }
  pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      pixels.push_back(XGetPixel(image, column, row));
    }
  }
  XDestroyImage(image);
  return pixels;
}

std::optional<Clock::time_point> XScreen::WaitForChange(int x, int y, int width, int height,
                                                        const std::vector<unsigned long>& before,
                                                        std::chrono::milliseconds limit) const {
  Clock::time_point end = Clock::now() + limit;
  while (Clock::now() < end) {
    // The whole rectangle is compared, so one changed pixel ends the wait.
    if (Pixels(x, y, width, height) != before) {
      return Clock::now();
    }
    // This pause plus the capture time sets how late a change can be noticed.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return std::nullopt;
}

}  // namespace bench
