#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The paths of a drop travel beside their message: the backend keeps them here and posts
// WM_DROPFILES with the ticket in WParam; whoever handles the message takes them, once. Any
// thread. A ticket never taken (its window went first) holds only its strings until exit.
uintptr_t KeepDroppedFiles(std::vector<std::string> paths);
// The paths kept under `ticket` (UTF-8, in the order dropped), and forgets them; empty for an
// unknown or already taken ticket.
std::vector<std::string> TakeDroppedFiles(uintptr_t ticket);

}  // namespace platform
