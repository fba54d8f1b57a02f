#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// A folder of a test's own under the system's temporary folder, removed with everything in it
// (write permission given back first) when the test ends; and UTF-8 views of what lies in it,
// on Linux and Windows alike.
namespace test_support {

inline std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Name(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    auto base = std::filesystem::temp_directory_path();
    do {
      path_ = base / ("orlenvo_test_" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder as UTF-8, with '/' between its parts as the program gives paths.
  std::string Path() const { return Utf8Name(path_.generic_u8string()); }
  // The path of `name` in it (nothing is made), and a file of that name made with `bytes`.
  std::string File(const std::string& name) const { return Path() + "/" + name; }
  std::string Made(const std::string& name, const std::string& bytes = "x") const {
    std::ofstream(Utf8Path(File(name)), std::ios::binary) << bytes;
    return File(name);
  }

 private:
  std::filesystem::path path_;
};

// The names in a folder, sorted; none when it cannot be read.
inline std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Utf8Path(folder), error)) {
    names.push_back(Utf8Name(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string Contents(const std::string& path) {
  std::ifstream in(Utf8Path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(Utf8Path(path), std::ios::binary) << text;
}

}  // namespace test_support
