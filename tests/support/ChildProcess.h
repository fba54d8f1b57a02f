#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

// A program started in a session of its own, so that it and everything it starts form one
// process group that can be stopped, continued or killed together.
class ChildProcess {
 public:
  // Starts argv[0] (looked up in PATH) with stdout and stderr appended to logPath. On failure
  // the result is not Running() and whyNot says why.
  static ChildProcess Spawn(const std::vector<std::string>& argv, const std::string& logPath,
                            std::string& whyNot);

  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();  // kills the group

  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Sends the signal to every process of the group.
  void SignalGroup(int signal) const;
  // Every live process of the group (the program and what it started), from /proc.
  std::vector<pid_t> GroupPids() const;
  // Sends the signal to the group and reaps the program.
  void StopAndWait(int signal);
  // Kills the group and reaps the program.
  void KillAndWait();

 private:
  pid_t pid_ = -1;
};

}  // namespace test_support
