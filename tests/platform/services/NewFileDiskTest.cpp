#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/services/NewFile.h"
#include "tests/platform/services/NewFileFixture.h"
#include "tests/support/TempFolder.h"

// New files on disks that refuse them: full, read-only. Each scene is set in a child process
// (a resource limit, a mount of its own), so nothing of it outlives the test.
namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::Names;

// What a write in a child process came to: the result, and what the folder held afterwards.
struct ChildWrite {
  std::string Skip;  // why the child could not set the scene, when it could not
  NewFileResult Result;
  std::vector<std::string> Left;
};

void Send(int fd, const std::string& text) {
  std::string field = text + '\n';
  size_t done = 0;
  while (done < field.size()) {
    ssize_t n = write(fd, field.data() + done, field.size() - done);
    if (n <= 0) {
      return;
    }
    done += static_cast<size_t>(n);
  }
}

// Runs `scene` (it limits the child: a mount, a resource limit) and then the write in a child
// process, so that nothing of the scene outlives the test. `scene` returns why it could not.
ChildWrite WriteInChild(const std::function<std::string()>& scene, const std::string& folder,
                        const std::vector<uint8_t>& bytes) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    return {"no pipe", {}, {}};
  }
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    std::string skip = scene();
    if (!skip.empty()) {
      Send(pipeFds[1], "skip");
      Send(pipeFds[1], skip);
      _exit(0);
    }
    NewFileResult r = WriteNewFile(folder, "take", ".wav", bytes);
    Send(pipeFds[1], r.Saved ? "saved" : "failed");
    Send(pipeFds[1], r.Path);
    Send(pipeFds[1], r.Error);
    for (const std::string& name : Names(folder)) {
      Send(pipeFds[1], name);
    }
    _exit(0);
  }
  close(pipeFds[1]);
  std::string all;
  char buffer[512];
  ssize_t n = 0;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
    all.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  std::vector<std::string> lines;
  for (size_t at = 0, end = 0; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(all.substr(at, end - at));
  }
  ChildWrite outcome;
  if (!WIFEXITED(status) || lines.size() < 2) {
    outcome.Skip = "the child did not finish";
    ADD_FAILURE() << "the writing child died, status " << status;
    return outcome;
  }
  if (lines[0] == "skip") {
    outcome.Skip = lines[1];
    return outcome;
  }
  outcome.Result.Saved = lines[0] == "saved";
  outcome.Result.Path = lines[1];
  outcome.Result.Error = lines.size() > 2 ? lines[2] : "";
  outcome.Left.assign(lines.begin() + std::min<size_t>(lines.size(), 3), lines.end());
  return outcome;
}

// A mount of the child's own over `folder`, gone with the child (root only, or where user
// namespaces let a user mount).
std::function<std::string()> OwnMount(const std::string& folder, unsigned long flags,
                                      const std::string& options) {
  return [=]() -> std::string {
    if (unshare(CLONE_NEWNS) != 0) {
      return std::string("no mount namespace: ") + std::strerror(errno);
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("mounts not private: ") + std::strerror(errno);
    }
    if (mount("none", folder.c_str(), "tmpfs", flags, options.c_str()) != 0) {
      return std::string("no tmpfs: ") + std::strerror(errno);
    }
    return {};
  };
}

using NewFileDiskTest = NewFileFixture;

// Both ways a disk runs out: a file size limit (EFBIG) and a real full file system (ENOSPC).
TEST_F(NewFileDiskTest, AFullDiskLeavesNoFileAndNoTemporaryAndSaysSo) {
  const std::vector<uint8_t> big(256 * 1024, 0x55);
  ChildWrite limited = WriteInChild(
      [] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? "" : "no file size limit";
      },
      root, big);
  ASSERT_EQ(limited.Skip, "");
  EXPECT_FALSE(limited.Result.Saved);
  EXPECT_EQ(limited.Result.Error, "Cannot write in the folder \"" + root + "\": the disk is full.");
  EXPECT_TRUE(limited.Left.empty()) << limited.Left.front();
  EXPECT_TRUE(Names(root).empty());

  ChildWrite full = WriteInChild(OwnMount(root, 0, "size=64k"), root, big);
  if (!full.Skip.empty()) {
    GTEST_SKIP() << "no small file system of the test's own (" << full.Skip << ")";
  }
  EXPECT_FALSE(full.Result.Saved);
  EXPECT_EQ(full.Result.Error, "Cannot write in the folder \"" + root + "\": the disk is full.");
  EXPECT_TRUE(full.Left.empty()) << full.Left.front();
}

// Root writes whatever the permission bits say, so as root the folder is a read-only mount of
// the child's own; otherwise the bits do.
TEST_F(NewFileDiskTest, AReadOnlyFolderIsNamedAndNothingIsLeft) {
  std::function<std::string()> scene;
  std::string reason;
  if (geteuid() == 0) {
    scene = OwnMount(root, MS_RDONLY, "");
    reason = "the disk is read-only";
  } else {
    fs::permissions(root, fs::perms::owner_read | fs::perms::owner_exec);
    scene = [] { return std::string(); };
    reason = "you have no permission to write there";
  }
  ChildWrite r = WriteInChild(scene, root, bytes);
  if (!r.Skip.empty()) {
    GTEST_SKIP() << "as root, no read-only folder without a mount of the test's own (" << r.Skip
                 << ")";
  }
  EXPECT_FALSE(r.Result.Saved);
  EXPECT_EQ(r.Result.Error, "Cannot write in the folder \"" + root + "\": " + reason + ".");
  EXPECT_TRUE(r.Left.empty());

  ChildWrite below = WriteInChild(scene, root + "/Orlenvo", bytes);
  EXPECT_FALSE(below.Result.Saved);
  EXPECT_EQ(below.Result.Error, "Cannot make the folder \"" + root + "/Orlenvo\": " + reason + ".");
  EXPECT_TRUE(Names(root).empty());
}

}  // namespace
}  // namespace platform
