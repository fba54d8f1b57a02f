#pragma once

#include <string>
#include <vector>

namespace platform {

// The program's arguments, as main received them.
void SetCommandLine(int argc, const char* const* argv);
// Argument `index` (0: the program), or empty when there is none.
std::string ParamStr(int index);
// The number of arguments after the program's own name.
int ParamCount();

}  // namespace platform
