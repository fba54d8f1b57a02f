#include "tests/support/OwnDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/Command.h"

namespace test_support {

OwnDisplay::OwnDisplay(int width, int height, const std::string& resources) {
  int ready[2];
  if (pipe(ready) != 0) {
    return;
  }
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::string fd = std::to_string(ready[1]);
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
    }
    // The server picks a free display number and writes it to the pipe once it listens.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-wr", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  std::string number;
  char c = 0;
  while (pid_ > 0 && read(ready[0], &c, 1) == 1 && c != '\n') {
    number.push_back(c);
  }
  close(ready[0]);
  if (number.empty()) {
    return;
  }
  std::string name = ":" + number;
  if (!resources.empty()) {
    if (!Succeeds("DISPLAY=" + name + " xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER " +
                  Quoted(resources))) {
      return;
    }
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
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace test_support
