#pragma once

#include <optional>
#include <string>

namespace app {

// What the program answers, as GNU programs do, when its first argument asks for its help
// (--help) or its version (--version); none for any other command line, which starts it.
std::optional<std::string> CommandLineInfo(int argc, const char* const* argv);

}  // namespace app
