#include "platform/services/NewFile.h"

#include <cerrno>
#include <chrono>
#include <system_error>

#include "platform/services/FileSystem.h"

namespace platform {

namespace {

// Names past this many are a sign of something wrong, not of a full music folder.
constexpr int kMostCopies = 9999;
// Temporary names taken by someone else before another is tried; a clash is already rare.
constexpr int kMostTemporaryTries = 64;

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

NewFileResult Failure(std::string words) {
  NewFileResult result;
  result.Error = std::move(words);
  return result;
}

NewFileResult WriteFailure(const std::string& folder, const std::error_code& error) {
  return Failure("Cannot write in the folder \"" + folder + "\": " + Reason(error) + ".");
}

bool IsPlainName(const std::string& name) {
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool IsSeparator(char c, char separator) {
  return c == '/' || c == separator;
}

// `name` in `folder`, with the system's separator between them where none ends the folder.
std::string Join(const std::string& folder, const std::string& name, char separator) {
  char last = folder.back();
  if (IsSeparator(last, separator) || (separator == '\\' && last == ':')) {
    return folder + name;
  }
  return folder + separator + name;
}

// The path with the system's own separators.
std::string Preferred(std::string path, char separator) {
  for (char& c : path) {
    if (IsSeparator(c, separator)) {
      c = separator;
    }
  }
  return path;
}

// The folder holding `path`: empty where the path has no separator, the root for the root's
// own entries.
std::string Parent(const std::string& path, char separator) {
  size_t end = path.size();
  while (end > 1 && IsSeparator(path[end - 1], separator)) {
    --end;
  }
  size_t at = end;
  while (at > 0 && !IsSeparator(path[at - 1], separator)) {
    --at;
  }
  if (at == 0) {
    return {};
  }
  size_t parentEnd = at - 1;
  while (parentEnd > 0 && IsSeparator(path[parentEnd - 1], separator)) {
    --parentEnd;
  }
  return path.substr(0, parentEnd == 0 ? 1 : parentEnd);
}

// Makes `path` and whatever of its parents is missing.
std::error_code MakeFolders(FileSystem& files, const std::string& path) {
  std::error_code error;
  FileKind kind = files.KindOf(path, true, error);
  if (error) {
    return error;
  }
  if (kind == FileKind::Folder) {
    return {};
  }
  if (kind != FileKind::None) {
    return std::make_error_code(std::errc::not_a_directory);
  }
  std::string parent = Parent(path, files.Separator());
  if (!parent.empty() && parent != path) {
    error = MakeFolders(files, parent);
    if (error) {
      return error;
    }
  }
  error = files.MakeFolder(path);
  if (error == std::errc::file_exists) {
    // Made this moment by someone else, or a file of the folder's name.
    std::error_code ignored;
    return files.KindOf(path, true, ignored) == FileKind::Folder
               ? std::error_code()
               : std::make_error_code(std::errc::not_a_directory);
  }
  return error;
}

// Whether anything (a file, a folder, a link that leads nowhere) has this name.
bool Taken(FileSystem& files, const std::string& path, std::error_code& error) {
  return files.KindOf(path, false, error) != FileKind::None && !error;
}

// A different number for every temporary name of the run, seeded from the clock and from
// where this process was placed in memory.
uint64_t NextRandom() {
  static uint64_t state = [] {
    static const int placed = 0;
    int here = 0;
    auto now =
        static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    auto wall = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    return now ^ (wall << 1) ^ reinterpret_cast<uintptr_t>(&placed) ^
           (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&here)) << 7);
  }();
  // splitmix64: every step a well-mixed number, whatever the seed's bits.
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::string TemporaryName(const std::string& folder, const std::string& name, char separator) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string suffix;
  uint64_t value = NextRandom();
  for (int i = 0; i < 12; ++i, value >>= 4) {
    suffix += kDigits[value & 15];
  }
  return Join(folder, "." + name + ".part-" + suffix, separator);
}

// Writes the bytes to a temporary name of the folder no one else has; where it is.
std::error_code WriteTemporary(FileSystem& files, const std::string& folder,
                               const std::string& name, std::span<const uint8_t> bytes,
                               std::string& temporary) {
  std::error_code error;
  for (int tries = 0; tries < kMostTemporaryTries; ++tries) {
    temporary = TemporaryName(folder, name, files.Separator());
    error = files.WriteExclusive(temporary, bytes);
    if (error != std::errc::file_exists) {
      if (error) {
        files.Remove(temporary);
      }
      return error;
    }
  }
  return error;
}

// Gives the written temporary file its name, never replacing a file of that name: a hard link
// fails where the name is taken, even when another program takes it this very moment.
// Where the disk has no links (FAT), the name is checked just before the rename.
std::error_code MoveIntoPlace(FileSystem& files, const std::string& temporary,
                              const std::string& target, bool& taken) {
  taken = false;
  std::error_code error = files.LinkNoReplace(temporary, target);
  if (!error) {
    files.Remove(temporary);
    return {};
  }
  if (error == std::errc::file_exists) {
    taken = true;
    return {};
  }
  error.clear();
  taken = Taken(files, target, error);
  if (taken || error) {
    return error;
  }
  return files.Rename(temporary, target);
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
  FileSystem* files = InstalledFileSystem();
  if (files == nullptr) {
    return WriteFailure(folder, std::make_error_code(std::errc::function_not_supported));
  }
  std::error_code error = MakeFolders(*files, folder);
  if (error) {
    return Failure("Cannot make the folder \"" + folder + "\": " + Reason(error) + ".");
  }

  const char separator = files->Separator();
  std::string temporary;
  error = WriteTemporary(*files, folder, stem + extension, bytes, temporary);
  if (error) {
    return WriteFailure(folder, error);
  }
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    std::string name = stem + (copy == 1 ? "" : " (" + std::to_string(copy) + ")") + extension;
    std::string target = Join(folder, name, separator);
    bool taken = false;
    error = MoveIntoPlace(*files, temporary, target, taken);
    if (error) {
      break;
    }
    if (!taken) {
      NewFileResult result;
      result.Saved = true;
      result.Path = Preferred(target, separator);
      return result;
    }
  }
  files->Remove(temporary);
  if (!error) {
    return Failure("The folder \"" + folder + "\" holds too many files named \"" + stem +
                   extension + "\".");
  }
  return WriteFailure(folder, error);
}

}  // namespace platform
