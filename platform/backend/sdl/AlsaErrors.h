#pragma once

namespace platform::sdl {

// Keeps the ALSA library's own error lines off stderr. Without a sound server SDL falls back
// to ALSA, whose failed look for a sound card prints a screenful; the program reports the
// failure itself, in a message box. Does nothing where the library is not installed. Call it
// before SDL's audio starts; the library stays loaded for the process's lifetime.
void SilenceAlsaErrors();

}  // namespace platform::sdl
