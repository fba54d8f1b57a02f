/*
 * Starts a program as leader of its own session and keeps its pid as the handle for the whole
 * process group. A positive pid means this object owns the program and has yet to reap it; -1
 * means it owns nothing, which makes the other calls do nothing. Moving hands the pid over, and
 * the destructor, move assignment and KillAndWait all end in StopAndWait, so the program is reaped
 * by one owner.
 */
#include "tests/support/ChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace test_support {

ChildProcess ChildProcess::Spawn(const std::vector<std::string>& argv, const std::string& logPath,
                                 std::string& whyNot) {
  ChildProcess child;
  if (argv.empty()) {
    whyNot = "nothing to start";
    return child;
  }
  // These pointers borrow the strings of argv, which must stay unchanged until the spawn call
  // returns. The null pointer added last ends the list.
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  // The actions run in the order added: descriptor 1 must already be the log when 2 is made a copy
  // of it. Sharing one open file keeps both streams appending to the same log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own: the group id is the child's pid, and signals to the group reach
  // every process it starts (none of them uses job control).
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  // The error number is the return value here, not errno.
  int error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    whyNot = "cannot start " + argv[0] + ": " + std::strerror(error);
    return child;
  }
  child.pid_ = pid;
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) {
  // Without this, the destructor of the moved-from object would kill the program just handed over.
  other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The program held so far is ended first, or its pid would be lost and nothing could reap it.
    // The self-move test above keeps an object from killing its own program.
    KillAndWait();
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  KillAndWait();
}

void ChildProcess::SignalGroup(int signal) const {
  // The guard matters: with pid_ at -1 the negation would address process 1.
  if (pid_ > 0) {
    kill(-pid_, signal);
  }
}

std::vector<pid_t> ChildProcess::GroupPids() const {
  std::vector<pid_t> pids;
  if (pid_ <= 0) {
    return pids;
  }
  DIR* proc = opendir("/proc");
  if (proc == nullptr) {
    return pids;
  }
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Only names that are numbers throughout are processes; entries such as "self" or "meminfo"
    // are skipped.
    if (pid <= 0 || *end != '\0') {
      continue;
    }
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name is in parentheses and may hold spaces: the fields after it are
    // state, parent, group.
    size_t close = line.rfind(')');
    if (close == std::string::npos) {
      continue;
    }
    std::istringstream fields(line.substr(close + 1));
    char state = 0;
    long parent = 0;
    long group = 0;
    // A process may end between the listing and this read; its line is then empty and it is
    // skipped. Zombies are left out because they have ended and only wait to be reaped.
    if (fields >> state >> parent >> group && group == pid_ && state != 'Z') {
      pids.push_back(static_cast<pid_t>(pid));
    }
  }
  closedir(proc);
  return pids;
}

void ChildProcess::StopAndWait(int signal) {
  if (pid_ <= 0) {
    return;
  }
  kill(-pid_, signal);
  kill(pid_, signal);
  // Blocks without a time limit until the program ends, so the signal has to be one that ends it.
  // An interrupted wait is taken up again. Other members of the group are signalled but not waited
  // for.
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  // Once reaped, the number may be given to another process, so it must not be signalled again.
  pid_ = -1;
}

void ChildProcess::KillAndWait() {
  StopAndWait(SIGKILL);
}

}  // namespace test_support
