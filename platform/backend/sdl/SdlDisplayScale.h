#pragma once

#include <optional>
#include <string>

#include "platform/services/DisplayScale.h"

namespace platform::sdl {

// The environment value that sets the program's scale, over whatever the desktop says.
constexpr const char* kScaleVariable = "ORLENVO_SCALE";

// How far the windows are enlarged on this run.
struct FoundDisplayScale {
  int Scale = 1;  // each of the program's pixels is shown as a Scale x Scale block
  // On Wayland, the pixels to each of the compositor's points that the windows declare (see
  // SurfaceScaleFor); elsewhere 1.
  int SurfaceScale = 1;
};

// The display scale for this run (see ChooseDisplayScale), after SDL's video has started:
// ORLENVO_SCALE, else on Wayland the scale of the output, else on X11 GDK_SCALE, else the X
// resource Xft.dpi. A bad ORLENVO_SCALE is reported once on stderr and ignored.
FoundDisplayScale FindDisplayScale();

// The scale a window's Wayland surface declares when the program shows its pixels at `scale`
// on an output of `outputScale`: the output's, so that it shows the pixels one to one, when
// `scale` is a whole multiple of it (every window is then a whole number of points); else 1,
// and the compositor enlarges the windows by its own scale.
int SurfaceScaleFor(int scale, std::optional<int> outputScale);

// Longest the compositor may take to say what its outputs are, before the program starts
// without.
constexpr int kOutputScaleWaitMs = 500;

// The value of the X resource `name` (e.g. "Xft.dpi") in the resource text the X server keeps
// for the desktop (the root window's RESOURCE_MANAGER), or nothing.
std::optional<std::string> XResourceValue(const char* resources, const char* name);

}  // namespace platform::sdl
