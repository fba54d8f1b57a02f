#pragma once

// Where an end-to-end run runs: the Linux program, or orlenvo.exe under Wine. A test that holds
// on both takes the target as its parameter; what differs between them is here.
#include <chrono>
#include <cstddef>
#include <ostream>

namespace e2e {

struct Target {
  enum class WindowLookup {
    AtPointOfTheProcess,  // the program's own process owns its X windows
    ByTitleAndSize,       // Wine's processes own them: found by the title and the size
  };

  const char* Name;  // of the test's instance
  bool Windows;      // orlenvo.exe (ORLENVO_WINDOWS_PROGRAM) under Wine
  // How many times longer anything may take than for the Linux program: Wine starts slowly, and
  // its windows and sound come later. Limits only: what a test measures is not scaled.
  int TimeScale;
  const char* ShotPrefix;  // of the screenshots a run leaves in the artifact folder
  WindowLookup Lookup;
  // The samples at the start of each run on a sound server that are not compared: Wine's
  // stream to the server settles in its first 20 ms.
  size_t PlaybackSettles;

  std::chrono::milliseconds Limit(std::chrono::milliseconds limit) const {
    return limit * TimeScale;
  }
};

inline constexpr Target kLinux{"Linux", false, 1, "", Target::WindowLookup::AtPointOfTheProcess, 0};
inline constexpr Target kWine{"Wine", true, 3, "wine-", Target::WindowLookup::ByTitleAndSize, 441};

inline void PrintTo(const Target& target, std::ostream* out) {
  *out << target.Name;
}

}  // namespace e2e
