/*
 * Finds one folder in the text of a user-dirs file. UserDirFromFile cuts the bytes into lines,
 * LineValue takes the unescaped value from a line for the key, and Resolve turns that value into a
 * path. The helpers share a string_view that they shorten from the front as they accept text, so
 * their calls must follow the order of the line's parts.
 */
#include "platform/backend/xdg/UserDirsFile.h"

namespace platform::xdg {

namespace {

// A carriage return counts as blank, so a line ending in CR LF still ends cleanly after its
// closing quote.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
}

// Moves past the prefix only on a match. A longer name such as XDG_MUSIC_DIRS passes the key test
// in LineValue but then fails at the equals sign.
bool Take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) {
    return false;
  }
  text.remove_prefix(prefix.size());
  return true;
}

// Stops at one character, so the root folder stays "/" and does not become empty.
std::string_view WithoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') {
    path.remove_suffix(1);
  }
  return path;
}

// The quoted value of one line for `key`, unescaped; none when the line is of another form.
std::optional<std::string> LineValue(std::string_view line, std::string_view key) {
  SkipBlanks(line);
  if (!Take(line, key)) {
    return std::nullopt;
  }
  SkipBlanks(line);
  if (!Take(line, "=")) {
    return std::nullopt;
  }
  SkipBlanks(line);
  if (!Take(line, "\"")) {
    return std::nullopt;
  }
  std::string value;
  bool closed = false;
  while (!line.empty()) {
    char c = line.front();
    line.remove_prefix(1);
    if (c == '"') {
      closed = true;
      break;
    }
    // A backslash makes the next character literal, so an escaped quote does not close the value.
    if (c == '\\') {
      if (line.empty()) {
        break;
      }
      c = line.front();
      line.remove_prefix(1);
    }
    value += c;
  }
  SkipBlanks(line);
  if (!closed || !(line.empty() || line.front() == '#')) {
    return std::nullopt;
  }
  return value;
}

// The value as a path: `$HOME` or `$HOME/...` under the home folder, or an absolute path.
std::optional<std::string> Resolve(const std::string& value, std::string_view home) {
  if (value.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  std::string_view rest = value;
  if (Take(rest, "$HOME")) {
    // Only a slash or the end may follow, so "$HOMEDIR/x" is refused.
    if (home.empty() || !(rest.empty() || rest.front() == '/')) {
      return std::nullopt;
    }
    if (rest.empty()) {
      return std::string(home);
    }
    std::string_view base = WithoutTrailingSlashes(home);
    // With "/" as home the base is dropped, so "$HOME/Music" gives "/Music" and not "//Music".
    return std::string(base == "/" ? "" : base) + std::string(rest);
  }
  if (!rest.starts_with('/')) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::string> UserDirFromFile(std::string_view fileBytes, std::string_view key,
                                           std::string_view home) {
  std::optional<std::string> found;
  while (!fileBytes.empty()) {
    size_t end = fileBytes.find('\n');
    std::string_view line = fileBytes.substr(0, end);
    // The last line may lack a newline; npos + 1 would wrap to 0 and the loop would never end.
    fileBytes.remove_prefix(end == std::string_view::npos ? fileBytes.size() : end + 1);
    std::optional<std::string> value = LineValue(line, key);
    if (!value) {
      continue;
    }
    // A later line that does not resolve leaves the earlier find in place.
    if (std::optional<std::string> path = Resolve(*value, home)) {
      found = std::move(path);
    }
  }
  // Compared after the loop, so a last line naming home overrides an earlier folder; "$HOME/"
  // counts as home too.
  if (found && !home.empty() && WithoutTrailingSlashes(*found) == WithoutTrailingSlashes(home)) {
    return std::nullopt;
  }
  return found;
}

}  // namespace platform::xdg
