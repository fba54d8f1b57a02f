#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace app {

// The program block: the application titled "Orlenvo" with its icon, the main window (whose
// creation runs the start-up, the splash and the intro included), the hidden splash instance,
// then the message loop until the main window closes. Needs the platform installed (Application
// and Screen, the main loop, a window system and a wave system). Returns the exit status: 0, or
// 1 after a start-up fault has been shown to the user.
int RunProgram();

// The built-in pictures, strips and region masks of both windows.
std::array<std::span<const uint8_t>, 10> BuiltInPictures();

// The built-in bytes read in place now and then, in the order they lie in the program: the
// intro's block (decoded at start, and again for the model when Play plays it before the first
// recording), the pictures (read when a window paints), the icon drawings (read when the
// window system takes the icon).
std::vector<std::span<const uint8_t>> BuiltInParts();

// Gives the pages of the built-in parts, and the pages they share, back to the system where it
// rereads such pages from the program's file: once the main window shows, and after each run.
void GiveBackBuiltInBytes();

}  // namespace app
