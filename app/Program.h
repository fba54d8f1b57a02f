#pragma once

namespace app {

// The program block: the application titled "Orlenvo" with its icon, the main window (whose
// creation runs the start-up, the splash and the intro included), the hidden splash instance,
// then the message loop until the main window closes. Needs the platform installed (Application
// and Screen, the main loop, a window system and a wave system). Returns the exit status: 0, or
// 1 after a start-up fault has been shown to the user.
int RunProgram();

}  // namespace app
