#include "platform/services/NewFile.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Names past this many are a sign of something wrong, not of a full music folder.
constexpr int kMostCopies = 9999;

fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The reason of a failed step, in words for the user.
std::string Reason(const std::error_code& error) {
  if (error == std::errc::no_space_on_device || error == std::errc::file_too_large
#ifdef EDQUOT
      || (error.category() == std::generic_category() && error.value() == EDQUOT)
#endif
  ) {
    return "the disk is full";
  }
  if (error == std::errc::read_only_file_system) {
    return "the disk is read-only";
  }
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
    return "you have no permission to write there";
  }
  if (error == std::errc::not_a_directory) {
    return "a file stands where a folder should be";
  }
  return error.message();
}

// errno of the stream operation that just failed, where the library left one.
std::error_code StreamError() {
  int code = errno;
  return std::error_code(code != 0 ? code : EIO, std::generic_category());
}

NewFileResult Failure(std::string words) {
  NewFileResult result;
  result.Error = std::move(words);
  return result;
}

NewFileResult WriteFailure(const fs::path& folder, const std::error_code& error) {
  return Failure("Cannot write in the folder \"" + Utf8Of(folder) + "\": " + Reason(error) + ".");
}

bool IsPlainName(const std::string& name) {
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Whether anything (a file, a folder, a link that leads nowhere) has this name.
bool Taken(const fs::path& path, std::error_code& error) {
  fs::file_status status = fs::symlink_status(path, error);
  if (status.type() == fs::file_type::not_found) {
    error.clear();
    return false;
  }
  return !error;
}

fs::path TemporaryName(const fs::path& folder, const std::string& name) {
  static std::mt19937_64 random{std::random_device{}()};
  constexpr char kDigits[] = "0123456789abcdef";
  std::string suffix;
  uint64_t value = random();
  for (int i = 0; i < 12; ++i, value >>= 4) {
    suffix += kDigits[value & 15];
  }
  return folder / PathOf("." + name + ".part-" + suffix);
}

// Writes and flushes every byte; the stream's error otherwise.
std::error_code WriteAll(const fs::path& path, std::span<const uint8_t> bytes) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    return StreamError();
  }
  errno = 0;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (out) {
    out.flush();
  }
  if (!out) {
    return StreamError();
  }
  errno = 0;
  out.close();
  if (out.fail()) {
    return StreamError();
  }
  return {};
}

// Gives the written temporary file its name, never replacing a file of that name: a hard link
// fails where the name is taken, even when another program takes it this very moment.
// Where the disk has no links (FAT), the name is checked just before the rename.
std::error_code MoveIntoPlace(const fs::path& temporary, const fs::path& target, bool& taken) {
  taken = false;
  std::error_code error;
  fs::create_hard_link(temporary, target, error);
  if (!error) {
    fs::remove(temporary, error);
    return {};
  }
  if (error == std::errc::file_exists) {
    taken = true;
    return {};
  }
  taken = Taken(target, error);
  if (taken || error) {
    return error;
  }
  fs::rename(temporary, target, error);
  return error;
}

}  // namespace

NewFileResult WriteNewFile(const std::string& folder, const std::string& stem,
                           const std::string& extension, std::span<const uint8_t> bytes) {
  if (folder.empty()) {
    return Failure("No folder was given for the file.");
  }
  if (stem.empty() || stem == "." || stem == ".." || !IsPlainName(stem) ||
      !IsPlainName(extension)) {
    return Failure("\"" + stem + extension + "\" is not a name for a file.");
  }
  fs::path directory = PathOf(folder);
  std::error_code error;
  fs::create_directories(directory, error);
  if (error || !fs::is_directory(directory, error)) {
    // A file of the folder's own name stands in its way.
    if (!error || error == std::errc::file_exists) {
      error = std::make_error_code(std::errc::not_a_directory);
    }
    return Failure("Cannot make the folder \"" + folder + "\": " + Reason(error) + ".");
  }

  fs::path temporary = TemporaryName(directory, stem + extension);
  error = WriteAll(temporary, bytes);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return WriteFailure(directory, error);
  }
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    std::string name = stem + (copy == 1 ? "" : " (" + std::to_string(copy) + ")") + extension;
    fs::path target = directory / PathOf(name);
    bool taken = false;
    error = MoveIntoPlace(temporary, target, taken);
    if (error) {
      break;
    }
    if (!taken) {
      NewFileResult result;
      result.Saved = true;
      result.Path = Utf8Of(target.make_preferred());
      return result;
    }
  }
  std::error_code ignored;
  fs::remove(temporary, ignored);
  if (!error) {
    return Failure("The folder \"" + folder + "\" holds too many files named \"" + stem +
                   extension + "\".");
  }
  return WriteFailure(directory, error);
}

}  // namespace platform
