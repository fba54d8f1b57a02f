/*
 * Copies the arguments into strings, so later lookups by index or count do not need argv.
 */
#include "platform/services/CommandLine.h"

namespace platform {

namespace {
std::vector<std::string> arguments;
}

void SetCommandLine(int argc, const char* const* argv) {
  arguments.clear();
  for (int i = 0; i < argc; ++i) {
    arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  }
}

std::string ParamStr(int index) {
  if (index < 0 || static_cast<size_t>(index) >= arguments.size()) {
    return {};
  }
  return arguments[static_cast<size_t>(index)];
}

int ParamCount() {
  // Before SetCommandLine the list is empty, and the subtraction would give -1.
  return arguments.empty() ? 0 : static_cast<int>(arguments.size()) - 1;
}

}  // namespace platform
