#pragma once

#include <optional>
#include <string>

#include "tests/support/ChildProcess.h"

namespace test_support {

// An X server of a test's own, of the size the test needs (the shared test display is smaller),
// with white behind every window, made the process's DISPLAY while it lives. The desktop's
// resources (e.g. "Xft.dpi:\t192\n") are set on it as a desktop sets them; it stays up while no
// client is connected, keeping them. Needs Xvfb, and xprop for resources.
class OwnDisplay {
 public:
  OwnDisplay(int width, int height, const std::string& resources = {});
  ~OwnDisplay();
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;

  // ":N", or empty when the server did not come up.
  const std::string& Name() const { return name_; }

 private:
  ChildProcess server_;
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace test_support
