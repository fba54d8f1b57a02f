#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "platform/services/FileSystem.h"

namespace platform::headless {

// Files in memory, with '/' between a path's parts; any step can be made to fail. A folder "/"
// exists from the start.
class ScriptedFileSystem final : public FileSystem {
 public:
  enum class Step { KindOf, MakeFolder, WriteExclusive, LinkNoReplace, Rename, Remove };

  struct Entry {
    FileKind Kind = FileKind::File;
    std::vector<uint8_t> Bytes;
  };

  ScriptedFileSystem();

  // The next calls of `step` fail with `error`, one failure per call, in order; a
  // WriteExclusive that fails after the making leaves the file made (as a full disk does).
  void Fail(Step step, std::errc error, int times = 1);
  // Links fail as on a disk that has none (FAT).
  void SetNoLinks(bool noLinks) { noLinks_ = noLinks; }

  void Put(const std::string& path, Entry entry) { entries_[path] = std::move(entry); }
  const std::map<std::string, Entry>& Entries() const { return entries_; }
  // Every call so far: the step's name and its path ("LinkNoReplace a -> b").
  const std::vector<std::string>& Calls() const { return calls_; }

  FileKind KindOf(const std::string& path, bool followLinks, std::error_code& error) override;
  std::error_code MakeFolder(const std::string& path) override;
  std::error_code WriteExclusive(const std::string& path, std::span<const uint8_t> bytes) override;
  std::error_code LinkNoReplace(const std::string& from, const std::string& to) override;
  std::error_code Rename(const std::string& from, const std::string& to) override;
  std::error_code Remove(const std::string& path) override;

 private:
  std::error_code Scripted(Step step, const std::string& call);
  std::error_code ParentReady(const std::string& path) const;

  std::map<std::string, Entry> entries_;
  std::map<Step, std::deque<std::errc>> failures_;
  std::vector<std::string> calls_;
  bool noLinks_ = false;
};

}  // namespace platform::headless
