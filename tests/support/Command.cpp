/*
 * Runs shell command lines to their end and collects what they print; the other runners are thin
 * layers over RunCommand.
 */
#include "tests/support/Command.h"

#include <sys/wait.h>

#include <cstdio>
#include <utility>

namespace test_support {

int RunCommand(const std::string& commandLine, std::string* output) {
  FILE* pipe = popen(commandLine.c_str(), "r");
  if (pipe == nullptr) {
    return -1;
  }
  std::string text;
  char chunk[4096];
  size_t n = 0;
  // Reads until the command closes its output, before pclose waits for it; a command with much to
  // print would otherwise block on a full pipe or be cut off.
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
    text.append(chunk, n);
  }
  const int status = pclose(pipe);
  if (output != nullptr) {
    *output = std::move(text);
  }
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CommandOutput(const std::string& commandLine) {
  std::string output;
  RunCommand(commandLine, &output);
  return output;
}

bool Succeeds(const std::string& commandLine) {
  return RunCommand(commandLine) == 0;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // Inside single quotes only the quote itself is special: close, add an escaped one, open
    // again. So it's becomes 'it'\''s'.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

bool Xdotool(const std::string& args) {
  return Succeeds("xdotool " + args + " >/dev/null 2>&1");
}

}  // namespace test_support
