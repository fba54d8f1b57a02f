#pragma once

namespace platform::win32 {

// The variable with the user's own scale for this program: it overrides the system's.
constexpr const char* kScaleVariable = "ORLENVO_SCALE";

// Tells the system that the program draws at each screen's own density (per monitor), so the
// system does not stretch its windows into a blur. Call before the first window.
void BecomeDpiAware();

// The density of the primary screen, in dots per inch (96 at 100 %).
unsigned SystemDpi();

// The whole display scale for `dpi`: 96 per step, rounded down, at least 1; ORLENVO_SCALE
// overrides it (a value that is not a positive number is reported on stderr once and ignored).
int ScaleForDpi(unsigned dpi);

}  // namespace platform::win32
