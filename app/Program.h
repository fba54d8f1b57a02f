#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace app {

// The program block: the application titled "Orlenvo" with its icon, the main window (whose
// creation runs the start-up, the splash and the intro included), the hidden splash instance,
// then the message loop until the main window closes. Needs the platform installed (Application
// and Screen, the main loop, a window system and a wave system). Returns the exit status: 0, or
// 1 after a start-up fault has been shown to the user.
int RunProgram();

// The built-in pictures, strips and region masks of both windows: their bytes, like the icon
// drawings', go back to the system once the main window shows (where the system rereads such
// pages from the program's file).
std::array<std::span<const uint8_t>, 10> BuiltInPictures();

}  // namespace app
