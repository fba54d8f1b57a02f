#pragma once

#include <optional>
#include <string>

#include "platform/services/DisplayScale.h"

namespace platform::sdl {

// The environment value that sets the program's scale, over whatever the desktop says.
constexpr const char* kScaleVariable = "ORLENVO_SCALE";

// The display scale for this run (see ChooseDisplayScale), after SDL's video has started:
// ORLENVO_SCALE, else on X11 GDK_SCALE, else the X resource Xft.dpi. A bad ORLENVO_SCALE is
// reported once on stderr and ignored.
int FindDisplayScale();

// The value of the X resource `name` (e.g. "Xft.dpi") in the resource text the X server keeps
// for the desktop (the root window's RESOURCE_MANAGER), or nothing.
std::optional<std::string> XResourceValue(const char* resources, const char* name);

}  // namespace platform::sdl
