#pragma once

#include <optional>
#include <string>

namespace app {

// What the program answers, as GNU programs do, when its first argument (SetCommandLine's)
// asks for its help (--help) or its version (--version); none for any other command line,
// which starts it.
std::optional<std::string> CommandLineInfo();

}  // namespace app
