/*
 * Makes a uniquely named folder under the system's temporary directory that lasts as long as its
 * object, and writes files into it.
 */
#include "tests/app/AppFixture.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace app::testing {

TempFolder::TempFolder() {
  static std::atomic<int> made{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // The counter keeps names apart when two folders get the same clock stamp.
  std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("orlenvo-app-test-" + std::to_string(stamp) + "-" + std::to_string(made++));
  std::filesystem::create_directories(path);
  path_ = path.string();
}

TempFolder::~TempFolder() {
  // With an error_code, a removal that fails does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::File(const std::string& name, const std::string& bytes) const {
  std::string path = (std::filesystem::path(path_) / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

}  // namespace app::testing
