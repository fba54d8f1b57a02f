/*
 * Parks each drop's paths in a map under a fresh ticket until a taker moves them out.
 */
#include "platform/services/DroppedFiles.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

std::mutex dropsMutex;
std::map<uintptr_t, std::vector<std::string>> drops;
// Read and advanced under dropsMutex, so concurrent drops get different tickets.
uintptr_t nextTicket = 1;

}  // namespace

uintptr_t KeepDroppedFiles(std::vector<std::string> paths) {
  std::lock_guard<std::mutex> lock(dropsMutex);
  uintptr_t ticket = nextTicket++;
  drops.emplace(ticket, std::move(paths));
  return ticket;
}

std::vector<std::string> TakeDroppedFiles(uintptr_t ticket) {
  std::lock_guard<std::mutex> lock(dropsMutex);
  auto it = drops.find(ticket);
  if (it == drops.end()) {
    return {};
  }
  // Moved out first, because erasing the entry destroys the vector it holds.
  std::vector<std::string> paths = std::move(it->second);
  drops.erase(it);
  return paths;
}

}  // namespace platform
