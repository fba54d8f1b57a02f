#pragma once

// What SDL cannot tell an X window manager about a window by itself: that it is a dialog
// box, and its icon at several sizes. Each does nothing for a window not shown through X11.

#include <SDL.h>

#include "platform/services/WindowSystem.h"

namespace platform::sdl {

// Marks the window as a dialog box (_NET_WM_WINDOW_TYPE_DIALOG) that can be moved and closed
// but not resized, maximised or minimised (_MOTIF_WM_HINTS). Call it before the window is
// first shown: window managers read both when they take the window on.
void MarkX11Dialog(SDL_Window* window);

// Sets _NET_WM_ICON to every image of `icons` that is whole (a positive size of at most 1024
// a side, and four bytes for each pixel); false when the window is not an X window or no
// image is whole.
bool SetX11Icons(SDL_Window* window, const IconSet& icons);

}  // namespace platform::sdl
