/*
 * Answers file operations from one flat map of full path to entry, so a folder is just an entry
 * and its contents are found only by their paths. An operation logs its call, takes a queued
 * failure if there is one, then checks the map and changes it. WriteExclusive differs: its
 * existence and parent checks come first, so a queued failure stays in the queue until a write
 * gets past them.
 */
#include "platform/backend/headless/ScriptedFileSystem.h"

namespace platform::headless {

namespace {

// Cuts at the last slash: "/a/b" gives "/a", and a name without a slash has no parent to give.
std::string ParentOf(const std::string& path) {
  size_t at = path.find_last_of('/');
  if (at == std::string::npos) {
    return {};
  }
  // For "/a" the slash is at 0 and substr would give nothing, so the root is named outright.
  return at == 0 ? "/" : path.substr(0, at);
}

}  // namespace

// Without the root entry, ParentReady would refuse "/a" and nothing could be made through
// MakeFolder or WriteExclusive.
ScriptedFileSystem::ScriptedFileSystem() {
  entries_["/"] = Entry{FileKind::Folder, {}};
}

void ScriptedFileSystem::Fail(Step step, std::errc error, int times) {
  for (int i = 0; i < times; ++i) {
    failures_[step].push_back(error);
  }
}

// Logs before looking at the queue, so calls that are made to fail show up in Calls() too. One
// queued error is used up per call.
std::error_code ScriptedFileSystem::Scripted(Step step, const std::string& call) {
  calls_.push_back(call);
  std::deque<std::errc>& queue = failures_[step];
  if (queue.empty()) {
    return {};
  }
  std::errc error = queue.front();
  queue.pop_front();
  return std::make_error_code(error);
}

std::error_code ScriptedFileSystem::ParentReady(const std::string& path) const {
  auto parent = entries_.find(ParentOf(path));
  if (parent == entries_.end()) {
    return std::make_error_code(std::errc::no_such_file_or_directory);
  }
  if (parent->second.Kind != FileKind::Folder) {
    return std::make_error_code(std::errc::not_a_directory);
  }
  return {};
}

// The link flag changes nothing here. None with a clear `error` means the path is absent; None
// with `error` set means the query itself failed.
FileKind ScriptedFileSystem::KindOf(const std::string& path, bool, std::error_code& error) {
  error = Scripted(Step::KindOf, "KindOf " + path);
  if (error) {
    return FileKind::None;
  }
  auto entry = entries_.find(path);
  return entry == entries_.end() ? FileKind::None : entry->second.Kind;
}

std::error_code ScriptedFileSystem::MakeFolder(const std::string& path) {
  if (std::error_code error = Scripted(Step::MakeFolder, "MakeFolder " + path)) {
    return error;
  }
  if (entries_.count(path) != 0) {
    return std::make_error_code(std::errc::file_exists);
  }
  if (std::error_code error = ParentReady(path)) {
    return error;
  }
  entries_[path] = Entry{FileKind::Folder, {}};
  return {};
}

std::error_code ScriptedFileSystem::WriteExclusive(const std::string& path,
                                                   std::span<const uint8_t> bytes) {
  // Logged directly instead of through Scripted, which would take the queued failure before the
  // checks below.
  calls_.push_back("WriteExclusive " + path);
  if (entries_.count(path) != 0) {
    return std::make_error_code(std::errc::file_exists);
  }
  if (std::error_code error = ParentReady(path)) {
    return error;
  }
  std::deque<std::errc>& queue = failures_[Step::WriteExclusive];
  if (!queue.empty() && queue.front() == std::errc::file_exists) {
    // Someone else takes the name just before.
    queue.pop_front();
    entries_[path] = Entry{FileKind::File, {'x'}};
    return std::make_error_code(std::errc::file_exists);
  }
  // The empty entry goes in before the queued error is looked at, so a failed write leaves a file
  // without bytes behind.
  entries_[path] = Entry{FileKind::File, {}};
  if (!queue.empty()) {
    std::errc error = queue.front();
    queue.pop_front();
    return std::make_error_code(error);
  }
  entries_[path].Bytes.assign(bytes.begin(), bytes.end());
  return {};
}

std::error_code ScriptedFileSystem::LinkNoReplace(const std::string& from, const std::string& to) {
  if (std::error_code error =
          Scripted(Step::LinkNoReplace, "LinkNoReplace " + from + " -> " + to)) {
    return error;
  }
  if (noLinks_) {
    return std::make_error_code(std::errc::operation_not_supported);
  }
  auto source = entries_.find(from);
  if (source == entries_.end()) {
    return std::make_error_code(std::errc::no_such_file_or_directory);
  }
  if (entries_.count(to) != 0) {
    return std::make_error_code(std::errc::file_exists);
  }
  // Both names hold their own copy of the bytes, so a later Put on one leaves the other as it was.
  Entry copy = source->second;
  entries_[to] = std::move(copy);
  return {};
}

std::error_code ScriptedFileSystem::Rename(const std::string& from, const std::string& to) {
  if (std::error_code error = Scripted(Step::Rename, "Rename " + from + " -> " + to)) {
    return error;
  }
  auto source = entries_.find(from);
  if (source == entries_.end()) {
    return std::make_error_code(std::errc::no_such_file_or_directory);
  }
  // The entry is moved out first because erase invalidates `source`. An existing `to` is replaced.
  Entry moved = std::move(source->second);
  entries_.erase(source);
  entries_[to] = std::move(moved);
  return {};
}

std::error_code ScriptedFileSystem::Remove(const std::string& path) {
  if (std::error_code error = Scripted(Step::Remove, "Remove " + path)) {
    return error;
  }
  return entries_.erase(path) == 1 ? std::error_code()
                                   : std::make_error_code(std::errc::no_such_file_or_directory);
}

}  // namespace platform::headless
