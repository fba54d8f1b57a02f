// orlenvo_xdnd_drop X Y PATH...: drops the files on the window under the point of $DISPLAY,
// for tests whose own process runs that window's loop.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/XdndDrop.h"

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (argc < 4 || display == nullptr) {
    std::fprintf(stderr, "usage: DISPLAY=:N orlenvo_xdnd_drop X Y PATH...\n");
    return 2;
  }
  std::vector<std::string> paths(argv + 3, argv + argc);
  test_support::XdndDropOutcome outcome =
      test_support::XdndDrop(display, std::atoi(argv[1]), std::atoi(argv[2]), paths);
  if (!outcome.Dropped) {
    std::fprintf(stderr, "orlenvo_xdnd_drop: %s\n", outcome.WhyNot.c_str());
    return 1;
  }
  return 0;
}
