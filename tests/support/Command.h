#pragma once

#include <string>

// Shell commands the tests run to their end: X tools, sound tools, the sound server's client.
namespace test_support {

// Runs a shell command line to its end: its exit status, -1 if it could not run or did not
// exit by itself. Its standard output goes to `output` when given and is dropped otherwise;
// its standard error goes where the line sends it (the test's own by default).
int RunCommand(const std::string& commandLine, std::string* output = nullptr);

// A command's standard output; empty when it could not run.
std::string CommandOutput(const std::string& commandLine);

// True when the command line ran and exited with status 0.
bool Succeeds(const std::string& commandLine);

// `text` as one word of a shell command line.
std::string Quoted(const std::string& text);

// Runs xdotool with `args`, quietly; false when it fails.
bool Xdotool(const std::string& args);

}  // namespace test_support
