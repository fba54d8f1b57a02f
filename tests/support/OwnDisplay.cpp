#include "tests/support/OwnDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/Command.h"

namespace test_support {

OwnDisplay::OwnDisplay(int width, int height, const std::string& resources) {
  // Only the end the server writes to is handed on.
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    return;
  }
  fcntl(ready[1], F_SETFD, 0);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::string whyNot;
  // The server picks a free display number and writes it to the pipe once it listens.
  server_ = ChildProcess::Spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                 screen, "-nolisten", "tcp", "-wr", "-noreset"},
                                "/dev/null", whyNot);
  close(ready[1]);
  std::string number;
  char c = 0;
  while (server_.Running() && read(ready[0], &c, 1) == 1 && c != '\n') {
    number.push_back(c);
  }
  close(ready[0]);
  if (number.empty()) {
    return;
  }
  const std::string name = ":" + number;
  if (!resources.empty() &&
      !Succeeds("DISPLAY=" + name + " xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER " +
                Quoted(resources))) {
    return;
  }
  const char* old = std::getenv("DISPLAY");
  saved_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  setenv("DISPLAY", name.c_str(), 1);
  name_ = name;
}

OwnDisplay::~OwnDisplay() {
  if (!name_.empty()) {
    if (saved_.has_value()) {
      setenv("DISPLAY", saved_->c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  // Asked to end, the server removes its socket and lock file.
  server_.StopAndWait(SIGTERM);
}

}  // namespace test_support
