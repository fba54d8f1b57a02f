#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

namespace app {

// Keeps `samples` (the take as Play plays it) as a WAV file of the program's format in the
// user's music folder, under Orlenvo/, named by `when` (local time); never over another file.
// Returns what to tell the user: where it went, or why it could not be kept.
std::string KeepTake(std::span<const int16_t> samples, std::time_t when);

}  // namespace app
